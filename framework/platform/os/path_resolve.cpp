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
    errno = 0;
    char* resolved = realpath(path, nullptr);
    if (!resolved) {
        if (error) *error = errno ? errno : ENOENT;
        return false;
    }
    *out = resolved;
    return true;
}

void rzp_resolve_error_text(int error, char* out, int size) {
    if (!out || size <= 0) return;
    out[0] = 0;
    // The GNU strerror_r answers its text, which may or may not be the buffer.
    char buffer[256];
    const char* text = strerror_r(error, buffer, sizeof buffer);
    if (!text) return;
    std::strncpy(out, text, static_cast<size_t>(size - 1));
    out[size - 1] = 0;
}
