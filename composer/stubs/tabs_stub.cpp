#include "composer/stubs/stubs.h"

namespace {
int g_mode = 2;
} // namespace

int if_Tab_GetMode() {
    return g_mode;
}

void if_Tab_SetMode(int mode) {
    g_mode = mode;
}

void if_Tab_SetRect(const qoFRect*) {}
void if_Tab_Put() {}
void if_WoiceHeader_SetRect(const qoFRect*) {}
void if_WoiceHeader_Put() {}
bool if_WoiceName_Initialize(const qoPalette*) {
    return true;
}
void if_WoiceName_SetRect(const qoFRect*) {}
void if_WoiceName_Put() {}
void if_WoiceName_Redraw() {}
void if_WoiceName_RenderAll(const char16_t*) {}
bool if_WoiceField_Initialize(const qoPalette*) {
    return true;
}
void if_WoiceField_SetRect(const qoFRect*) {}
void if_WoiceField_Put() {}
void if_UnitName_SetRect(const qoFRect*) {}
void if_UnitName_Put() {}
void if_UnitName_Redraw() {}
void if_UnitName_RenderAll(const char16_t*) {}
bool if_UnitField_Initialize(const qoPalette*) {
    return true;
}
void if_UnitField_PutRows(bool) {}
void if_UnitField_PutEvents() {}
