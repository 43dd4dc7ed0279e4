// The engine's plain sample buffer: interleaved frames (left first) of 1 or 2 channels, 8-bit
// unsigned (128 is silence) or 16-bit signed little endian, with the head, body and tail frame
// counts of three consecutive parts of the sound. Every voice is prepared from one; WAV files
// are read into and written from one.
#pragma once

#include <cstdint>

#include "data.h"

class rznaPulse_PCM : public rznaData {
  public:
    rznaPulse_PCM(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);
    ~rznaPulse_PCM() override;

    void release();

    // channels 1 or 2, sps above 0, bits 8 or 16, else 19; negative frames 17; a buffer
    // whose byte count does not fit in int32 13. 0 frames succeeds with no buffer. The
    // buffer is filled with silence.
    rznaErrorCode create(int channels, int sps, int bits, int frames);

    // The caller owns the returned block and frees it with std::free. The counts stay.
    uint8_t* take_buffer();

    int get_channels() const { return channels; }
    int get_sps() const { return sps; }
    int get_bps() const { return bits; }
    int get_head_samples() const { return head_samples; }
    int get_body_samples() const { return body_samples; }
    int get_tail_samples() const { return tail_samples; }
    const uint8_t* get_buffer() const { return buffer; }
    uint8_t* get_buffer_writable() { return buffer; }
    // (head + body + tail) frames in bytes; 0 without a buffer.
    int get_buffer_size() const;
    float get_seconds() const;

    // Redivides the frames held into head, body and tail (each >= 0, summing to the frames
    // held). Sounds made here have head and tail 0; an editor may mark them.
    bool set_parts(int head, int body, int tail);

    // Takes the source's callbacks, then becomes an exact copy of it (released when the
    // source has no buffer). Copying onto itself changes nothing.
    bool copy_from(const rznaPulse_PCM* source);
    // Frames start..end-1 of the body into the destination; false unless
    // 0 <= start <= end <= body frames, or when this PCM has head or tail frames.
    bool copy_range_to(rznaPulse_PCM* destination, int start, int end) const;
    // Scales every sample, saturating at the sample width. False for a non-finite factor.
    bool scale_volume(float factor);

    // Channels, then bits, then rate; stops at the first failure.
    bool convert(int new_channels, int new_sps, int new_bits);
    bool convert_channels(int new_channels);
    bool convert_bits(int new_bits);
    // Nearest-lower frame, no interpolation.
    bool convert_rate(int new_sps);

    // max_bytes: sample data larger than that is refused with the memory code before it is
    // read (a file's data size says what it holds, not what memory allows).
    rznaErrorCode read_wav(void* stream, int64_t max_bytes = INT64_MAX);
    // The text, when not null nor empty, goes into a LIST/INFO/ISFT chunk.
    bool write_wav(void* stream, const char* text) const;

  private:
    // Replaces the buffer and the format in one step; used by every conversion.
    void adopt(uint8_t* new_buffer, int new_channels, int new_sps, int new_bits, int head, int body,
               int tail);
    int64_t frame_count() const;

    int32_t channels = 0;
    int32_t sps = 0;
    int32_t bits = 0;
    int32_t head_samples = 0;
    int32_t body_samples = 0;
    int32_t tail_samples = 0;
    uint8_t* buffer = nullptr;
};
