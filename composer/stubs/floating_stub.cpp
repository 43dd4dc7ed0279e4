#include "composer/stubs/stubs.h"

void if_Floating_Reset() {}
void if_Floating_Release() {}
void if_Floating_PutAll() {
    ComposerStub_Trace("if_Floating_PutAll");
}

bool if_Shortcut_Proc(rzpWindow*) {
    return false;
}
