#include "composer/stubs/stubs.h"

void if_MeasMenu_Close() {}
void if_MeasMenu_SetRect(const qoFRect*) {}
void if_MeasMenu_Draw() {}
void if_EditMenu_Close() {}
void if_EditMenu_SetRect(const qoFRect*) {}
void if_EditMenu_Draw() {}
void if_UnitMenu_Close() {}
void if_UnitMenu_SetRect(const qoFRect*) {}
void if_UnitMenu_Draw() {}
void if_WoiceMenu_Close() {}
void if_WoiceMenu_SetRect(const qoFRect*) {}
void if_WoiceMenu_Draw() {}
void if_ListMenu_Close() {}
void if_ListMenu_Draw() {}
void if_ZoomPopup_Reset() {}
void if_ZoomPopup_Put() {}
