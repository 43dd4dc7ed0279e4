// The voice file (".rzvoice") and the four woice chunk bodies of projects and tunes.
//
// The size fields of these formats are never used when reading: a project reader finds the
// tag after a woice chunk only because each body reader consumes exactly its body. Writers
// store a size by seeking back to it (origin 1) once the body is out, and forward again.
#include <cstdlib>
#include <cstring>

#include "numeric.h"
#include "pulse_noise.h"
#include "pulse_oggv.h"
#include "pulse_pcm.h"
#include "woice.h"

namespace {

// The 8 magic bytes of a voice file, with no terminator. read_rzvoice_body compares them with
// memcmp and write_rzvoice copies them.
constexpr char k_rzvoice_magic[8] = {'R', 'Z', 'V', 'O', 'I', 'C', 'E', '-'};

// Least bytes one record can take in a voice file: a voice is six varints, a point two bytes
// or two varints. A declared count is checked against what the stream still holds before
// anything is allocated for it.
constexpr int64_t k_least_voice_bytes = 6;
// For example, a wave that declares 1000 points needs at least 2000 bytes left in the stream, or
// read_wave returns the read code before it allocates anything.
constexpr int64_t k_least_point_bytes = 2;

// Little-endian loads and stores, with byte 0 as the lowest. Headers are read whole into byte
// arrays and picked apart with these, so the host's byte order never matters.
uint16_t ld16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ld32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Only the low 16 bits of v are stored. A basic key passed through here above 0xFFFF loses its
// high bits in a chunk header.
void st16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Byte i gets bits 8i to 8i+7, the mirror of ld32.
void st32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A varint count of 2^31 or more is no count at all.
bool count_ok(int value) {
    // read_varint fills an int, so a stored value of 2^31 or more arrives negative. Counts of
    // voices, wave points and envelope heads pass here before they enter any product or
    // allocation.
    return value >= 0;
}

// Header fields shared by three chunk bodies: u16 reserved, u16 basic key, u32 flags, f32
// tuning.
void put_voice_header(uint8_t* p, const rznaVoiceUnit& v) {
    // Offsets from p: reserved at 0, key at 2, flags at 4, tuning bits at 8. Callers pass h + 4,
    // so these land at 6, 8 and 12, where read_mate_noise and read_mate_oggv look for them.
    st16(p, 0);
    st16(p + 2, static_cast<uint32_t>(v.basic_key));
    st32(p + 4, v.voice_flags);
    st32(p + 8, rzna_float_bits(v.tuning));
}

} // namespace

// Fails when the position callback is missing or either query fails, and every caller turns that
// into the read code.
bool rznaWoice::bytes_left(void* stream, int64_t* left) const {
    int here = 0, end = 0;
    if (!cb_pos || !cb_pos(stream, &here) || !get_file_size(stream, &end)) return false;
    // A position past the end clamps to 0 rather than going negative, so any positive need is then
    // refused.
    const int64_t n = static_cast<int64_t>(end) - here;
    *left = n > 0 ? n : 0;
    return true;
}

// Counts the points read so far, the n new ones, and one prepared cycle (1600 bytes) for every
// voice. With the default 1 GiB and 10 voices, 16000 bytes are set aside for cycles.
bool rznaWoice::points_fit(int64_t n) const {
    return read_bytes + n * k_point_read_bytes + voice_num * k_wave_prepared_bytes <= prepare_budget;
}

// Needs voices[0], so each chunk reader calls it only after allocate(1) and its source read
// succeed. Coming last, it overrides the defaults allocate set. read_mate_voice does not call it
// and sets x3x_tuning itself.
void rznaWoice::take_chunk_header(uint16_t basic_key, uint32_t voice_flags, float tuning) {
    rznaVoiceUnit& v = voices[0];
    v.voice_flags = voice_flags;
    v.basic_key = basic_key;
    v.tuning = tuning;
    x3x_basic_key = basic_key;
    x3x_tuning = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Voice file

rznaErrorCode rznaWoice::read_rzvoice(void* stream) {
    if (!stream || !cb_read) return rznaERR_DESC_R;
    const rznaErrorCode code = read_rzvoice_body(stream);
    // Only success sets the type. A failure leaves what allocate made, for the caller to discard.
    if (code == rznaOK) type = rznaWOICE_VOICE;
    return code;
}

rznaErrorCode rznaWoice::read_rzvoice_body(void* stream) {
    uint8_t head[12];
    // 12 bytes: the magic, then the version as a little-endian u32 at offset 8.
    if (!cb_read(stream, head, 1, 12)) return rznaERR_DESC_R;
    if (std::memcmp(head, k_rzvoice_magic, 8) != 0) return rznaERR_INV_CODE;
    uint8_t size[4];
    if (!cb_read(stream, size, 1, 4)) return rznaERR_DESC_R;
    // The magic is checked first, so a foreign file gets the invalid-code error, not the
    // newer-format one. Versions up to k_rzvoice_version are read alike.
    if (ld32(head + 8) > k_rzvoice_version) return rznaERR_FMT_NEW;

    int key = 0, reserved1 = 0, reserved2 = 0, count = 0;
    // The file-level key goes only to x3x_basic_key. Each voice's own key comes from its record.
    if (!read_varint(stream, &key)) return rznaERR_DESC_R;
    x3x_basic_key = key;
    if (!read_varint(stream, &reserved1) || !read_varint(stream, &reserved2)) return rznaERR_DESC_R;
    // write_rzvoice writes both as 0.
    if (reserved1 != 0 || reserved2 != 0) return rznaERR_FMT_UNKNOWN;
    if (!read_varint(stream, &count)) return rznaERR_DESC_R;
    if (!count_ok(count)) return rznaERR_FMT_UNKNOWN;
    // A negative read_max_voices means no limit here.
    if (read_max_voices >= 0 && count > read_max_voices) return rznaERR_FMT_UNKNOWN;
    int64_t left = 0;
    // Each voice takes at least 6 bytes, so 600 bytes left admit at most 100 voices.
    // k_least_voice_bytes is int64, so the product cannot overflow for any count.
    if (!bytes_left(stream, &left) || count * k_least_voice_bytes > left) return rznaERR_DESC_R;
    // What the woice holds now is released first.
    // Every voice of the file prepares one cycle of its wave, with points or without.
    if (count * (k_voice_read_bytes + k_wave_prepared_bytes) > prepare_budget) return rznaERR_MEMORY;
    // allocate releases what the woice held and sets read_bytes to count * k_voice_read_bytes with
    // read_work 0. read_wave and read_envelope add to those from that base.
    if (!allocate(count)) return rznaERR_MEMORY;

    // A read error returns at once. The voices already read keep their data, and the later ones
    // keep allocate's defaults.
    for (int i = 0; i < voice_num; i++) {
        rznaVoiceUnit* v = &voices[i];
        int f[6];
        // Six varints in write_rzvoice's order: key, volume, pan, tuning bits, voice flags, data
        // flags.
        for (int& x : f)
            if (!read_varint(stream, &x)) return rznaERR_DESC_R;
        v->basic_key = f[0];
        v->volume = f[1];
        v->pan = f[2];
        // The fourth varint is the float's raw bit pattern, reinterpreted rather than converted.
        v->tuning = rzna_bits_float(static_cast<uint32_t>(f[3]));
        v->voice_flags = static_cast<uint32_t>(f[4]);
        v->data_flags = static_cast<uint32_t>(f[5]);
        // Both masks cover contiguous low bits, so any value above them has an unknown bit set.
        // For example, voice_flags 8 is refused.
        if (v->voice_flags > rznaVOICE_FLAG_ALL || v->data_flags > rznaDATA_FLAG_ALL)
            return rznaERR_FMT_UNKNOWN;
        // Wave before envelope, each only when its flag is set, as write_rzvoice writes them.
        if (v->data_flags & rznaDATA_FLAG_WAVE) {
            const rznaErrorCode code = read_wave(stream, v);
            if (code != rznaOK) return code;
        }
        if (v->data_flags & rznaDATA_FLAG_ENVELOPE) {
            const rznaErrorCode code = read_envelope(stream, v);
            if (code != rznaOK) return code;
        }
    }
    return rznaOK;
}

rznaErrorCode rznaWoice::read_wave(void* stream, rznaVoiceUnit* voice) {
    if (!stream || !voice || !cb_read) return rznaERR_DESC_R;
    int wave_type = 0;
    if (!read_varint(stream, &wave_type)) return rznaERR_DESC_R;
    // A PCM wave type gets the format code. Noise, Ogg and any other type get the not-supported
    // code.
    if (wave_type == rznaWAVE_PCM) return rznaERR_FMT_UNKNOWN;
    if (wave_type != rznaWAVE_COORDINATE && wave_type != rznaWAVE_OVERTONE) return rznaERR_RZV_NO_SUPPORTED;

    int num = 0, reso = 0;
    if (!read_varint(stream, &num)) return rznaERR_DESC_R;
    // The resolution follows the count and exists only for coordinate waves. An overtone voice
    // keeps its old wave_reso.
    if (wave_type == rznaWAVE_COORDINATE && !read_varint(stream, &reso)) return rznaERR_DESC_R;
    if (!count_ok(num)) return rznaERR_FMT_UNKNOWN;
    if (read_max_points >= 0 && num > read_max_points) return rznaERR_FMT_UNKNOWN;
    int64_t left = 0;
    if (!bytes_left(stream, &left) || num * k_least_point_bytes > left) return rznaERR_DESC_R;
    // The voice's earlier points leave both counters before the budgets are checked, so a replaced
    // wave is judged on its new size alone.
    const int64_t old_num = voice->wave_points ? voice->wave_num : 0;
    rzna_delete_array(voice->wave_points);
    read_bytes -= old_num * k_point_read_bytes;
    read_work -= old_num * k_wave_cycle;
    // The memory budget is checked first, then the work budget. Both run after the old points are
    // gone from the counters.
    if (!points_fit(num)) return rznaERR_MEMORY;
    // Drawing the wave costs a step per point and frame of its cycle: a wave beyond what the
    // other voices leave of the work budget is refused before its points are read.
    if (read_work + int64_t{num} * k_wave_cycle > prepare_work_budget) return rznaERR_MEMORY;
    // The count is zeroed before allocating, so a failed allocation leaves a voice that claims no
    // points.
    voice->wave_num = 0;
    voice->wave_type = wave_type;
    voice->wave_reso = wave_type == rznaWAVE_COORDINATE ? reso : voice->wave_reso;
    rznaPoint* p = nullptr;
    if (num > 0) {
        p = rzna_new_array<rznaPoint>(num);
        if (!p) return rznaERR_MEMORY;
    }
    voice->wave_points = p;
    voice->wave_num = num;
    // Counted before the points are read, so a read that fails midway still counts them. For
    // example, 31 points add 12400 point-frames.
    read_bytes += int64_t{num} * k_point_read_bytes;
    read_work += int64_t{num} * k_wave_cycle;

    for (int i = 0; i < num; i++) {
        if (wave_type == rznaWAVE_COORDINATE) {
            // Each coordinate travels as its low 8 bits: x unsigned, y signed.
            uint8_t b[2];
            if (!cb_read(stream, b, 1, 2)) return rznaERR_DESC_R;
            p[i].x = b[0];
            p[i].y = static_cast<int8_t>(b[1]);
        } else {
            if (!read_varint(stream, &p[i].x) || !read_varint(stream, &p[i].y)) return rznaERR_DESC_R;
        }
    }
    return rznaOK;
}

rznaErrorCode rznaWoice::read_envelope(void* stream, rznaVoiceUnit* voice) {
    if (!stream || !voice || !cb_read) return rznaERR_DESC_R;
    int fps = 0, head = 0, body = 0, tail = 0;
    if (!read_varint(stream, &fps) || !read_varint(stream, &head) || !read_varint(stream, &body) ||
        !read_varint(stream, &tail))
        return rznaERR_DESC_R;
    // Summed in int64, since three int32 counts near their limits would overflow an int.
    const int64_t old_num = voice->envelope_points ? static_cast<int64_t>(voice->envelope_head_num) +
                                                         voice->envelope_body_num + voice->envelope_tail_num
                                                   : 0;
    rzna_delete_array(voice->envelope_points);
    read_bytes -= old_num * k_point_read_bytes;
    // Cleared before validation, so any refusal below leaves the voice claiming and counting no
    // envelope points.
    voice->envelope_head_num = voice->envelope_body_num = voice->envelope_tail_num = 0;
    // Only head points, with no body and exactly one tail point, are accepted.
    if (body != 0 || tail != 1) return rznaERR_FMT_UNKNOWN;
    if (!count_ok(head)) return rznaERR_FMT_UNKNOWN;
    if (read_max_points >= 0 && head > read_max_points) return rznaERR_FMT_UNKNOWN;
    // Computed in int64 because a head of INT32_MAX would overflow. For example, a head of 30
    // gives 31 points, which need at least 62 bytes of stream.
    const int64_t n = static_cast<int64_t>(head) + 1;
    int64_t left = 0;
    if (!bytes_left(stream, &left) || n * k_least_point_bytes > left) return rznaERR_DESC_R;
    if (!points_fit(n)) return rznaERR_MEMORY;
    rznaPoint* p = rzna_new_array<rznaPoint>(n);
    if (!p) return rznaERR_MEMORY;
    read_bytes += n * k_point_read_bytes;
    voice->envelope_points = p;
    voice->envelope_fps = fps;
    voice->envelope_head_num = head;
    voice->envelope_tail_num = 1;
    // The head points, then the tail point, each as two varints.
    for (int64_t i = 0; i < n; i++)
        if (!read_varint(stream, &p[i].x) || !read_varint(stream, &p[i].y)) return rznaERR_DESC_R;
    return rznaOK;
}

bool rznaWoice::write_rzvoice(void* stream, int* written) const {
    if (!stream || !cb_write || !cb_seek) return false;
    // 16 bytes: magic, version at 8, and a zero size at 12 that is patched once the body length is
    // known.
    uint8_t head[16];
    std::memcpy(head, k_rzvoice_magic, 8);
    st32(head + 8, k_rzvoice_version);
    st32(head + 12, 0);
    if (!cb_write(stream, head, 1, 16)) return false;

    // Counts body bytes after the 16-byte head. It is passed to each varint write, and raw writes
    // below add their bytes by hand.
    int counter = 0;
    // The key and both reserved fields go out as 0, the reserved values read_rzvoice_body
    // requires.
    if (!write_varint(stream, 0, &counter) || !write_varint(stream, 0, &counter) ||
        !write_varint(stream, 0, &counter) ||
        !write_varint(stream, static_cast<uint32_t>(voice_num), &counter))
        return false;
    for (int i = 0; i < voice_num; i++) {
        const rznaVoiceUnit& v = voices[i];
        const uint32_t f[6] = {static_cast<uint32_t>(v.basic_key),
                               static_cast<uint32_t>(v.volume),
                               static_cast<uint32_t>(v.pan),
                               rzna_float_bits(v.tuning),
                               v.voice_flags,
                               v.data_flags};
        for (uint32_t x : f)
            if (!write_varint(stream, x, &counter)) return false;
        // An Ogg voice's wave write fails, and that fails the whole file.
        if ((v.data_flags & rznaDATA_FLAG_WAVE) && !write_wave(stream, &v, &counter)) return false;
        if ((v.data_flags & rznaDATA_FLAG_ENVELOPE) && !write_envelope(stream, &v, &counter)) return false;
    }

    uint8_t size[4];
    st32(size, static_cast<uint32_t>(counter));
    // Origin 1 is relative to the current position. For a 40-byte body: back 44 to the size field
    // at offset 12, write 4 bytes, then forward 40 to the end again.
    if (!cb_seek(stream, 1, -(counter + 4))) return false;
    if (!cb_write(stream, size, 1, 4)) return false;
    if (!cb_seek(stream, 1, counter)) return false;
    // Includes the head, so 56 for that example.
    if (written) *written = counter + 16;
    return true;
}

bool rznaWoice::write_wave(void* stream, const rznaVoiceUnit* voice, int* counter) const {
    if (!stream || !voice || !counter) return false;
    const rznaVoiceUnit& v = *voice;
    if (!write_varint(stream, static_cast<uint32_t>(v.wave_type), counter)) return false;
    switch (v.wave_type) {
    case rznaWAVE_COORDINATE:
    case rznaWAVE_OVERTONE: {
        // These fail after the type varint is already out.
        if (v.wave_num < 0 || (v.wave_num > 0 && !v.wave_points)) return false;
        if (!write_varint(stream, static_cast<uint32_t>(v.wave_num), counter)) return false;
        if (v.wave_type == rznaWAVE_COORDINATE) {
            if (!write_varint(stream, static_cast<uint32_t>(v.wave_reso), counter)) return false;
            for (int i = 0; i < v.wave_num; i++) {
                // Each coordinate is cut to its low 8 bits, as read_wave reads it back. An x of
                // 300 is stored as 44.
                const uint8_t b[2] = {static_cast<uint8_t>(v.wave_points[i].x),
                                      static_cast<uint8_t>(v.wave_points[i].y)};
                if (!cb_write(stream, b, 1, 2)) return false;
                *counter += 2;
            }
        } else {
            for (int i = 0; i < v.wave_num; i++)
                if (!write_varint(stream, static_cast<uint32_t>(v.wave_points[i].x), counter) ||
                    !write_varint(stream, static_cast<uint32_t>(v.wave_points[i].y), counter))
                    return false;
        }
        return true;
    }
    case rznaWAVE_PCM: {
        // Written only: no reader of this system accepts it back.
        if (!v.pcm) return false;
        const rznaPulse_PCM& p = *v.pcm;
        const int f[6] = {p.get_channels(),     p.get_bps(),          p.get_sps(),
                          p.get_head_samples(), p.get_body_samples(), p.get_tail_samples()};
        for (int x : f)
            if (!write_varint(stream, static_cast<uint32_t>(x), counter)) return false;
        const int n = p.get_buffer_size();
        if (n > 0) {
            // Keeps counter + 16, which write_rzvoice reports as written, within int.
            if (static_cast<int64_t>(*counter) + n > INT32_MAX - 16) return false;
            if (!cb_write(stream, p.get_buffer(), 1, n)) return false;
            *counter += n;
        }
        return true;
    }
    case rznaWAVE_OGGV:
        return false;
    default:
        // A noise wave, or a type beyond the format: nothing follows the type.
        return true;
    }
}

bool rznaWoice::write_envelope(void* stream, const rznaVoiceUnit* voice, int* counter) const {
    if (!stream || !voice || !counter) return false;
    const rznaVoiceUnit& v = *voice;
    // Negative counts fail before any envelope field is written.
    if (v.envelope_head_num < 0 || v.envelope_body_num < 0 || v.envelope_tail_num < 0) return false;
    const int64_t n = static_cast<int64_t>(v.envelope_head_num) + v.envelope_body_num + v.envelope_tail_num;
    if (n > 0 && !v.envelope_points) return false;
    const uint32_t f[4] = {static_cast<uint32_t>(v.envelope_fps), static_cast<uint32_t>(v.envelope_head_num),
                           static_cast<uint32_t>(v.envelope_body_num),
                           static_cast<uint32_t>(v.envelope_tail_num)};
    for (uint32_t x : f)
        if (!write_varint(stream, x, counter)) return false;
    for (int64_t i = 0; i < n; i++)
        if (!write_varint(stream, static_cast<uint32_t>(v.envelope_points[i].x), counter) ||
            !write_varint(stream, static_cast<uint32_t>(v.envelope_points[i].y), counter))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Chunk bodies

rznaErrorCode rznaWoice::read_mate_pcm(void* stream) {
    if (!stream || !cb_read) return rznaERR_DESC_R;
    uint8_t h[28];
    // Layout: size u32, reserved u16, key u16 at 6, flags at 8, channels at 12, bits at 14, rate
    // at 16, tuning bits at 20, data length at 24. This is what write_mate_pcm writes.
    if (!cb_read(stream, h, 1, 28)) return rznaERR_DESC_R;
    const uint32_t flags = ld32(h + 8);
    // This refusal comes before fail exists and leaves the woice untouched. Every later one goes
    // through fail, which releases the woice whole.
    if (flags > rznaVOICE_FLAG_ALL) return rznaERR_FMT_UNKNOWN;
    auto fail = [&](rznaErrorCode code) {
        release();
        return code;
    };
    const int ch = ld16(h + 12), bits = ld16(h + 14);
    const uint32_t sps = ld32(h + 16);
    const uint32_t data = ld32(h + 24);
    // Preparing divides by the rate; the frame size below divides by the channel count.
    if ((ch != 1 && ch != 2) || (bits != 8 && bits != 16) || sps == 0 || sps > INT32_MAX)
        return fail(rznaERR_PCM_UNKNOWN);
    if (data > INT32_MAX) return fail(rznaERR_FMT_UNKNOWN);
    int64_t left = 0;
    // The whole data must be in the stream before anything is allocated.
    if (!bytes_left(stream, &left) || static_cast<int64_t>(data) > left) return fail(rznaERR_DESC_R);
    // The voice is made first: what it holds counts against the budget the data may take.
    if (!allocate(1)) return fail(rznaERR_MEMORY);
    // get_read_limit counts the voice just made, so the data is judged against what is left beside
    // it, capped at 256 MiB.
    if (static_cast<int64_t>(data) > get_read_limit()) return fail(rznaERR_MEMORY);
    rznaVoiceUnit& v = voices[0];
    v.wave_type = rznaWAVE_PCM;
    // frame is 1, 2 or 4 bytes after the checks above. For stereo 16-bit with data 10: frame 4,
    // frames 2, rest 2.
    const int frame = ch * bits / 8;
    const int64_t frames = data / frame;
    const rznaErrorCode code = v.pcm->create(ch, static_cast<int>(sps), bits, static_cast<int>(frames));
    if (code != rznaOK) return fail(code);
    // Whole frames go straight into the sample's buffer. frames fits an int because data is at
    // most INT32_MAX.
    if (frames > 0 && !cb_read(stream, v.pcm->get_buffer_writable(), frame, static_cast<int>(frames)))
        return fail(rznaERR_DESC_R);
    // A partial last frame is not kept, but it belongs to the body all the same.
    const int rest = static_cast<int>(data - frames * frame);
    if (rest > 0) {
        // rest is below frame, so at most 3 bytes.
        uint8_t scrap[4];
        if (!cb_read(stream, scrap, 1, rest)) return fail(rznaERR_DESC_R);
    }
    type = rznaWOICE_PCM;
    // Key, flags and tuning are applied only now, over allocate's defaults.
    take_chunk_header(ld16(h + 6), flags, rzna_bits_float(ld32(h + 20)));
    return rznaOK;
}

rznaErrorCode rznaWoice::read_mate_voice(void* stream) {
    if (!stream || !cb_read) return rznaERR_DESC_R;
    uint8_t h[16];
    if (!cb_read(stream, h, 1, 16)) return rznaERR_DESC_R;
    // write_mate_voice leaves these bytes zero. Anything else is refused before the voice file is
    // read.
    if (ld16(h + 6) != 0) return rznaERR_FMT_UNKNOWN;
    // Taken now, but applied only after the voice file reads successfully.
    const float tuning = rzna_bits_float(ld32(h + 8));
    const rznaErrorCode code = read_rzvoice(stream);
    if (code != rznaOK) return code;
    // Old-generation projects wrote 1.0 for "no tuning".
    x3x_tuning = tuning == 1.0f ? 0.0f : tuning;
    return rznaOK;
}

rznaErrorCode rznaWoice::read_mate_noise(void* stream) {
    if (!stream || !cb_read) return rznaERR_DESC_R;
    uint8_t h[20];
    if (!cb_read(stream, h, 1, 20)) return rznaERR_DESC_R;
    // write_mate_noise writes 1 here.
    const int32_t last = static_cast<int32_t>(ld32(h + 16));
    if (last != 0 && last != 1) return rznaERR_FMT_UNKNOWN;
    if (!allocate(1)) return rznaERR_MEMORY;
    voices[0].wave_type = rznaWAVE_NOISE;
    const rznaErrorCode code = voices[0].noise->read_rznoise(stream);
    if (code != rznaOK) {
        release();
        return code;
    }
    type = rznaWOICE_NOISE;
    // The flags of this chunk have never been checked; they are kept as found.
    take_chunk_header(ld16(h + 6), ld32(h + 8), rzna_bits_float(ld32(h + 12)));
    return rznaOK;
}

rznaErrorCode rznaWoice::read_mate_oggv(void* stream) {
    if (!stream || !cb_read) return rznaERR_DESC_R;
    uint8_t h[16];
    if (!cb_read(stream, h, 1, 16)) return rznaERR_DESC_R;
    const uint32_t flags = ld32(h + 8);
    if (flags > rznaVOICE_FLAG_ALL) return rznaERR_FMT_UNKNOWN;
    if (!allocate(1)) {
        release();
        return rznaERR_VOID;
    }
    voices[0].wave_type = rznaWAVE_OGGV;
    bool no_room = false;
    // no_room separates a refusal for room from other failures and picks the memory code over the
    // void code.
    if (!voices[0].oggv->read_mate(stream, get_read_limit(), &no_room)) {
        release();
        return no_room ? rznaERR_MEMORY : rznaERR_VOID;
    }
    type = rznaWOICE_OGGV;
    take_chunk_header(ld16(h + 6), flags, rzna_bits_float(ld32(h + 12)));
    return rznaOK;
}

bool rznaWoice::write_mate_pcm(void* stream) const {
    if (!stream || !cb_write || voice_num < 1 || !voices[0].pcm) return false;
    const rznaVoiceUnit& v = voices[0];
    const rznaPulse_PCM& p = *v.pcm;
    // The reader refuses any other format, and with it the whole project.
    const int ch = p.get_channels(), bits = p.get_bps();
    if ((ch != 1 && ch != 2) || (bits != 8 && bits != 16)) return false;
    const int n = p.get_buffer_size();
    uint8_t h[28];
    // The size counts the 24 header bytes after the size field plus the data.
    st32(h, static_cast<uint32_t>(n) + 24);
    st16(h + 4, 0);
    st16(h + 6, static_cast<uint32_t>(v.basic_key));
    st32(h + 8, v.voice_flags);
    st16(h + 12, static_cast<uint32_t>(ch));
    st16(h + 14, static_cast<uint32_t>(bits));
    st32(h + 16, static_cast<uint32_t>(p.get_sps()));
    st32(h + 20, rzna_float_bits(v.tuning));
    st32(h + 24, static_cast<uint32_t>(n));
    if (!cb_write(stream, h, 1, 28)) return false;
    return n == 0 || cb_write(stream, p.get_buffer(), 1, n);
}

bool rznaWoice::write_mate_voice(void* stream) const {
    if (!stream || !cb_write || !cb_seek) return false;
    // Placeholder header. Bytes 4 to 15 stay zero, so the reader sees key field 0 and tuning bits
    // 0, giving x3x_tuning 0.
    const uint8_t zeros[16] = {};
    if (!cb_write(stream, zeros, 1, 16)) return false;
    int n = 0;
    if (!write_rzvoice(stream, &n)) return false;
    // Back n + 16 from the end of the voice file lands on the chunk's first byte. The size n + 12
    // counts everything after the size field.
    if (n > INT32_MAX - 16 || !cb_seek(stream, 1, -(n + 16))) return false;
    uint8_t h[16] = {};
    st32(h, static_cast<uint32_t>(n) + 12);
    if (!cb_write(stream, h, 1, 16)) return false;
    return cb_seek(stream, 1, n);
}

bool rznaWoice::write_mate_noise(void* stream) const {
    if (!stream || !cb_write || !cb_seek || voice_num < 1 || !voices[0].noise) return false;
    uint8_t h[20];
    st32(h, 0);
    put_voice_header(h + 4, voices[0]);
    // 1 is one of the two values read_mate_noise accepts here.
    st32(h + 16, 1);
    if (!cb_write(stream, h, 1, 20)) return false;
    // Starts at 16, the header bytes after the size field, so the stored size counts them too. The
    // noise writer adds its own bytes.
    int counter = 16;
    if (!voices[0].noise->write_rznoise(stream, &counter)) return false;
    // Back counter + 4 from the end of the noise data is the chunk's first byte, where the size
    // goes.
    if (counter > INT32_MAX - 4 || !cb_seek(stream, 1, -(counter + 4))) return false;
    uint8_t size[4];
    st32(size, static_cast<uint32_t>(counter));
    if (!cb_write(stream, size, 1, 4)) return false;
    return cb_seek(stream, 1, counter);
}

bool rznaWoice::write_mate_oggv(void* stream) const {
    if (!stream || !cb_write || voice_num < 1 || !voices[0].oggv) return false;
    const int mate = voices[0].oggv->get_mate_size();
    // Nothing is written for a voice without Ogg data: its part could not be read back.
    if (mate <= 0 || mate > INT32_MAX - 12) return false;
    uint8_t h[16];
    // The size counts the 12 header bytes after the size field plus the Ogg part.
    st32(h, static_cast<uint32_t>(mate) + 12);
    put_voice_header(h + 4, voices[0]);
    if (!cb_write(stream, h, 1, 16)) return false;
    return voices[0].oggv->write_mate(stream);
}
