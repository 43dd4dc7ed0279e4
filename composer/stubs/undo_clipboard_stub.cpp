/*
 * The undo and clipboard inits answer true. Clear, undo and redo record their names, and undo and
 * redo report that nothing changed.
 */
#include "composer/stubs/stubs.h"

bool Undo_Init(int) {
    return true;
}

void Undo_Release() {}

void Undo_Clear() {
    ComposerStub_Record("undo clear");
}

bool Undo_Undo() {
    ComposerStub_Record("undo");
    return false;
}

bool Undo_Redo() {
    ComposerStub_Record("redo");
    return false;
}

bool Clipboard_Init(int) {
    return true;
}

void Clipboard_Release() {}
