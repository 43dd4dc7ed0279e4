#include "composer/stubs/stubs.h"

void Dlg_About(rzpWindow*) {
    ComposerStub_Record("about");
}

void Dlg_CopyMeas(rzpWindow*) {
    ComposerStub_Record("copy meas");
}

void Dlg_Property(rzpWindow*) {
    ComposerStub_Record("property");
}

void Dlg_Config(rzpWindow*) {
    ComposerStub_Record("config");
}

void Dlg_EventVolume(rzpWindow*, int mode) {
    static const char* const names[] = {"event volume 0", "event volume 1", "event volume 2",
                                        "event volume 3", "event volume 4"};
    ComposerStub_Record(mode >= 0 && mode <= 4 ? names[mode] : "event volume");
}

void Dlg_Scope(rzpWindow*) {
    ComposerStub_Record("scope");
}

bool Dlg_Project(rzpWindow*) {
    ComposerStub_Record("project");
    return false;
}
