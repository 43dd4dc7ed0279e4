/*
 * Supplies the compiled-in version parts and build date, and turns the parts into one number and a
 * short display text.
 */
#include "framework/base/version.h"

#include <cstdio>

#include "framework/base/version_config.h"

void qoApp_version_parts(int* major, int* minor, int* build, int* revision) {
    if (major) *major = RZ_VERSION_MAJOR;
    if (minor) *minor = RZ_VERSION_MINOR;
    if (build) *build = RZ_VERSION_PATCH;
    if (revision) *revision = RZ_VERSION_TWEAK;
}

int qoApp_version_number(int* major, int* minor, int* build) {
    int a = 0, b = 0, c = 0, d = 0;
    qoApp_version_parts(&a, &b, &c, &d);
    if (major) *major = a;
    if (minor) *minor = b;
    if (build) *build = c;
    return a * 1000 + b * 100 + c * 10 + d;
}

bool qoApp_format_version_text(int major, int minor, int build, char* out, int size) {
    if (!out || size <= 0) return false;
    const int n = (major == 0 && minor == 0 && build == 0)
                      ? std::snprintf(out, static_cast<size_t>(size), "-.-- d")
                      : std::snprintf(out, static_cast<size_t>(size), "%d.%d%d d", major, minor, build);
    // snprintf answers the length it wanted, so n >= size means the text was cut; the cut text is
    // then emptied.
    if (n < 0 || n >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool qoApp_get_version_text(char* out, int size) {
    int major = 0, minor = 0, build = 0;
    qoApp_version_number(&major, &minor, &build);
    return qoApp_format_version_text(major, minor, build, out, size);
}

const char* qoApp_build_date_text() {
    return RZ_BUILD_DATE;
}
