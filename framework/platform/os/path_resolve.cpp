/*
 * Wraps realpath in its allocating form, clearing *out whenever it is given and turning every
 * failure into false with an error number.
 */
#include "framework/platform/os/path_resolve.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool rzp_resolve_path(const char* path, char** out, int* error) {
    if (error) *error = 0;
    if (!out) return false;
    *out = nullptr;
    if (!path || !path[0]) {
        if (error) *error = ENOENT;
        return false;
    }
    // errno is reset so that a failure which sets no errno reports ENOENT rather than a stale
    // number.
    errno = 0;
    char* resolved = realpath(path, nullptr);
    if (!resolved) {
        if (error) *error = errno ? errno : ENOENT;
        return false;
    }
    *out = resolved;
    return true;
}
