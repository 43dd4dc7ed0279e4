/*
 * Records the add-voice call and reports that no file was added.
 */
#include "composer/stubs/stubs.h"

bool Woice_AddFile(rzpWindow*, const char16_t*) {
    ComposerStub_Record("add voice");
    return false;
}
