/*
 * Copier and effector panels accept init and report saves as done; rect, hit and save calls are
 * only traced or recorded.
 */
#include "composer/stubs/stubs.h"

bool if_Copier_Init(qoFile2*) {
    return true;
}

void if_Copier_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_Copier_SetRect");
}

bool if_Copier_SaveStatus() {
    ComposerStub_Record("save copier");
    return true;
}

bool if_Effector_Init(qoFile2*) {
    return true;
}

void if_Effector_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_Effector_SetRect");
}

bool if_Effector_SaveStatus() {
    ComposerStub_Record("save effector");
    return true;
}

void if_Effector_HitItem(float, float) {
    ComposerStub_Trace("if_Effector_HitItem");
}
