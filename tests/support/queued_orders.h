// The preview orders a program has queued at its player and the stream thread has not taken
// yet, as tests read them: a new order carries the id the player gave its voice, and an order
// the player refused (its queue full) is not there.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "framework/sound/player.h"

namespace rztest {

// In the order the stream thread takes them. Held across both copies, so a running stream
// cannot take an order in between.
inline std::vector<VoiceOrder> queued_orders(rezonawinPlayer& player) {
    const rezonawinPlayer::OrdersHold hold = player.lock_orders();
    std::vector<VoiceOrder> out(static_cast<size_t>(player.copy_queued_orders(nullptr, 0)));
    const int n = player.copy_queued_orders(out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

inline std::vector<int> order_types(const std::vector<VoiceOrder>& orders) {
    std::vector<int> out;
    for (const VoiceOrder& o : orders)
        out.push_back(o.type);
    return out;
}

// The orders queued since the last take, which the player then takes as a stream buffer
// would (the voices they start sound in it): for a player whose stream does not run.
inline std::vector<VoiceOrder> take_queued_orders(rezonawinPlayer& player) {
    std::vector<VoiceOrder> out = queued_orders(player);
    if (player.is_streaming()) {
        ADD_FAILURE() << "the stream thread takes the orders of a running stream";
        return out;
    }
    std::vector<int16_t> buffer(2 * 64);
    int written = 0;
    const int bytes = static_cast<int>(buffer.size() * sizeof(int16_t));
    player.fill(buffer.data(), &written, &bytes);
    return out;
}

} // namespace rztest
