/*
 * The player and play-range calls do the least they can. Initializers answer true, and the
 * rectangle and put calls pass only their own name to ComposerStub_Trace. Stop and mute reach
 * g_composer.player when there is one.
 */
#include "composer/app.h"
#include "composer/stubs/stubs.h"
#include "framework/platform/qt/app_window.h"
#include "framework/sound/player.h"

bool if_Player_Initialize(qoFile2*) {
    return true;
}

void if_Player_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_Player_SetRect");
}

void if_Player_StopPlay() {
    ComposerStub_Record("stop play");
    if (g_composer.player) g_composer.player->fade_out(0);
}

void if_Player_SetUnitMute(bool on) {
    if (g_composer.player) g_composer.player->set_unit_mute(on);
}

bool if_Player_SaveStatus() {
    ComposerStub_Record("save player");
    return true;
}

bool if_PlayRange_Initialize(const qoPalette*) {
    return true;
}

void if_PlayRange_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_PlayRange_SetRect");
}
void if_PlayRange_Put() {
    ComposerStub_Trace("if_PlayRange_Put");
}
void if_PlayRange_Clear() {}

bool if_Player_OnSampled(void* user, const rznaService*) {
    // The user pointer is taken as the window to repaint; with a null one nothing is invalidated,
    // and true is still answered.
    if (user) rzpAppWindow_invalidate(static_cast<rzpWindow*>(user));
    return true;
}
