// The player the voice editor's document needs, for the harnesses that fuzz the document: no
// stream runs, so nothing ever holds a woice. Made once and kept for the process.
#pragma once

#include <cstdlib>

#include "engine/service.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/sound/player.h"
#include "fuzz/support/fuzz_stream.h"

namespace rzfuzz {

inline rezonawinPlayer* document_player() {
    static rezonawinPlayer* p = [] {
        auto* device = new rzpNullAudioDevice(true);
        auto* service = new rznaService(RZFUZZ_STREAM_CALLBACKS);
        auto* made = new rezonawinPlayer();
        if (service->init() != rznaOK || !made->init(service, 16, 16, device)) std::abort();
        return made;
    }();
    return p;
}

} // namespace rzfuzz
