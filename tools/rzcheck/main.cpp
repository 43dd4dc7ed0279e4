// Engine self-check: builds the key table, checks a few fixed points and the result texts.
#include <cstdio>

#include "engine/data.h"
#include "engine/pulse_frequency.h"

int main() {
    // A failed init is reported as a memory error.
    rznaPulse_Frequency freq(nullptr, nullptr, nullptr, nullptr);
    if (!freq.init()) {
        std::printf("key table: %s\n", error_text_safe(rznaERR_MEMORY));
        return 1;
    }
    struct {
        int key;
        float want;
    } points[] = {{0x6000, 1.0f}, {0x6C00, 2.0f}, {0x5400, 0.5f}};
    int bad = 0;
    for (auto& p : points) {
        float got = freq.get(p.key);
        std::printf("key 0x%04X -> %.6f%s\n", p.key, static_cast<double>(got), got == p.want ? "" : "  WRONG");
        // Any point that differs, even slightly, fails the whole check with exit code 1.
        if (got != p.want) bad++;
    }
    for (int c = 0; c <= 27; c++) std::printf("code %2d: \"%s\"\n", c, error_text_safe(c));
    std::printf("engine self-check: %s\n", bad ? "FAILED" : "ok");
    return bad ? 1 : 0;
}
