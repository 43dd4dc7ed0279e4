// The selection dialog's history file: any bytes are read as a history. What is kept must be a
// folder and at most twenty distinct absolute paths that fit, and adding to it keeps that so.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/base/desc.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/ui/hear_history.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void check_history(const rezonaHearHistory& h) {
    check(h.get_count() >= 0 && h.get_count() <= rezonaHearHistory::k_max);
    check(qoWide_get_length(h.get_folder()) <= qoPath_max);
    for (int i = 0; i < h.get_count(); ++i) {
        const char16_t* f = h.get_file(i);
        check(f && qoPath_is_absolute(f) && qoWide_get_length(f) <= qoPath_max);
        for (int k = 0; k < i; ++k)
            check(qoWide_differs(f, h.get_file(k)));
    }
    check(h.get_file(h.get_count()) == nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    qoDesc d;
    if (!d.set_memory_r(data, static_cast<int>(size))) return 0;
    rezonaHearHistory h;
    h.read(&d);
    d.close();
    check_history(h);
    // A choice on top of what was read: the newest first, still once each.
    const char16_t* again = h.get_count() > 0 ? h.get_file(h.get_count() - 1) : u"/chosen.wav";
    char16_t path[qoPath_buffer];
    qoWide_copy(path, again);
    check(h.add(path));
    check(!qoWide_differs(h.get_file(0), path));
    check_history(h);
    return 0;
}
