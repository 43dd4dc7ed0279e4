/*
 * Initializing the projector answers true, and saving records its name and answers true. The
 * rectangle and label calls only trace their own name.
 */
#include "composer/stubs/stubs.h"

bool if_Projector_Initialize(qoFile2*) {
    return true;
}

void if_Projector_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_Projector_SetRect");
}

bool if_Projector_SaveStatus() {
    ComposerStub_Record("save projector");
    return true;
}

void if_Projector_RedrawName() {}
void if_NameLabel_Redraw(const char16_t*) {
    ComposerStub_Trace("if_NameLabel_Redraw");
}
