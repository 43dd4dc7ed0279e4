// The voice editor's document on any voice file: the engine reads it, the document takes it
// with its limits and normalisations, and what it saves loads again. A refused file leaves the
// document as it was; after one save and load the voice no longer changes: a second save gives
// the same bytes and a second load the same units.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/numeric.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/sound/player.h"
#include "fuzz/support/fuzz_player.h"
#include "fuzz/support/fuzz_stream.h"
#include "voice_editor/document/woice_edit.h"

namespace {

// Everything a unit holds that a file or the sound can tell.
std::vector<int64_t> state_of(const WoiceEdit& doc) {
    std::vector<int64_t> s;
    for (int i = 0; i < WoiceEdit::k_unit_num; i++) {
        const rznaVoiceUnit* u = doc.unit(i);
        s.insert(s.end(), {u->basic_key, u->volume, u->pan, rzna_float_bits(u->tuning), u->voice_flags,
                           u->data_flags, u->wave_type, u->wave_num, u->wave_reso, u->envelope_fps,
                           u->envelope_head_num, u->envelope_body_num, u->envelope_tail_num});
        const int used = u->wave_type == rznaWAVE_OVERTONE ? WoiceEdit::k_wave_points : u->wave_num;
        for (int k = 0; k < used; k++)
            s.insert(s.end(), {u->wave_points[k].x, u->wave_points[k].y});
        for (int k = 0; k < WoiceEdit::k_envelope_points; k++)
            s.insert(s.end(), {u->envelope_points[k].x, u->envelope_points[k].y});
    }
    return s;
}

// The document's voice file, or nothing when it has no unit to write.
bool save(const WoiceEdit& doc, rzfuzz::Stream* out) {
    rznaWoice slim(RZFUZZ_STREAM_CALLBACKS);
    if (!doc.save_woice(&slim)) return false;
    int written = 0;
    if (!slim.write_rzvoice(out, &written)) std::abort();
    if (written != static_cast<int>(out->bytes.size())) std::abort();
    return true;
}

bool load(WoiceEdit& doc, const std::vector<uint8_t>& bytes) {
    rzfuzz::Stream in;
    in.bytes = bytes;
    rznaWoice file(RZFUZZ_STREAM_CALLBACKS);
    WoiceEdit::limit_reading(&file);
    return file.read_rzvoice(&in) == rznaOK && doc.load_woice(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WoiceEdit doc;
    if (!doc.init(rzfuzz::document_player())) std::abort();
    const std::vector<int64_t> defaults = state_of(doc);
    const rznaWoice* before = doc.woice();
    if (!load(doc, std::vector<uint8_t>(data, data + size))) {
        if (state_of(doc) != defaults || doc.woice() != before) std::abort();
        return 0;
    }

    rzfuzz::Stream first;
    if (!save(doc, &first)) return 0;
    WoiceEdit second;
    if (!second.init(rzfuzz::document_player()) || !load(second, first.bytes)) std::abort();
    rzfuzz::Stream again;
    if (!save(second, &again)) std::abort();
    WoiceEdit third;
    if (!third.init(rzfuzz::document_player()) || !load(third, again.bytes)) std::abort();
    rzfuzz::Stream last;
    if (!save(third, &last)) std::abort();
    if (last.bytes != again.bytes || state_of(third) != state_of(second)) std::abort();
    return 0;
}
