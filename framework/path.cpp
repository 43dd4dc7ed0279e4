/*
 * Turns a UTF-16 path into its UTF-8 operating-system form, refusing null, empty and over-long
 * paths.
 */
#include "framework/path.h"

#include "framework/text.h"

bool qoPath_to_os(const char16_t* path, char** out) {
    if (!out) return false;
    *out = nullptr;
    if (!path || !path[0]) return false;
    int n = 0;
    while (path[n]) {
        if (++n > qoPath_max) return false;
    }
    return qoText_wide_to_utf8(path, out, nullptr);
}
