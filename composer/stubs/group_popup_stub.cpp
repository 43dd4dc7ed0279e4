/*
 * Reset does nothing; rect and put calls are only traced, for each of the three popups.
 */
#include "composer/stubs/stubs.h"

void if_TuneKeypad_Reset() {}
void if_TuneKeypad_SetRect(const qoFRect*) {
    ComposerStub_Trace("if_TuneKeypad_SetRect");
}
void if_TuneKeypad_Put() {
    ComposerStub_Trace("if_TuneKeypad_Put");
}
void if_WoiceChooser_Reset() {}
void if_WoiceChooser_Put() {
    ComposerStub_Trace("if_WoiceChooser_Put");
}
void if_GroupPopup_Reset() {}
void if_GroupPopup_Put() {
    ComposerStub_Trace("if_GroupPopup_Put");
}
