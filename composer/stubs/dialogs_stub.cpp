/*
 * Each dialog command records its name and hands the window to ComposerStub_NotYet; Dlg_Project
 * only records its name and returns false.
 */
#include "composer/stubs/stubs.h"

void Dlg_About(rzpWindow* window) {
    ComposerStub_Record("about");
    ComposerStub_NotYet(window);
}

void Dlg_CopyMeas(rzpWindow* window) {
    ComposerStub_Record("copy meas");
    ComposerStub_NotYet(window);
}

void Dlg_Property(rzpWindow* window) {
    ComposerStub_Record("property");
    ComposerStub_NotYet(window);
}

void Dlg_Config(rzpWindow* window) {
    ComposerStub_Record("config");
    ComposerStub_NotYet(window);
}

void Dlg_EventVolume(rzpWindow* window, int mode) {
    static const char* const names[] = {"event volume 0", "event volume 1", "event volume 2",
                                        "event volume 3", "event volume 4"};
    // Modes 0 to 4 get their own name; any other mode is recorded under the plain name.
    ComposerStub_Record(mode >= 0 && mode <= 4 ? names[mode] : "event volume");
    ComposerStub_NotYet(window);
}

void Dlg_Scope(rzpWindow* window) {
    ComposerStub_Record("scope");
    ComposerStub_NotYet(window);
}

bool Dlg_Project(rzpWindow*) {
    ComposerStub_Record("project");
    return false;
}
