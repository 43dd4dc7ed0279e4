/*
 * Key preview accepts init and ignores options and updates.
 */
#include "composer/stubs/stubs.h"

bool KeyPreview_Init() {
    return true;
}

void KeyPreview_SetOptions(bool, float) {}

void KeyHear_Update() {}
