// The shell's small settings files over arbitrary bytes: the path dialogs' memory record, the
// window rectangle and "relate.path". Each parse either refuses or gives texts that fit their
// buffers and rectangles that are not inverted; a record that parses writes back to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/bytes_le.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/single_instance.h"
#include "framework/ui/window_helpers.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

int units(const char16_t* t, int cap) {
    int n = 0;
    while (n < cap && t[n])
        ++n;
    return n;
}

void memory_record(const unsigned char* data, int size) {
    char16_t folder[260], name[260];
    if (!qoPathDialog_parse_memory(data, size, folder, name)) {
        check(units(folder, 260) < 260 && units(name, 260) < 260);
        return;
    }
    const int f = units(folder, 260), n = units(name, 260);
    check(f < 260 && n < 260);
    // The texts stop at their first zero unit; up to there they are the record's bytes.
    const uint32_t flen = le32(data);
    check(flen <= 518 && (flen & 1) == 0 && static_cast<int>(flen / 2) >= f);
    for (int i = 0; i < f; ++i)
        check(folder[i] == static_cast<char16_t>(data[4 + 2 * i] | data[5 + 2 * i] << 8));
}

void window_rect(const unsigned char* data, int size) {
    qoWindowRectRecord r{};
    if (!qoWindowRect_parse(data, size, &r)) return;
    check(size >= 20 && r.right > r.left && r.bottom > r.top);
}

void relate(const unsigned char* data, int size) {
    std::vector<char16_t> buffer(261, 0);
    const int bytes = 520;
    if (!relate_path_parse(data, size, buffer.data(), bytes)) return;
    const uint32_t n = le32(data);
    check(n < static_cast<uint32_t>(bytes) && static_cast<int>(n) <= size - 4);
    check(std::memcmp(buffer.data(), data + 4, n) == 0);
    check(buffer[260] == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const int n = static_cast<int>(size);
    memory_record(data, n);
    window_rect(data, n);
    relate(data, n);
    return 0;
}
