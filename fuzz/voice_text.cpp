// The voice editor's text form on any bytes: a refused text leaves the document exactly as it
// was; a text that reads is written and read back into the same document, which then no longer
// changes (the six decimals of the tuning settle after one round): the text it writes reads back
// to the same units and writes the same bytes again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/numeric.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "framework/base/desc.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/sound/player.h"
#include "fuzz/support/fuzz_player.h"
#include "fuzz/support/fuzz_stream.h"
#include "voice_editor/document/woice_edit.h"

namespace {

// Everything of both units, the fields the text does not carry included.
std::vector<int64_t> text_state(const WoiceEdit& doc) {
    std::vector<int64_t> s;
    for (int i = 0; i < WoiceEdit::k_unit_num; i++) {
        const rznaVoiceUnit* u = doc.unit(i);
        s.insert(s.end(), {u->basic_key, u->volume, u->pan, rzna_float_bits(u->tuning), u->voice_flags,
                           u->data_flags, u->wave_type, u->wave_num, u->wave_reso, u->envelope_fps,
                           u->envelope_head_num, u->envelope_body_num, u->envelope_tail_num});
        for (int k = 0; k < WoiceEdit::k_wave_points; k++)
            s.insert(s.end(), {u->wave_points[k].x, u->wave_points[k].y});
        for (int k = 0; k < WoiceEdit::k_envelope_points; k++)
            s.insert(s.end(), {u->envelope_points[k].x, u->envelope_points[k].y});
    }
    return s;
}

bool text_read(WoiceEdit& doc, const std::vector<uint8_t>& bytes) {
    qoDesc in;
    if (!in.set_memory_r(bytes.data(), static_cast<int>(bytes.size()))) return false;
    return doc.WoiceText_Read(&in);
}

std::vector<uint8_t> text_write(const WoiceEdit& doc) {
    char* data = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&data, &size);
    if (!file) std::abort();
    qoDesc out;
    if (!out.set_file_w(file) || !doc.WoiceText_Write(&out) || !out.close()) std::abort();
    std::vector<uint8_t> bytes(data, data + size);
    std::free(data);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WoiceEdit doc;
    if (!doc.init(rzfuzz::document_player())) std::abort();
    const std::vector<int64_t> before = text_state(doc);
    if (!text_read(doc, std::vector<uint8_t>(data, data + size))) {
        if (text_state(doc) != before) std::abort();
        return 0;
    }
    const std::vector<uint8_t> first = text_write(doc);
    if (!text_read(doc, first)) std::abort();
    const std::vector<int64_t> settled = text_state(doc);
    const std::vector<uint8_t> second = text_write(doc);
    if (!text_read(doc, second) || text_state(doc) != settled) std::abort();
    if (text_write(doc) != second) std::abort();
    return 0;
}
