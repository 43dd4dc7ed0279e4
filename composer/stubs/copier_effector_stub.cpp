#include "composer/stubs/stubs.h"

bool if_Copier_Init(qoFile2*) {
    return true;
}

void if_Copier_SetRect(const qoFRect*) {}

bool if_Copier_SaveStatus() {
    ComposerStub_Record("save copier");
    return true;
}

bool if_Effector_Init(qoFile2*) {
    return true;
}

void if_Effector_SetRect(const qoFRect*) {}

bool if_Effector_SaveStatus() {
    ComposerStub_Record("save effector");
    return true;
}

void if_Effector_HitItem(float, float) {}
