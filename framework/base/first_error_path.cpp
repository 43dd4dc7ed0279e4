// The record of a path that could not be removed. It stands apart from the buffer itself: the
// converters it needs record their own failures in the buffer.
#include <cstdlib>

#include "framework/base/first_error.h"
#include "framework/base/text.h"

bool qoError_set_remove_failed(const char16_t* path) {
    if (!path) return false;
    // Converted before the buffer is locked, since the converter may record into it.
    char* acp = nullptr;
    if (!qoText_wide_to_acp(path, &acp, nullptr)) return false;
    const bool recorded = qoError_set("rmv:%s", acp ? acp : "");
    std::free(acp);
    return recorded;
}
