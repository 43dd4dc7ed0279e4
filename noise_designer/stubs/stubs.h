// Stand-ins for the noise designer's windows that are still to come: the design window and the
// history window are not made, and what reaches them is recorded so that the tests see it.
// Each .cpp goes when its window lands.
#pragma once

// The paths handed over since the last reset, the last one, and the command-line path the
// design window was given at creation ("" without one).
int NoiseStub_HandOverCount();
const char16_t* NoiseStub_LastHandOver();
const char16_t* NoiseStub_CommandPath();
bool NoiseStub_DesignCreated();
bool NoiseStub_HistoryCreated();
void NoiseStub_Reset();
