// Ogg Vorbis fixtures made at test time with libvorbisenc, page surgery for damaged-stream
// cases, and a plain vorbisfile decode to compare the engine against.
//
// A chained stream is the concatenation of complete streams with distinct serial numbers:
// encode each link with its own serial and join the byte vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rztest {

// Encodes interleaved samples (frames × channels, floats in -1..1) into a complete stream.
// quality is libvorbisenc's VBR quality (-0.1..1). Empty on failure.
std::vector<uint8_t> ogg_encode(const std::vector<float>& interleaved, int channels, int rate,
                                float quality = 0.3f, int serial = 1);
// The same for 16-bit signed samples.
std::vector<uint8_t> ogg_encode_s16(const std::vector<int16_t>& interleaved, int channels, int rate,
                                    float quality = 0.3f, int serial = 1);

// A sine per channel, channel c at base_hz × (c + 1), amplitude 0.5: distinct tones that tell
// the channels apart after decoding. noise (0..0.5) mixes in repeatable white noise, which
// makes packets larger, so that a stream spreads over many pages.
std::vector<float> ogg_tones(int frames, int channels, int rate, double base_hz = 330.0, double noise = 0.0);

// One page of a stream as laid out in the bytes.
struct OggPage {
    size_t offset = 0;      // of "OggS"
    size_t header_size = 0; // 27 + segment count
    size_t body_size = 0;
    int64_t granule = 0;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    uint8_t flags = 0; // 1 continued, 2 first, 4 last
    size_t size() const { return header_size + body_size; }
};

// Walks the pages from the start; stops at the first byte that does not begin a whole page.
std::vector<OggPage> ogg_pages(const std::vector<uint8_t>& bytes);
// Rewrites a page's granule position and its CRC.
void ogg_set_granule(std::vector<uint8_t>& bytes, const OggPage& page, int64_t granule);
// Recomputes a page's CRC after its bytes were changed.
void ogg_fix_crc(std::vector<uint8_t>& bytes, const OggPage& page);
// Rewrites the rate the identification header declares (in the first page), with its CRC;
// the stream still decodes, its frames now said to last 1 / rate seconds each.
bool ogg_set_rate(std::vector<uint8_t>& bytes, uint32_t rate);

// A direct vorbisfile decode of the whole stream (all links) into interleaved 16-bit samples
// at each link's own channel count. channels and rate of the first link go to the pointers.
std::vector<int16_t> ogg_decode_direct(const std::vector<uint8_t>& bytes, int* channels, int* rate);

} // namespace rztest
