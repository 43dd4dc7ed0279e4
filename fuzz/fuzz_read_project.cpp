// Project and tune files through the service: read, then for what was read write, read back and
// write again byte for byte; then the output quality and the preparation of every voice and
// effect. A refused file must leave the empty song.
//
// The first input byte picks the service and the output: bits 0-1 the service (made by init,
// or in edit mode with a fixed pool of 500000 or of 64 records), bits 2-3 the rate (11025,
// 22050, 44100, 48000), bit 4 mono or stereo. The rest is the file.
#include <cstdint>
#include <cstdlib>

#include "engine/delay.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/overdrive.h"
#include "engine/service.h"
#include "engine/text.h"
#include "engine/woice.h"
#include "woice_fuzz.h"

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
    case 0: len = sps * 60.0 / tempo / freq; break;
    case 1: len = s.master->get_beat_num() * (sps * 60.0) / tempo / freq; break;
    default: len = sps / freq; break;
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
    for (int i = 0; i < s.woice_num(); i++) {
        const rznaWoice& w = *s.woice_get(i);
        if (woice_fuzz::samples_affordable(w) && woice_fuzz::envelope_affordable(w, sps)) {
            s.woice_ready(i);
            woice_fuzz::check_instances(w, true);
        } else {
            all = false;
        }
    }
    if (all) s.tones_ready();
}

// Rendering the prepared song (loop on and off, at most two seconds in mixed buffer sizes)
// joins here once the service renders.
void render_stage(rznaService&) {}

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
    render_stage(s);
    return 0;
}
