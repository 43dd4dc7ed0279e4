// Text for a developer watching the program (the debugger output of the original design):
// written to stderr when the environment variable RZ_DEBUG_OUTPUT is set to anything but
// "" or "0", dropped otherwise. Any thread may write.
#pragma once

void qoDebug_output(const char* text);

// Overrides the environment switch (tests).
void qoDebug_set_output_enabled(bool enabled);
bool qoDebug_is_output_enabled();
