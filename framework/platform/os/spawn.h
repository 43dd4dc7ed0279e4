// Starting another program.
#pragma once

// Starts program (looked up in PATH when it has no '/') with one argument (none when argument
// is null), without a shell, sharing our environment. With wait, waits for it and gives its exit status (-1
// when it did not exit normally); otherwise a detached reaper collects it. False when it cannot be started.
bool rzp_spawn(const char* program, const char* argument, bool wait, int* exit_status);
