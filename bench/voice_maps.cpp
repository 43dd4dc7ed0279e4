// The voice editor's two page maps redrawn and uploaded as a frame that marks them does: the
// wave map of an overtone wave (31 harmonics, each column a sum of sines) and the envelope map
// at zoom 0.1 (ten steps a column through 31 points). The target is 0.5 ms each.
#include <benchmark/benchmark.h>

#include "engine/service.h"
#include "engine/woice.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/platform/qt/draw_image.h"
#include "framework/sound/player.h"
#include "framework/ui/dxdraw.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_editor/ui/envelope_page.h"
#include "voice_editor/ui/mouse_state.h"
#include "voice_editor/ui/wave_page.h"

namespace {

struct MapBench {
    rzpNullAudioDevice device{true};
    rznaService service{nullptr, nullptr, nullptr, nullptr};
    rezonawinPlayer player;
    WoiceEdit doc;
    rzpDrawTarget* target = rzpOffscreenTarget_create(656, 464);
    qowDxDraw draw{nullptr};
    rzuiPointFocus focus;
    bool ok = false;

    MapBench() {
        ok = service.init() == 0 && player.init(&service, 16, 16, &device) && doc.init(&player) && target &&
             draw.init(target) && draw.create_blank_surface(512, 256, 0, 3) == 3 &&
             draw.create_blank_surface(512, 256, 0, 4) == 4;
        rzui_bind_drawer(&draw);
    }
    ~MapBench() {
        rzui_bind_drawer(nullptr);
        draw.release();
        rzpOffscreenTarget_destroy(target);
    }
};

void BM_WaveMapOvertone(benchmark::State& state) {
    MapBench b;
    rzuiWave wave;
    if (!b.ok || !wave.create(&b.doc, &b.focus)) {
        state.SkipWithError("setup");
        return;
    }
    rznaVoiceUnit* u = b.doc.unit(0);
    WoiceEdit::reset_overtone_points(u, false);
    u->wave_type = rznaWAVE_OVERTONE;
    u->volume = 32;
    for (int i = 0; i < WoiceEdit::k_wave_points; i++)
        u->wave_points[i].y = 128 - 8 * i;
    for (auto _ : state) {
        wave.request_redraw();
        wave.redraw_map();
    }
}
BENCHMARK(BM_WaveMapOvertone)->Unit(benchmark::kMicrosecond);

void BM_EnvelopeMapZoomTenth(benchmark::State& state) {
    MapBench b;
    rzuiEnvelope envelope;
    b.doc.set_envelope_zoom(0.1f);
    if (!b.ok || !envelope.create(&b.doc, &b.focus)) {
        state.SkipWithError("setup");
        return;
    }
    rznaPoint* e = b.doc.unit(0)->envelope_points;
    for (int i = 0; i < 31; i++)
        e[i] = {i == 0 ? 0 : 160, (i * 37) % 129};
    for (auto _ : state) {
        envelope.request_redraw();
        envelope.redraw_map();
    }
}
BENCHMARK(BM_EnvelopeMapZoomTenth)->Unit(benchmark::kMicrosecond);

} // namespace
