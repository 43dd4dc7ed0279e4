#include "composer/stubs/stubs.h"

void if_Scale_SetFolder(qoFile2*) {}
bool if_Scale_Load() {
    return true;
}
bool if_Scale_Save() {
    return true;
}
void if_Scale_SetRect(const qoFRect*) {}
void if_Scale_Put() {}
void if_Comment_SetRect(const qoFRect*) {}
void if_Comment_Put() {}
void if_Emblem_SetRect(const qoFRect*) {}
void if_Emblem_Put() {}
void if_PanelSwitch_SetRect(const qoFRect*) {}
void if_PanelSwitch_Put() {}
