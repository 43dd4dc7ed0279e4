/*
 * Records the "build wav" command and hands the window to ComposerStub_NotYet.
 */
#include "composer/stubs/stubs.h"

void Build_Wav(rzpWindow* window) {
    ComposerStub_Record("build wav");
    ComposerStub_NotYet(window);
}
