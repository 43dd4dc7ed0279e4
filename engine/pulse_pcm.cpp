/*
 * Holds one buffer of interleaved 8- or 16-bit frames with its head, body and tail counts. Every
 * operation that produces new samples builds a fresh block first and hands it to adopt, which
 * frees the old block and sets buffer, format and counts in one step. create, copy_from,
 * copy_range_to and the three conversions all end there. convert chains the channel, bit and rate
 * conversions, each reading what the last left, and an allocation failure inside a conversion
 * releases the PCM to empty. read_wav walks the RIFF chunks to the data chunk and reads it through
 * create; write_wav emits fmt, an optional LIST, fact and data.
 */
#include "pulse_pcm.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bytes_le.h"
#include "numeric.h"

namespace {

// The only formats the conversions and WAV code handle; create refuses the rest with
// rznaERR_PCM_UNKNOWN.
bool format_ok(int channels, int sps, int bits) {
    return (channels == 1 || channels == 2) && sps > 0 && (bits == 8 || bits == 16);
}

// Frame counts times the frame size, truncated as the format defines it.
int64_t bytes_of(int64_t frames, int channels, int bits) {
    // Worked in 64 bits so large frame counts cannot overflow, e.g. 3 stereo 16-bit frames give 3
    // x 2 x 16 / 8 = 12 bytes; with bits 8 or 16 the division is always exact.
    return frames * channels * bits / 8;
}

// A block the caller of take_buffer can free with std::free; null for 0 bytes or on failure.
uint8_t* alloc_bytes(int64_t n) {
    // Blocks above INT32_MAX bytes are refused, so every buffer held fits the int sizes passed to
    // the stream callbacks and returned by get_buffer_size.
    if (n <= 0 || n > INT32_MAX) return nullptr;
    return static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
}

} // namespace

rznaPulse_PCM::rznaPulse_PCM(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
}

rznaPulse_PCM::~rznaPulse_PCM() {
    std::free(buffer);
}

// Zeroing every count as well makes get_seconds, get_buffer_size and the conversions see an empty
// sound afterwards.
void rznaPulse_PCM::release() {
    std::free(buffer);
    buffer = nullptr;
    channels = sps = bits = 0;
    head_samples = body_samples = tail_samples = 0;
}

int64_t rznaPulse_PCM::frame_count() const {
    // Summed in 64 bits: three int32 counts together can pass the int range.
    return static_cast<int64_t>(head_samples) + body_samples + tail_samples;
}

void rznaPulse_PCM::adopt(uint8_t* new_buffer, int new_channels, int new_sps, int new_bits, int head,
                          int body, int tail) {
    // The old block is freed here, so callers finish the new block before calling; new_buffer may
    // be null for a sound of no frames.
    std::free(buffer);
    buffer = new_buffer;
    channels = new_channels;
    sps = new_sps;
    bits = new_bits;
    head_samples = head;
    body_samples = body;
    tail_samples = tail;
}

rznaErrorCode rznaPulse_PCM::create(int new_channels, int new_sps, int new_bits, int frames) {
    // Released first, so every refusal below leaves the PCM empty rather than holding the old
    // sound.
    release();
    if (!format_ok(new_channels, new_sps, new_bits)) return rznaERR_PCM_UNKNOWN;
    if (frames < 0) return rznaERR_PARAM;
    int64_t n = bytes_of(frames, new_channels, new_bits);
    if (n > INT32_MAX) return rznaERR_MEMORY;
    uint8_t* p = nullptr;
    if (n > 0) {
        p = alloc_bytes(n);
        if (!p) return rznaERR_MEMORY;
        // Silence differs by width: 128 for unsigned 8-bit, 0 for signed 16-bit. create(2, 44100,
        // 16, 10) gives 40 zero bytes and a body of 10.
        std::memset(p, new_bits == 8 ? 128 : 0, static_cast<size_t>(n));
    }
    // All frames start in the body; head and tail are only set later through set_parts.
    adopt(p, new_channels, new_sps, new_bits, 0, frames, 0);
    return rznaOK;
}

uint8_t* rznaPulse_PCM::take_buffer() {
    uint8_t* p = buffer;
    // The counts stay, so get_buffer_size then answers 0 while get_seconds still reports the old
    // length.
    buffer = nullptr;
    return p;
}

int rznaPulse_PCM::get_buffer_size() const {
    if (!buffer) return 0;
    return static_cast<int>(bytes_of(frame_count(), channels, bits));
}

float rznaPulse_PCM::get_seconds() const {
    if (sps <= 0) return 0.0f;
    // For example, 22050 frames at 44100 give 0.5 seconds.
    return static_cast<float>(frame_count()) / static_cast<float>(sps);
}

bool rznaPulse_PCM::set_parts(int head, int body, int tail) {
    if (!buffer || head < 0 || body < 0 || tail < 0) return false;
    // A 100-frame sound may become 10/80/10 but not 10/80/20.
    if (static_cast<int64_t>(head) + body + tail != frame_count()) return false;
    head_samples = head;
    body_samples = body;
    tail_samples = tail;
    return true;
}

bool rznaPulse_PCM::copy_from(const rznaPulse_PCM* source) {
    if (!source) return false;
    if (source == this) return true;
    // Callbacks are taken before anything else, so they are copied even when the allocation below
    // fails and the old samples stay.
    copy_callbacks_from(*source);
    if (!source->buffer) {
        release();
        return true;
    }
    int64_t n = bytes_of(source->frame_count(), source->channels, source->bits);
    uint8_t* p = alloc_bytes(n);
    if (!p) return false;
    std::memcpy(p, source->buffer, static_cast<size_t>(n));
    adopt(p, source->channels, source->sps, source->bits, source->head_samples, source->body_samples,
          source->tail_samples);
    return true;
}

bool rznaPulse_PCM::copy_range_to(rznaPulse_PCM* destination, int start, int end) const {
    if (!destination) return false;
    // Only a sound whose frames are all body can be cut; start and end count body frames from the
    // buffer's start.
    if (head_samples || tail_samples) return false;
    if (!buffer) {
        if (destination != this) destination->release();
        return true;
    }
    if (start < 0 || start > end || end > body_samples) return false;
    const int64_t frame = bytes_of(1, channels, bits);
    const int64_t n = (static_cast<int64_t>(end) - start) * frame;
    uint8_t* p = nullptr;
    if (n > 0) {
        p = alloc_bytes(n);
        if (!p) return false;
        // start * frame is computed in 64 bits; e.g. stereo 16-bit (4-byte frames) with start 10
        // and end 15 copies 20 bytes from offset 40. start == end leaves the destination empty
        // with no buffer.
        std::memcpy(p, buffer + start * frame, static_cast<size_t>(n));
    }
    // Built aside first, so that a PCM may cut a range out of itself.
    destination->adopt(p, channels, sps, bits, 0, end - start, 0);
    return true;
}

bool rznaPulse_PCM::scale_volume(float factor) {
    if (!buffer || !std::isfinite(factor)) return false;
    const int64_t samples = frame_count() * channels;
    if (bits == 8) {
        for (int64_t i = 0; i < samples; i++) {
            // 8-bit samples are scaled about their centre 128: 200 x 2 gives 72 x 2 + 128 = 272,
            // clamped to 255.
            float v = static_cast<float>(static_cast<int>(buffer[i]) - 128) * factor + 128.0f;
            buffer[i] = static_cast<uint8_t>(rzna_clamp64(rzna_f2i(v), 0, 255));
        }
        return true;
    }
    if (bits == 16) {
        for (int64_t i = 0; i < samples; i++) {
            uint8_t* p = buffer + i * 2;
            // 16-bit samples are read signed, scaled, then saturated to the int16 range before
            // being written back.
            float v = static_cast<float>(le16s(p)) * factor;
            put_le16(p, static_cast<uint32_t>(rzna_sat16(rzna_f2i(v))));
        }
        return true;
    }
    return false;
}

bool rznaPulse_PCM::convert(int new_channels, int new_sps, int new_bits) {
    // The && chain stops at the first false; stages before it stay applied, and a stage that
    // failed on allocation has already released the PCM.
    return convert_channels(new_channels) && convert_bits(new_bits) && convert_rate(new_sps);
}

bool rznaPulse_PCM::convert_channels(int new_channels) {
    if (!buffer) return false;
    if (new_channels == channels) return true;
    if ((new_channels != 1 && new_channels != 2) || (channels != 1 && channels != 2)) return false;
    const int64_t frames = frame_count();
    const int64_t n = bytes_of(frames, new_channels, bits);
    uint8_t* p = alloc_bytes(n);
    // On allocation failure the PCM is released, not left as it was.
    if (!p) {
        release();
        return false;
    }
    const uint8_t* s = buffer;
    // Mono to stereo copies each sample into left and right; for 16-bit both bytes of the sample
    // are copied.
    if (new_channels == 2) {
        if (bits == 8) {
            for (int64_t i = 0; i < frames; i++)
                p[2 * i] = p[2 * i + 1] = s[i];
        } else {
            for (int64_t i = 0; i < frames; i++) {
                p[4 * i] = p[4 * i + 2] = s[2 * i];
                p[4 * i + 1] = p[4 * i + 3] = s[2 * i + 1];
            }
        }
    } else if (bits == 8) {
        for (int64_t i = 0; i < frames; i++)
            p[i] = static_cast<uint8_t>((s[2 * i] + s[2 * i + 1]) / 2);
    } else {
        for (int64_t i = 0; i < frames; i++)
            put_le16(p + 2 * i, static_cast<uint32_t>((le16s(s + 4 * i) + le16s(s + 4 * i + 2)) / 2));
    }
    adopt(p, new_channels, sps, bits, head_samples, body_samples, tail_samples);
    return true;
}

bool rznaPulse_PCM::convert_bits(int new_bits) {
    if (!buffer) return false;
    if (new_bits == bits) return true;
    if ((new_bits != 8 && new_bits != 16) || (bits != 8 && bits != 16)) return false;
    const int64_t samples = frame_count() * channels;
    uint8_t* p = alloc_bytes(samples * new_bits / 8);
    if (!p) {
        release();
        return false;
    }
    if (new_bits == 16) {
        for (int64_t i = 0; i < samples; i++)
            put_le16(p + 2 * i, static_cast<uint32_t>((buffer[i] - 128) * 256));
    } else {
        for (int64_t i = 0; i < samples; i++)
            p[i] = static_cast<uint8_t>(le16s(buffer + 2 * i) / 256 + 128);
    }
    adopt(p, channels, sps, new_bits, head_samples, body_samples, tail_samples);
    return true;
}

bool rznaPulse_PCM::convert_rate(int new_sps) {
    if (!buffer || new_sps <= 0 || sps <= 0) return false;
    if (new_sps == sps) return true;
    const int old_sps = sps;
    const int frame = static_cast<int>(bytes_of(1, channels, bits));
    // Each part's byte length scaled with rounding up, in double as the format has always
    // done it; the frame counts then truncate, so a part may lose its last partial frame.
    auto scaled = [&](int count) -> int64_t {
        int64_t b = bytes_of(count, channels, bits);
        // For 16 bytes going from 44100 to 48000: (16 x 48000 + 44099) / 44100 is about 18.41, so
        // 18 bytes, which the frame division below makes 4 stereo 16-bit frames.
        return rzna_f2i64((static_cast<double>(b) * new_sps + old_sps - 1) / old_sps);
    };
    const int64_t bh = scaled(head_samples), bb = scaled(body_samples), bt = scaled(tail_samples);
    const int64_t total = bh + bb + bt;
    // A sound that would pass the int32 byte limit is released rather than kept at its old rate.
    if (total > INT32_MAX) {
        release();
        return false;
    }
    const int64_t n = total / frame;
    const int64_t src_frames = frame_count();
    uint8_t* p = nullptr;
    if (n > 0) {
        p = alloc_bytes(n * frame);
        if (!p) {
            release();
            return false;
        }
        for (int64_t i = 0; i < n; i++) {
            int64_t j = rzna_f2i64(static_cast<double>(i) * old_sps / new_sps);
            // Clamped so the last output frames never read past the source's final frame.
            if (j >= src_frames) j = src_frames - 1;
            std::memcpy(p + i * frame, buffer + j * frame, static_cast<size_t>(frame));
        }
    }
    adopt(p, channels, new_sps, bits, static_cast<int>(bh / frame), static_cast<int>(bb / frame),
          static_cast<int>(bt / frame));
    return true;
}

rznaErrorCode rznaPulse_PCM::read_wav(void* stream, int64_t max_bytes) {
    release();
    if (!cb_read || !cb_seek) return rznaERR_DESC_R;
    // Every error path goes through fail, so a refused file leaves the PCM empty.
    auto fail = [&](rznaErrorCode code) {
        release();
        return code;
    };

    uint8_t head[16];
    // The first 16 bytes are RIFF, its size, WAVE and the fmt chunk's id.
    if (!cb_read(stream, head, 1, 16)) return fail(rznaERR_DESC_R);
    if (std::memcmp(head, "RIFF", 4) || std::memcmp(head + 8, "WAVE", 4) || std::memcmp(head + 12, "fmt ", 4))
        return fail(rznaERR_PCM_UNKNOWN);

    // The format size is not trusted here: the chunk walk below steps over the format chunk
    // by its own size field.
    uint8_t fmt[4 + 18];
    if (!cb_read(stream, fmt, 1, sizeof(fmt))) return fail(rznaERR_DESC_R);
    // 22 bytes: the fmt chunk's size field, then 18 bytes of its body, holding tag at 0, channels
    // at 2, rate at 4 and bits at 14. Only tag 1 (integer PCM) is taken.
    const uint8_t* f = fmt + 4;
    const unsigned tag = le16(f);
    const int ch = static_cast<int>(le16(f + 2));
    const uint32_t rate = le32(f + 4);
    const int bps = static_cast<int>(le16(f + 14));
    if (tag != 1 || (ch != 1 && ch != 2) || (bps != 8 && bps != 16) || rate == 0 || rate > INT32_MAX)
        return fail(rznaERR_PCM_UNKNOWN);

    // Back to the fmt chunk's header at byte 12, so the walk starts there and steps over the fmt
    // chunk like any other.
    if (!cb_seek(stream, 0, 12)) return fail(rznaERR_DESC_R);
    // The loop ends only through a return: a file without a data chunk ends when a header read
    // fails.
    for (;;) {
        uint8_t hdr[8];
        if (!cb_read(stream, hdr, 1, 8)) return fail(rznaERR_DESC_R);
        const uint32_t size = le32(hdr + 4);
        if (std::memcmp(hdr, "data", 4) != 0) {
            // Chunks are stepped over without the RIFF pad byte, as files of this system have
            // always been written. A size that a 32-bit seek cannot take would step backwards.
            if (size > INT32_MAX) return fail(rznaERR_FMT_UNKNOWN);
            if (!cb_seek(stream, 1, static_cast<int>(size))) return fail(rznaERR_DESC_R);
            continue;
        }
        int file_size = 0, here = 0;
        if (!cb_pos || !cb_pos(stream, &here) || !get_file_size(stream, &file_size))
            return fail(rznaERR_DESC_R);
        // Checked against the bytes left in the file before anything is allocated, so an oversized
        // size field is a read error, not a huge allocation.
        if (static_cast<int64_t>(size) > static_cast<int64_t>(file_size) - here) return fail(rznaERR_DESC_R);
        if (static_cast<int64_t>(size) > max_bytes) return fail(rznaERR_MEMORY);
        const int frame = ch * bps / 8;
        // Whole frames only: a 10-byte data chunk of stereo 16-bit gives 2 frames. The int cast
        // below fits because size is bounded by the int file size.
        const int64_t frames = size / frame;
        rznaErrorCode code = create(ch, static_cast<int>(rate), bps, static_cast<int>(frames));
        if (code != rznaOK) return fail(code);
        // Whole frames only: a trailing partial frame stays in the file.
        if (frames > 0 && !cb_read(stream, buffer, frame, static_cast<int>(frames)))
            return fail(rznaERR_DESC_R);
        return rznaOK;
    }
}

bool rznaPulse_PCM::write_wav(void* stream, const char* text) const {
    if (!buffer || !cb_write) return false;
    const int64_t n = frame_count();
    const int64_t d = bytes_of(n, channels, bits);
    const int64_t t = (text && text[0]) ? static_cast<int64_t>(std::strlen(text)) : 0;
    // Bytes after the RIFF size field: WAVE 4, fmt 26, fact 12 and the data header 8 make 50; the
    // LIST chunk adds its 20-byte header and the text, making 70.
    const int64_t riff = t ? d + t + 70 : d + 50;
    // Every size written must fit its 32-bit field, and the text length the int write count.
    if (riff > UINT32_MAX || n > UINT32_MAX || t > INT32_MAX) return false;

    uint8_t h[12 + 26];
    std::memcpy(h, "RIFF", 4);
    put_le32(h + 4, static_cast<uint32_t>(riff));
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    put_le32(h + 16, 18);
    put_le16(h + 20, 1u);
    put_le16(h + 22, static_cast<uint32_t>(channels));
    put_le32(h + 24, static_cast<uint32_t>(sps));
    // Byte rate in 64 bits, since channels x bits x sps can pass the int range for large rates.
    put_le32(h + 28, static_cast<uint32_t>(static_cast<int64_t>(channels) * bits * sps / 8));
    put_le16(h + 32, static_cast<uint32_t>(channels * bits / 8));
    put_le16(h + 34, static_cast<uint32_t>(bits));
    // cbSize 0, completing the 18-byte fmt body declared above.
    put_le16(h + 36, 0u);
    if (!cb_write(stream, h, 1, sizeof(h))) return false;

    if (t) {
        uint8_t l[20];
        std::memcpy(l, "LIST", 4);
        // INFO (4) plus the ISFT header (8) plus the text.
        put_le32(l + 4, static_cast<uint32_t>(t + 12));
        std::memcpy(l + 8, "INFO", 4);
        std::memcpy(l + 12, "ISFT", 4);
        put_le32(l + 16, static_cast<uint32_t>(t));
        if (!cb_write(stream, l, 1, sizeof(l))) return false;
        // No terminator and no pad byte: readers of this format expect none.
        if (!cb_write(stream, text, 1, static_cast<int>(t))) return false;
    }

    uint8_t tail[20];
    std::memcpy(tail, "fact", 4);
    put_le32(tail + 4, 4);
    // The fact chunk holds the frame count, the data chunk header the byte count.
    put_le32(tail + 8, static_cast<uint32_t>(n));
    std::memcpy(tail + 12, "data", 4);
    put_le32(tail + 16, static_cast<uint32_t>(d));
    if (!cb_write(stream, tail, 1, sizeof(tail))) return false;
    return cb_write(stream, buffer, 1, static_cast<int>(d));
}
