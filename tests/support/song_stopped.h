// Whether a song has stopped, asked of a player whose stream runs on a real-time device.
#pragma once

#include "eventually.h"
#include "framework/sound/player.h"

namespace rztest {

// The stream thread holds the render lock a moment at each buffer, and a busy lock answers as
// playing: a stopped song is asked until such a moment has passed, while a song that plays on
// answers as playing all along.
inline bool song_stopped(rezonawinPlayer& player) {
    return eventually([&] { return !player.is_playing(); }, 1000);
}

} // namespace rztest
