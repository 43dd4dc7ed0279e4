/*
 * The scale folder setter does nothing, and scale load and save answer true without touching a
 * file. Each SetRect or Put for the scale, comment, emblem and panel switch passes only its own
 * name to ComposerStub_Trace.
 */
#include "composer/stubs/stubs.h"

void if_Scale_SetFolder(qoFile2*) {}
bool if_Scale_Load() {
    return true;
}
bool if_Scale_Save() {
    return true;
}
void if_Scale_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_Scale_SetRect");
}
void if_Scale_Put() {
    ComposerStub_Trace("if_Scale_Put");
}
void if_Comment_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_Comment_SetRect");
}
void if_Comment_Put() {
    ComposerStub_Trace("if_Comment_Put");
}
void if_Emblem_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_Emblem_SetRect");
}
void if_Emblem_Put() {
    ComposerStub_Trace("if_Emblem_Put");
}
void if_PanelSwitch_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_PanelSwitch_SetRect");
}
void if_PanelSwitch_Put() {
    ComposerStub_Trace("if_PanelSwitch_Put");
}
