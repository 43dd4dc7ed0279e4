// Lines for a developer following the program as it runs (the player's order trace among
// them): written to stderr when the environment variable RZ_DEBUG_OUTPUT is set to anything
// but "" or "0", dropped otherwise, so that a user's terminal stays quiet. Any thread may
// write.
#pragma once

void qoDebug_output(const char* text);

// Overrides the environment switch (tests).
void qoDebug_set_output_enabled(bool enabled);
bool qoDebug_is_output_enabled();
