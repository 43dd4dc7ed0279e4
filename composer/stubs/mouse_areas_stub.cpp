#include <algorithm>

#include "composer/stubs/stubs.h"
#include "framework/ui/dxdraw.h"

namespace {

constexpr int k_open_max = 64;
StubOpen g_opens[k_open_max] = {};
int g_open_count = 0;
int g_kind = 0;
bool g_keyboard_option = false;
int g_woice_choice = -1;
int g_group_choice = -1;
qoFRect g_unit_field{0, 0, 0, 0};
qoFRect g_value_track{0, 0, 0, 0};

void opened(const char* name, float x, float y, int a, int b) {
    ComposerStub_Record(name);
    if (g_open_count < k_open_max) g_opens[g_open_count++] = {name, x, y, a, b};
}

} // namespace

int ComposerStub_OpenCount() {
    return g_open_count;
}

const StubOpen* ComposerStub_Open(int index) {
    return index >= 0 && index < g_open_count ? &g_opens[index] : nullptr;
}

void ComposerStub_ResetOpens() {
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
bool if_Mouse_WoiceName(float, float) {
    return false;
}
bool if_Mouse_UnitName(float, float) {
    return false;
}
bool if_Mouse_Tab(float, float) {
    return false;
}
bool if_Mouse_KindSelect(float, float) {
    return false;
}

void if_MeasMenu_Open(float x, float y, bool centred) {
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
void ComposerStub_SetChoices(int woice, int group) {
    g_woice_choice = woice;
    g_group_choice = group;
}

int if_KindSelect_GetKind() {
    return g_kind;
}
void if_KindSelect_SetKind(int index) {
    g_kind = std::clamp(index, 0, 7);
}
bool if_Tab_GetKeyboardOption() {
    return g_keyboard_option;
}
void if_Tab_SetKeyboardOption(bool on) {
    g_keyboard_option = on;
}

void if_UnitField_SetRect(const qoFRect* c) {
    ComposerStub_Trace("if_UnitField_SetRect");
    if (!c) return;
    const int mode = if_Tab_GetMode();
    float bottom = c->top + 96;
    if (mode == 1)
        bottom = if_KindSelect_IsTrackShown() ? c->bottom - 144 : c->bottom - 16;
    else if (mode == 2)
        bottom = c->top + 112;
    g_unit_field = {c->left + 144, c->top + 96, c->right - 16, bottom};
}
qoFRect if_UnitField_GetRect() {
    return g_unit_field;
}

void if_ValueTrack_SetRect(const qoFRect* c) {
    ComposerStub_Trace("if_ValueTrack_SetRect");
    if (!c) return;
    const bool shown = if_KindSelect_IsTrackShown() && if_Tab_GetMode() != 0;
    g_value_track = {c->left + 144, shown ? c->bottom - 144 : c->bottom - 16, c->right - 16, c->bottom - 16};
}
qoFRect if_ValueTrack_GetRect() {
    return g_value_track;
}
