/*
 * Menu and popup calls for measures, edit, unit, woice, list and zoom. Close and Reset do nothing,
 * and SetRect, Draw and Put pass only their own name to ComposerStub_Trace. The open and
 * visibility calls hand their name and arguments to ComposerStub_RecordOpen.
 */
#include "composer/stubs/stubs.h"

void if_MeasMenu_Close() {}
void if_MeasMenu_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_MeasMenu_SetRect");
}
void if_MeasMenu_Draw() {
    ComposerStub_Trace("if_MeasMenu_Draw");
}
void if_EditMenu_Close() {}
void if_EditMenu_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_EditMenu_SetRect");
}
void if_EditMenu_Draw() {
    ComposerStub_Trace("if_EditMenu_Draw");
}
void if_UnitMenu_Close() {}
void if_UnitMenu_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_UnitMenu_SetRect");
}
void if_UnitMenu_Draw() {
    ComposerStub_Trace("if_UnitMenu_Draw");
}
void if_UnitMenu_Open(float x, float y, int unit) {
    ComposerStub_RecordOpen("unit menu open", x, y, unit, 0);
}
void if_WoiceMenu_Close() {}
void if_WoiceMenu_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_WoiceMenu_SetRect");
}
void if_WoiceMenu_Draw() {
    ComposerStub_Trace("if_WoiceMenu_Draw");
}
void if_WoiceMenu_SetVisible(bool visible) {
    // The visibility goes out in the third slot, 1 for shown and 0 for hidden, with zero
    // coordinates.
    ComposerStub_RecordOpen("woice menu visible", 0, 0, visible ? 1 : 0, 0);
}
void if_WoiceMenu_Open(float x, float y, int woice) {
    ComposerStub_RecordOpen("woice menu open", x, y, woice, 0);
}
void if_ListMenu_Close() {}
void if_ListMenu_Draw() {
    ComposerStub_Trace("if_ListMenu_Draw");
}
void if_ZoomPopup_Reset() {}
void if_ZoomPopup_Put() {
    ComposerStub_Trace("if_ZoomPopup_Put");
}
