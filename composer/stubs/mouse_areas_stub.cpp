/*
 * Every popup open and close is recorded by name and kept, with its position and two numbers, in a
 * list read back through ComposerStub_Open. The list stores the first 64 entries; later ones are
 * still recorded by name but not kept. ComposerStub_ResetOpens empties it. The woice chooser and
 * group popup close with the choices set by ComposerStub_SetChoices, -1 until set. Every mouse
 * area test reports a miss.
 */
#include "composer/stubs/stubs.h"
#include "framework/ui/dxdraw.h"

namespace {

constexpr int k_open_max = 64;
StubOpen g_opens[k_open_max] = {};
int g_open_count = 0;
int g_woice_choice = -1;
int g_group_choice = -1;

void opened(const char* name, float x, float y, int a, int b) {
    ComposerStub_Record(name);
    if (g_open_count < k_open_max) g_opens[g_open_count++] = {name, x, y, a, b};
}

} // namespace

int ComposerStub_OpenCount() {
    return g_open_count;
}

const StubOpen* ComposerStub_Open(int index) {
    // An index outside the stored entries gives null.
    return index >= 0 && index < g_open_count ? &g_opens[index] : nullptr;
}

void ComposerStub_ResetOpens() {
    // Only the count resets; old entries stay until new opens overwrite them.
    g_open_count = 0;
}

bool if_Mouse_MeasMenu(float, float) {
    return false;
}
bool if_Mouse_EditMenu(float, float) {
    return false;
}
bool if_Mouse_UnitMenu(float, float) {
    return false;
}
bool if_Mouse_WoiceMenu(float, float) {
    return false;
}
bool if_Mouse_ListMenu(float, float) {
    return false;
}
bool if_Mouse_ZoomPopup(float, float) {
    return false;
}
bool if_Mouse_TuneKeypad(float, float) {
    return false;
}
bool if_Mouse_PanelSwitch(float, float) {
    return false;
}
bool if_Mouse_Comment(float, float) {
    return false;
}
bool if_Mouse_ScaleButtons(float, float) {
    return false;
}

void if_MeasMenu_Open(float x, float y, bool centred) {
    // a carries centred as 1 or 0; b is left 0.
    opened("meas menu open", x, y, centred ? 1 : 0, 0);
}
void if_EditMenu_Open(float x, float y, bool centred) {
    opened("edit menu open", x, y, centred ? 1 : 0, 0);
}
void if_WoiceChooser_Open(float x, float y) {
    opened("woice chooser open", x, y, 0, 0);
}
void if_WoiceChooser_Hover(float, float) {}
int if_WoiceChooser_Close() {
    opened("woice chooser close", 0, 0, g_woice_choice, 0);
    return g_woice_choice;
}
void if_GroupPopup_Open(float x, float y) {
    opened("group popup open", x, y, 0, 0);
}
void if_GroupPopup_Hover(float) {}
int if_GroupPopup_Close(float y) {
    opened("group popup close", 0, y, g_group_choice, 0);
    return g_group_choice;
}
void if_TuneKeypad_Open(float x, float y, int unit, int32_t clock) {
    opened("tune keypad open", x, y, unit, clock);
}
void ComposerStub_RecordOpen(const char* name, float x, float y, int a, int b) {
    opened(name, x, y, a, b);
}
void ComposerStub_SetChoices(int woice, int group) {
    g_woice_choice = woice;
    g_group_choice = group;
}
