// The tuning keypad: a sprite popup of digit keys that the value track opens to write a
// key-tuning event (a factor d.ddddd kept as a float's bits), pressed with the mouse and
// confirmed with its enter key. Main thread only.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

constexpr float if_TuneKeypad_width = 88, if_TuneKeypad_height = 96;
constexpr int if_TuneKeypad_digits = 6;
// The keys besides the digits 0 to 9.
constexpr int if_TuneKeypad_clear = 10, if_TuneKeypad_enter = 11, if_TuneKeypad_none = 12;
// The largest factor the keypad gives.
constexpr float if_TuneKeypad_max = 9.99999f;

void if_TuneKeypad_Reset();
// Opens above the point for the unit and clock; no digits, no key pressed.
void if_TuneKeypad_Open(float x, float y, int unit, int32_t clock);
void if_TuneKeypad_SetRect(const qoFRect* client);
void if_TuneKeypad_Close();
qoFRect if_TuneKeypad_GetRect();
bool if_TuneKeypad_IsOpen();
bool if_TuneKeypad_IsHit(float x, float y);
// The key under the point becomes the pressed one; true when a key was hit.
bool if_TuneKeypad_Press(float x, float y);
int if_TuneKeypad_GetPressed();
// Acts on the pressed key: a digit is added (past six they are ignored), clear empties the
// entry; true for enter, which stays drawn pressed.
bool if_TuneKeypad_Release();
void if_TuneKeypad_ClearPress();
// The entry as a factor, summed in single precision and at most 9.99999; false when it is not
// above 0 (or the keypad is closed).
bool if_TuneKeypad_GetValue(float* value, int* unit, int32_t* clock);
void if_TuneKeypad_Put();
// The dispatcher's hit test and press of the keypad (state 7).
bool if_Mouse_TuneKeypad(float x, float y);
