/*
 * Reads an environment variable; a null name reads as unset.
 */
#include "framework/platform/environment.h"

#include <cstdlib>

const char* qoPlatform_getenv(const char* name) { return name ? std::getenv(name) : nullptr; }
