#include "composer/stubs/stubs.h"

bool if_Projector_Initialize(qoFile2*) {
    return true;
}

void if_Projector_SetRect(const qoFRect*) {}

bool if_Projector_SaveStatus() {
    ComposerStub_Record("save projector");
    return true;
}

void if_Projector_RedrawName() {}
void if_NameLabel_Redraw(const char16_t*) {}

bool if_Selection_Initialize(const qoPalette*) {
    return true;
}

void if_Selection_SetRect(const qoFRect*) {}
void if_Selection_Put() {}
void if_Selection_Clear() {}
