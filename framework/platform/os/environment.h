// The process environment.
#pragma once

// The value of a variable, or null when unset. The text stays valid until the environment
// changes.
const char* rzp_env(const char* name);
