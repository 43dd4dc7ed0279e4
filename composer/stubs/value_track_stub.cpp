/*
 * Initializing answers true, and the drawing and rectangle calls trace their own name. Whether the
 * track is shown is one flag that starts false; ShowTrack sets it and IsTrackShown reads it.
 */
#include "composer/stubs/stubs.h"

namespace {
bool g_shown = false;
} // namespace

bool if_ValueTrack_Initialize(const qoPalette*) {
    return true;
}
void if_ValueTrack_Put() {
    ComposerStub_Trace("if_ValueTrack_Put");
}
void if_KindSelect_Reset() {}
void if_KindSelect_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_KindSelect_SetRect");
}
void if_KindSelect_SetButtonRect(const qoFRect*) {
    ComposerStub_Trace("if_KindSelect_SetButtonRect");
}
void if_KindSelect_Put() {
    ComposerStub_Trace("if_KindSelect_Put");
}
void if_KindSelect_PutButton() {
    ComposerStub_Trace("if_KindSelect_PutButton");
}

void if_KindSelect_ShowTrack(bool shown) {
    g_shown = shown;
}

bool if_KindSelect_IsTrackShown() {
    return g_shown;
}
