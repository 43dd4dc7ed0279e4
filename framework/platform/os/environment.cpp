/*
 * Reads an environment variable through getenv; a null name gives null.
 */
#include "framework/platform/os/environment.h"

#include <cstdlib>

const char* rzp_env(const char* name) {
    return name ? std::getenv(name) : nullptr;
}
