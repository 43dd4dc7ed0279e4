// Thread identity and scheduling of the calling thread.
#pragma once

#include <cstdint>

uint32_t rzp_thread_id();
// Shown by the system's tools; cut to what the system keeps (15 bytes).
void rzp_set_thread_name(const char* name);
// False when the system refuses (raising priority needs a right the process may lack).
bool rzp_set_thread_nice(int nice);
int rzp_get_thread_nice();
