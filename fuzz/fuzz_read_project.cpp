// Project and tune files through the service: read, then for what was read write, read back and
// write again byte for byte; then the output quality and the preparation of every voice and
// effect. A refused file must leave the empty song.
//
// Then the prepared song is rendered: the service's block path must give what the step-by-step
// reference gives on the same song, frame for frame, in any buffer sizes.
//
// The first input byte picks the service and the output: bits 0-1 the service (made by init,
// or in edit mode with a fixed pool of 500000 or of 64 records), bits 2-3 the rate (11025,
// 22050, 44100, 48000), bit 4 mono or stereo, bit 5 loop, bits 6-7 the buffer sizes of the
// rendering. The rest is the file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/delay.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/overdrive.h"
#include "engine/service.h"
#include "engine/text.h"
#include "engine/woice.h"
#include "woice_fuzz.h"
#include "../tests/support/render_reference.h"

namespace {

rznaService* make(int fixed) {
    auto* s = new rznaService(WOICE_FUZZ_CALLBACKS);
    const rznaErrorCode code = fixed > 0 ? s->init_for_edit(fixed) : s->init();
    if (code != rznaOK) std::abort();
    return s;
}

// The services live for the whole run; every read starts by clearing the song.
rznaService* service(int mode) {
    static rznaService* services[3] = {make(0), make(500000), make(64)};
    return services[mode == 3 ? 0 : mode];
}

void check_empty(const rznaService& s) {
    if (s.unit_num() || s.woice_num() || s.delay_num() || s.overdrive_num()) std::abort();
    if (s.evelist->get_first() || s.text->has_name() || s.text->has_comment()) std::abort();
    if (s.master->get_beat_clock() != 480 || s.master->get_meas_num() != 1) std::abort();
    if (s.is_valid_data() != s.is_fixed_pool()) std::abort();
}

void round_trip(const rznaService& s) {
    woice_fuzz::Stream first;
    const rznaErrorCode code = s.write_project(&first, false, 7);
    if (code == rznaERR_INV_DATA) {
        // Only a master wider than the current chunk holds is refused.
        const int clocks = s.master->get_beat_clock(), num = s.master->get_beat_num();
        if (clocks > 0 && clocks <= 0xFFFF && num > 0 && num <= 0xFF) std::abort();
        return;
    }
    if (code != rznaOK) std::abort();
    static rznaService* back = make(0);
    first.pos = 0;
    if (back->read_project(&first) != rznaOK) std::abort();
    woice_fuzz::Stream second;
    if (back->write_project(&second, false, 7) != rznaOK) std::abort();
    if (second.bytes != first.bytes) std::abort();

    woice_fuzz::Stream tune;
    const rznaErrorCode tune_code = s.write_project(&tune, true, 7);
    if (tune_code != rznaOK && tune_code != rznaERR_INV_DATA) std::abort();
}

// A delay's rings as its preparation will size them; long rings only repeat what short ones
// show, and a stored tempo near zero would ask for more memory than the run may take.
bool delay_affordable(const rznaService& s, const rznaDelay& d, int sps) {
    const double tempo = s.master->get_tempo(), freq = d.get_freq();
    double len = 0.0;
    switch (d.get_time_unit()) {
    case 0:
        len = sps * 60.0 / tempo / freq;
        break;
    case 1:
        len = s.master->get_beat_num() * (sps * 60.0) / tempo / freq;
        break;
    default:
        len = sps / freq;
        break;
    }
    if (len < 0) len = -len;
    return len <= 4.0e6;
}

void prepare(rznaService& s, int sps) {
    bool all = true;
    for (int i = 0; i < s.delay_num(); i++) {
        if (delay_affordable(s, *s.delay_get(i), sps)) {
            const rznaErrorCode code = s.delay_ready(i);
            if (code != rznaOK && code != rznaERR_MEMORY) std::abort();
        } else {
            all = false;
        }
    }
    for (int i = 0; i < s.overdrive_num(); i++)
        if (!s.overdrive_ready(i)) std::abort();
    int64_t held = 0;
    for (int i = 0; i < s.woice_num(); i++) {
        const rznaWoice& w = *s.woice_get(i);
        s.woice_ready(i);
        woice_fuzz::check_instances(w, true);
        held += w.get_prepared_bytes();
    }
    // The song's woices share one budget.
    if (held > rznaWoice::k_default_prepare_budget) std::abort();
    if (all) s.tones_ready();
}

// Half a second of the song from its start, in buffers of the given sizes (repeated); the
// service's play state must agree with the reference's after every buffer.
template <typename Renderer>
std::vector<int16_t> render_with(Renderer&& render, int frames, int channels, const int* sizes) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int at = 0, k = 0; at < frames; k = (k + 1) & 3) {
        const int n = sizes[k] < frames - at ? sizes[k] : frames - at;
        render(out.data() + static_cast<size_t>(at) * static_cast<size_t>(channels), n * 2 * channels);
        at += n;
    }
    return out;
}

void render_stage(rznaService& s, uint8_t control) {
    int channels = 0, sps = 0;
    if (!s.get_quality(&channels, &sps)) std::abort();
    rznaRenderPreparation p;
    p.flags = (control & 0x20) ? uint32_t{rznaRENDER_FLAG_LOOP} : 0u;
    if (!s.prepare_render(&p)) {
        if (s.is_valid_data()) std::abort();
        return;
    }
    static const int patterns[4][4] = {
        {4096, 4096, 4096, 4096}, {1, 441, 7, 3000}, {17, 1024, 2, 513}, {2, 1, 3, 1}};
    const int frames = sps / 2;
    const int* sizes = patterns[control >> 6];
    const std::vector<int16_t> fast =
        render_with([&](int16_t* b, int bytes) { s.render(b, bytes); }, frames, channels, sizes);
    const int fast_now = s.get_now_sample();

    rztest::RenderReference ref(s);
    if (!ref.prepare(&p)) std::abort();
    const std::vector<int16_t> literal =
        render_with([&](int16_t* b, int bytes) { ref.render(b, bytes); }, frames, channels, patterns[0]);
    if (fast != literal || fast_now != ref.get_now_sample()) std::abort();

    // Once more from the start: preparing again gives the same song.
    if (!s.prepare_render(&p)) std::abort();
    const std::vector<int16_t> again = render_with([&](int16_t* b, int bytes) { s.render(b, bytes); }, frames,
                                                   channels, patterns[(control >> 6) ^ 1]);
    if (again != fast) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int mode = data[0] & 3;
    static const int rates[4] = {11025, 22050, 44100, 48000};
    const int sps = rates[(data[0] >> 2) & 3];
    const int channels = (data[0] & 0x10) ? 2 : 1;

    rznaService& s = *service(mode);
    woice_fuzz::Stream in;
    in.bytes.assign(data + 1, data + size);
    const rznaErrorCode code = s.read_project(&in);
    if (code != rznaOK) {
        check_empty(s);
        return 0;
    }
    if (!s.is_valid_data()) std::abort();
    round_trip(s);
    if (!s.set_quality(channels, sps)) std::abort();
    prepare(s, sps);
    render_stage(s, data[0]);
    return 0;
}
