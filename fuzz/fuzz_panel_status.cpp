// The player panel's "player.status": any bytes are read as the panel's state. What is taken
// must be drawable (a finite position, a volume in 0..1), and writing it back gives the first
// 16 bytes again, bit for bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "composer/ui/player_panel.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

float float_at(const uint8_t* p) {
    const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    float f = 0;
    std::memcpy(&f, &u, 4);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    PlayerStatus s{};
    if (!if_Player_ParseStatus(data, static_cast<int>(size), &s)) {
        // Refused only when short or holding a value the panel cannot show.
        if (size >= if_Player_status_size) {
            const float v = float_at(data + 12);
            check(!std::isfinite(float_at(data)) || !std::isfinite(float_at(data + 4)) ||
                  !(v >= 0.0f && v <= 1.0f));
        }
        return 0;
    }
    check(size >= if_Player_status_size);
    check(std::isfinite(s.x) && std::isfinite(s.y));
    check(s.volume >= 0.0f && s.volume <= 1.0f);
    uint8_t out[if_Player_status_size];
    if_Player_FormatStatus(s, out);
    check(std::memcmp(out, data, if_Player_status_size) == 0);
    return 0;
}
