/*
 * No shortcut is handled: every call answers false.
 */
#include "composer/stubs/stubs.h"

bool if_Shortcut_Proc(rzpWindow*) {
    return false;
}
