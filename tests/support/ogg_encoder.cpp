/*
 * Makes Vorbis test streams with libvorbisenc, reads and patches Ogg page headers in place, and
 * decodes with vorbisfile over an in-memory source. Encoding writes the three header packets, then
 * feeds samples in 1024-frame chunks through analysis and bitrate management into pages. The page
 * functions parse the standard 27-byte header, and each in-place edit ends by recomputing the page
 * CRC so the stream still passes checks.
 */
#include "ogg_encoder.h"

#include <cmath>
#include <cstring>

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

// The Vorbis libraries' own leaks (see tools/lsan.supp), built into every test binary that
// encodes or decodes Vorbis, so that it also runs clean outside ctest.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\nleak:libvorbis.so\nleak:libvorbisenc.so\n";
}

namespace rztest {

namespace {

// Copies at once, since the page points into the stream state's own buffers.
void append_page(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<uint8_t> ogg_encode(const std::vector<float>& interleaved, int channels, int rate, float quality,
                                int serial) {
    std::vector<uint8_t> out;
    if (channels < 1 || rate < 1) return out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // A quality outside what libvorbisenc accepts, or a channel and rate pair it cannot encode,
    // fails here and gives an empty vector.
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "rztest");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    ogg_packet header, comments, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    // Flush, not pageout, puts the headers on pages of their own so audio starts on a fresh page,
    // as Vorbis requires.
    while (ogg_stream_flush(&os, &page))
        append_page(out, page);

    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        // 2500 frames go in as 1024, 1024 and 452, then a chunk of 0, which tells the encoder the
        // input has ended.
        const size_t chunk = frames - done < 1024 ? frames - done : 1024;
        if (chunk == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(chunk));
            for (size_t i = 0; i < chunk; i++)
                for (int c = 0; c < channels; c++)
                    buf[c][i] = interleaved[(done + i) * channels + c];
            vorbis_analysis_wrote(&vd, static_cast<int>(chunk));
            done += chunk;
        }
        // One block in may give none or several packets; each is paged out as soon as a page
        // fills.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &page)) {
                    append_page(out, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // If pageout gave no end-of-stream page after the final chunk, flush forces out what
        // remains, and the loop ends either way.
        if (chunk == 0 && !eos) {
            while (ogg_stream_flush(&os, &page)) {
                append_page(out, page);
                if (ogg_page_eos(&page)) eos = true;
            }
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<uint8_t> ogg_encode_s16(const std::vector<int16_t>& interleaved, int channels, int rate,
                                    float quality, int serial) {
    std::vector<float> f(interleaved.size());
    for (size_t i = 0; i < f.size(); i++)
        f[i] = static_cast<float>(interleaved[i]) / 32768.0f;
    return ogg_encode(f, channels, rate, quality, serial);
}

std::vector<float> ogg_tones(int frames, int channels, int rate, double base_hz, double noise) {
    std::vector<float> out(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    const double two_pi = 6.283185307179586;
    uint32_t lcg = 22222u;
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++) {
            lcg = lcg * 1664525u + 1013904223u;
            // The top 24 bits of the generator over 2^23, less 1, give a value in -1..1, scaled by
            // noise; the fixed seed makes every call give the same noise.
            const double n = noise * (static_cast<double>(lcg >> 8) / 8388608.0 - 1.0);
            out[static_cast<size_t>(i) * channels + c] =
                static_cast<float>((0.5 - noise) * std::sin(two_pi * base_hz * (c + 1) * i / rate) + n);
        }
    return out;
}

std::vector<OggPage> ogg_pages(const std::vector<uint8_t>& bytes) {
    std::vector<OggPage> pages;
    size_t at = 0;
    while (at + 27 <= bytes.size() && std::memcmp(bytes.data() + at, "OggS", 4) == 0) {
        const uint8_t* h = bytes.data() + at;
        // Byte 26 is the segment count, and the lacing values that follow sum to the body size,
        // e.g. segments of 255 and 40 make a 295-byte body.
        const size_t segments = h[26];
        if (at + 27 + segments > bytes.size()) break;
        size_t body = 0;
        for (size_t i = 0; i < segments; i++)
            body += h[27 + i];
        if (at + 27 + segments + body > bytes.size()) break;
        OggPage p;
        p.offset = at;
        p.header_size = 27 + segments;
        p.body_size = body;
        p.flags = h[5];
        uint64_t g = 0;
        // The granule position is 8 bytes little-endian at offset 6; the serial at 14 and the
        // sequence at 18 are 4 bytes each.
        for (int i = 7; i >= 0; i--)
            g = (g << 8) | h[6 + i];
        p.granule = static_cast<int64_t>(g);
        p.serial = static_cast<uint32_t>(h[14] | (h[15] << 8) | (h[16] << 16)) |
                   (static_cast<uint32_t>(h[17]) << 24);
        p.sequence = static_cast<uint32_t>(h[18] | (h[19] << 8) | (h[20] << 16)) |
                     (static_cast<uint32_t>(h[21]) << 24);
        pages.push_back(p);
        at += p.size();
    }
    return pages;
}

void ogg_fix_crc(std::vector<uint8_t>& bytes, const OggPage& page) {
    ogg_page op;
    op.header = bytes.data() + page.offset;
    op.header_len = static_cast<long>(page.header_size);
    op.body = bytes.data() + page.offset + page.header_size;
    op.body_len = static_cast<long>(page.body_size);
    // Recomputes the CRC over header and body and stores it in the header.
    ogg_page_checksum_set(&op);
}

void ogg_set_granule(std::vector<uint8_t>& bytes, const OggPage& page, int64_t granule) {
    uint64_t g = static_cast<uint64_t>(granule);
    for (int i = 0; i < 8; i++)
        bytes[page.offset + 6 + i] = static_cast<uint8_t>(g >> (8 * i));
    ogg_fix_crc(bytes, page);
}

bool ogg_set_rate(std::vector<uint8_t>& bytes, uint32_t rate) {
    const std::vector<OggPage> pages = ogg_pages(bytes);
    // The identification packet: its type byte, "vorbis", the version and the channel count
    // come before the rate.
    if (pages.empty() || pages[0].body_size < 16) return false;
    // 1 type byte + 6 for "vorbis" + 4 version + 1 channel count = 12, where the 4-byte
    // little-endian rate starts.
    const size_t at = pages[0].offset + pages[0].header_size + 12;
    for (int i = 0; i < 4; i++)
        bytes[at + i] = static_cast<uint8_t>(rate >> (8 * i));
    ogg_fix_crc(bytes, pages[0]);
    return true;
}

namespace {

struct Mem {
    const std::vector<uint8_t>* bytes;
    size_t pos;
};

size_t mem_read(void* dst, size_t size, size_t count, void* src) {
    auto* m = static_cast<Mem*>(src);
    // Like fread, answers whole items only, and 0 at the end of the bytes.
    if (size == 0 || m->pos >= m->bytes->size()) return 0;
    size_t n = (m->bytes->size() - m->pos) / size;
    if (n > count) n = count;
    std::memcpy(dst, m->bytes->data() + m->pos, n * size);
    m->pos += n * size;
    return n;
}

int mem_seek(void* src, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Mem*>(src);
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(m->pos)
                                        : static_cast<int64_t>(m->bytes->size());
    // Seeking past the end is allowed; the next read then answers 0.
    if (base + offset < 0) return -1;
    m->pos = static_cast<size_t>(base + offset);
    return 0;
}

long mem_tell(void* src) {
    return static_cast<long>(static_cast<Mem*>(src)->pos);
}

} // namespace

std::vector<int16_t> ogg_decode_direct(const std::vector<uint8_t>& bytes, int* channels, int* rate) {
    std::vector<int16_t> out;
    Mem m{&bytes, 0};
    OggVorbis_File vf;
    // No close callback: the bytes belong to the caller.
    ov_callbacks cb = {mem_read, mem_seek, nullptr, mem_tell};
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) return out;
    ov_pcm_seek(&vf, 0); // start at the first link, however short
    vorbis_info* vi = ov_info(&vf, -1);
    if (channels) *channels = vi ? vi->channels : 0;
    if (rate) *rate = vi ? static_cast<int>(vi->rate) : 0;
    char buf[4096];
    int link = 0;
    for (;;) {
        // Asks for little-endian, 2-byte, signed samples, so n bytes are n / 2 interleaved int16
        // values.
        long n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &link);
        // A hole is a gap in the stream data; reading goes on past it.
        if (n == OV_HOLE) continue;
        if (n <= 0) break;
        const int16_t* s = reinterpret_cast<const int16_t*>(buf);
        out.insert(out.end(), s, s + n / 2);
    }
    ov_clear(&vf);
    return out;
}

} // namespace rztest
