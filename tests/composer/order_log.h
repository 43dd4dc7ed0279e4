// The preview orders the composer hands the player, and the player's answers, as the tests read
// them.
#pragma once

#include <cstdint>
#include <vector>

#include "composer/preview.h"
#include "framework/sound/player.h"

namespace rztest {

struct PreviewOrder {
    int type;
    int32_t answer; // a new voice's id, or 1 / 0
    int32_t id;
    float frequency;
    int velocity0, velocity1;
    const rznaWoice* woice;
};

// Records every order while it lives.
struct PreviewOrderLog {
    std::vector<PreviewOrder> orders;

    PreviewOrderLog() { Preview_SetOrderLog(&PreviewOrderLog::record, this); }
    ~PreviewOrderLog() { Preview_SetOrderLog(nullptr, nullptr); }
    PreviewOrderLog(const PreviewOrderLog&) = delete;
    PreviewOrderLog& operator=(const PreviewOrderLog&) = delete;

    static void record(void* user, const VoiceOrder* o, int32_t answer) {
        static_cast<PreviewOrderLog*>(user)->orders.push_back(
            {o->type, answer, o->id, o->frequency, o->velocities[0], o->velocities[1], o->woice});
    }
};

} // namespace rztest
