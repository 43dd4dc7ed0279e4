/*
 * The tab mode is one file-level integer that SetMode writes and GetMode reads back. Initializers
 * answer true, and the rectangle, put and render calls trace their own name. The redraw calls do
 * nothing.
 */
#include "composer/stubs/stubs.h"

namespace {
// GetMode answers 2 until the first SetMode call.
int g_mode = 2;
} // namespace

int if_Tab_GetMode() {
    return g_mode;
}

void if_Tab_SetMode(int mode) {
    // Any value is stored as given, with no range check, so GetMode returns it unchanged.
    g_mode = mode;
}

void if_Tab_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_Tab_SetRect");
}
void if_Tab_Put() {
    ComposerStub_Trace("if_Tab_Put");
}
void if_WoiceHeader_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_WoiceHeader_SetRect");
}
void if_WoiceHeader_Put() {
    ComposerStub_Trace("if_WoiceHeader_Put");
}
bool if_WoiceName_Initialize(const qoPalette*) {
    return true;
}
void if_WoiceName_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_WoiceName_SetRect");
}
void if_WoiceName_Put() {
    ComposerStub_Trace("if_WoiceName_Put");
}
void if_WoiceName_Redraw() {}
void if_WoiceName_RenderAll(const char16_t*) {
    ComposerStub_Trace("if_WoiceName_RenderAll");
}
bool if_WoiceField_Initialize(const qoPalette*) {
    return true;
}
void if_WoiceField_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_WoiceField_SetRect");
}
void if_WoiceField_Put() {
    ComposerStub_Trace("if_WoiceField_Put");
}
void if_UnitName_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_UnitName_SetRect");
}
void if_UnitName_Put() {
    ComposerStub_Trace("if_UnitName_Put");
}
void if_UnitName_Redraw() {}
void if_UnitName_RenderAll(const char16_t*) {
    ComposerStub_Trace("if_UnitName_RenderAll");
}
bool if_UnitField_Initialize(const qoPalette*) {
    return true;
}
void if_UnitField_PutRows(bool) {
    ComposerStub_Trace("if_UnitField_PutRows");
}
void if_UnitField_PutEvents() {
    ComposerStub_Trace("if_UnitField_PutEvents");
}
