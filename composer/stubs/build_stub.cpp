#include "composer/stubs/stubs.h"

void Build_Wav(rzpWindow*) {
    ComposerStub_Record("build wav");
}
