// The velocity of the notes the editor plays from its organ, the PC keys and MIDI keys while
// the MIDI velocity switch is off; not part of the voice. It lives in "rzv-velo.bin" of the
// temp folder: exactly 4 bytes, the value as a little-endian signed 32-bit integer. Main
// thread only.
#pragma once

#include <cstdint>

class qoFile2;

constexpr int Velocity_k_default = 104;

int32_t Velocity_Get();
// Clamps to 0..128, stores and answers the stored value.
int32_t Velocity_Set(int32_t value);

// The folder of the file (not owned); null forgets it.
void Velocity_SetFolder(const qoFile2* temp);
// A missing or short file gives 104; the value read goes through Velocity_Set, since the file
// comes from outside and the mixer multiplies by it. True when 4 bytes were read.
bool Velocity_Load();
// Through a temporary file: a failed write keeps the old file. True when written.
bool Velocity_Save();
