/*
 * Each save-status call records its name with ComposerStub_Record and answers true; the clear and
 * redraw calls do nothing.
 */
#include "composer/stubs/stubs.h"

bool if_Copier_SaveStatus() {
    ComposerStub_Record("save copier");
    return true;
}

bool if_Projector_SaveStatus() {
    ComposerStub_Record("save projector");
    return true;
}

bool if_Effector_SaveStatus() {
    ComposerStub_Record("save effector");
    return true;
}

void if_Selection_Clear() {}

void if_Projector_RedrawName() {}

void if_UnitName_Redraw() {}

void if_WoiceName_Redraw() {}
