/*
 * Reads and writes PCM WAV through qoDesc handles: make_header lays out the 44-byte header for
 * both writers, and format_fits keeps channels, bits and the bytes-per-second product within their
 * fields. The reader's open walks the RIFF chunks up to the data chunk and stores the block size
 * and frame count; read then hands out whole frames until that count is reached. The streaming
 * writer needs begin before write or write_samples, and finish only after them. begin records
 * where the data-size field lies, so that finish can seek back and patch it along with the RIFF
 * size.
 */
#include "framework/media/wav_io.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "engine/bytes_le.h"
#include "framework/base/desc.h"

namespace {

// 12 bytes of RIFF header, 24 of the fmt chunk with its 16-byte body and 8 of the data chunk
// header: 12 + 24 + 8 = 44.
constexpr int k_header_bytes = 44;
// The largest value a 32-bit size field can hold; sizes are compared against it in 64 bits before
// they are narrowed.
constexpr int64_t k_u32_max = 0xFFFFFFFFll;

// The 44-byte header of a PCM file.
void make_header(uint8_t* h, uint32_t riff_size, int channels, int rate, int bits, uint32_t data_size) {
    // Block is bytes per frame: 2 channels at 16 bits give 2 × 16 / 8 = 4.
    const int block = channels * bits / 8;
    std::memcpy(h, "RIFF", 4);
    put_le32(h + 4, riff_size);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    // The fmt body size 16, then format tag 1 for PCM.
    put_le32(h + 16, 16);
    put_le16(h + 20, 1);
    put_le16(h + 22, static_cast<uint32_t>(channels));
    put_le32(h + 24, static_cast<uint32_t>(rate));
    // Worked in 64 bits; format_fits has already kept the product within 32 bits, e.g. 4 × 44100 =
    // 176400.
    put_le32(h + 28, static_cast<uint32_t>(static_cast<int64_t>(block) * rate));
    put_le16(h + 32, static_cast<uint32_t>(block));
    put_le16(h + 34, static_cast<uint32_t>(bits));
    std::memcpy(h + 36, "data", 4);
    put_le32(h + 40, data_size);
}

// The bytes-per-second field holds block × rate.
bool format_fits(int channels, int rate, int bits) {
    if (channels != 1 && channels != 2) return false;
    if (bits != 8 && bits != 16) return false;
    // The rate is multiplied last, in 64 bits: 2 channels at 16 bits and 48000 Hz give 192000, far
    // below the limit; a rate below 1 fails.
    return rate >= 1 && static_cast<int64_t>(channels) * bits / 8 * rate <= k_u32_max;
}

} // namespace

// ---- reader -------------------------------------------------------------------------------

bool qoWavReader::open(qoDesc* desc, int* channels, int* samples_per_second, int* bits, int* frames) {
    // Cleared first, so that any failed open leaves read answering 0.
    ready_ = false;
    if (!desc || !channels || !samples_per_second || !bits || !frames) return false;
    uint8_t riff[12];
    // RIFF id, size and WAVE id; the RIFF size itself is not checked.
    if (!desc->read(riff, 1, 12)) return false;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return false;

    uint8_t chunk[8];
    // The fmt chunk must come straight after the RIFF header; a file with another chunk first is
    // refused.
    if (!desc->read(chunk, 1, 8) || std::memcmp(chunk, "fmt ", 4) != 0) return false;
    const uint32_t fmt_size = le32(chunk + 4);
    // A remainder above INT32_MAX could not pass to the int seek below.
    if (fmt_size < 16 || fmt_size > INT32_MAX) return false;
    uint8_t fmt[16];
    if (!desc->read(fmt, 1, 16)) return false;
    // Only the first 16 bytes of the body are used; any extension is stepped over.
    if (fmt_size > 16 && !desc->seek(1, static_cast<int>(fmt_size - 16))) return false;
    // The format tag is not examined: any layout of 8- or 16-bit frames reads as PCM.
    const int ch = static_cast<int>(le16(fmt + 2));
    const uint32_t rate = le32(fmt + 4);
    // Offsets 2, 4 and 14 of the fmt body hold the channels, the rate and the bits per sample.
    const int bps = static_cast<int>(le16(fmt + 14));
    if ((ch != 1 && ch != 2) || (bps != 8 && bps != 16) || rate == 0 || rate > INT32_MAX) return false;

    // Every chunk before data is skipped by its stated size; running out of stream before a data
    // chunk fails the read and so the open.
    for (;;) {
        if (!desc->read(chunk, 1, 8)) return false;
        const uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            int total = 0, here = 0;
            if (!desc->get_size(&total) || !desc->get_pos(&here)) return false;
            // The bytes actually left after the data chunk header, which a cut file claims more
            // than.
            const int64_t left = static_cast<int64_t>(total) - here;
            int64_t bytes = size;
            // A chunk claiming 10000 bytes with 6002 left and 4-byte blocks gives 1500 frames; the
            // 2 stray bytes are dropped by the division.
            if (bytes > left) bytes = left < 0 ? 0 : left;
            block_ = ch * bps / 8;
            frames_ = static_cast<int>(bytes / block_);
            break;
        }
        // A signed 32-bit skip of 2^31 or more would step backwards onto an earlier header.
        if (size > INT32_MAX) return false;
        if (size > 0 && !desc->seek(1, static_cast<int>(size))) return false;
    }
    // The stream is left at the first frame, where read continues.
    channels_ = ch;
    samples_per_second_ = static_cast<int>(rate);
    bits_ = bps;
    frames_read_ = 0;
    *channels = channels_;
    *samples_per_second = samples_per_second_;
    *bits = bits_;
    *frames = frames_;
    ready_ = true;
    return true;
}

int qoWavReader::read(qoDesc* desc, void* buffer, int frames) {
    if (!ready_ || !desc || !buffer) return 0;
    int n = frames_ - frames_read_;
    // The smaller of the frames left and the frames asked: 1500 in all, 1200 read and 512 asked
    // give 300.
    if (frames < n) n = frames;
    if (n <= 0) return 0;
    // A failed read answers 0 and leaves frames_read_ as it was.
    if (!desc->read(buffer, block_, n)) return 0;
    frames_read_ += n;
    return n;
}

// ---- whole-file writer --------------------------------------------------------------------

bool qoWav_write_file(const char16_t* path, int channels, int samples_per_second, int frames,
                      const void* data) {
    // Always 16 bits; every check comes before any file is opened, so a refused call touches
    // nothing.
    if (!path || frames < 0 || (frames > 0 && !data) || !format_fits(channels, samples_per_second, 16))
        return false;
    const int block = channels * 2;
    const int64_t data_bytes = static_cast<int64_t>(frames) * block;
    // The 64-bit product cannot overflow; header and data together must not exceed
    // qoDesc_max_size.
    if (k_header_bytes + data_bytes > qoDesc_max_size) return false;

    uint8_t h[k_header_bytes];
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data.
    make_header(h, static_cast<uint32_t>(36 + data_bytes), channels, samples_per_second, 16,
                static_cast<uint32_t>(data_bytes));
    qoDesc out;
    if (!out.open_file_w(path)) return false;
    // A failed write goes to abandon instead of close; otherwise the answer of close is the answer
    // of the whole call.
    if (!out.write(h, 1, k_header_bytes) || !out.write(data, block, frames)) {
        out.abandon();
        return false;
    }
    return out.close();
}

// ---- streaming writer ---------------------------------------------------------------------

bool qoWavWriter::begin(qoDesc* desc, int channels, int samples_per_second, int bits, int frames,
                        bool sizes_final) {
    if (!desc || !format_fits(channels, samples_per_second, bits)) return false;
    // Set inactive before anything is written, so a failed begin leaves write and finish refusing.
    active_ = false;
    channels_ = channels;
    samples_per_second_ = samples_per_second;
    bits_ = bits;
    // A negative announcement counts as 0 frames.
    frames_announced_ = frames < 0 ? 0 : frames;
    block_ = channels * bits / 8;
    frames_written_ = 0;
    int64_t announced = static_cast<int64_t>(block_) * frames_announced_;
    if (announced > k_u32_max) announced = k_u32_max;

    // Final sizes need the RIFF size, data + 36, to fit as well; otherwise the RIFF field goes out
    // as 0 and finish patches it.
    sizes_final_ = sizes_final && announced + 36 <= k_u32_max;
    uint8_t h[k_header_bytes];
    make_header(h, sizes_final_ ? static_cast<uint32_t>(announced + 36) : 0, channels, samples_per_second,
                bits, static_cast<uint32_t>(announced));
    // The header goes out as 40 bytes and then 4, so that the handle's size between them is taken
    // as the offset of the data-size field that finish patches.
    if (!desc->write(h, 1, 40)) return false;
    if (!desc->get_size(&data_size_offset_)) return false;
    if (!desc->write(h + 40, 1, 4)) return false;
    active_ = true;
    return true;
}

bool qoWavWriter::write(qoDesc* desc, const void* frames, int count) {
    if (!desc || !frames || !active_ || count < 0) return false;
    if (count == 0) return true;
    // count × block_ bytes go out in one write; frames_written_ moves only when it succeeds.
    if (!desc->write(frames, block_, count)) return false;
    frames_written_ += count;
    return true;
}

bool qoWavWriter::write_samples(qoDesc* desc, const int16_t* samples, int frames) {
    if (bits_ != 16 || !samples) return false;
    // A little-endian machine holds the samples as the file does: no copy to make.
    if constexpr (std::endian::native == std::endian::little) return write(desc, samples, frames);
    // From here only on a big-endian machine: samples are turned into little-endian bytes in a
    // local buffer.
    constexpr int k_chunk = 1024;
    uint8_t bytes[k_chunk * 2];
    // Samples rather than frames: frames × channels, in 64 bits.
    const int64_t count = static_cast<int64_t>(frames) * channels_;
    for (int64_t at = 0; at < count;) {
        // Whole frames a piece, so that a failed piece leaves whole frames counted.
        const int64_t n = std::min<int64_t>(count - at, k_chunk / channels_ * channels_);
        for (int64_t k = 0; k < n; k++)
            put_le16(&bytes[2 * k], static_cast<uint16_t>(samples[at + k]));
        // n holds whole frames, so n / channels_ is exact.
        if (!write(desc, bytes, static_cast<int>(n / channels_))) return false;
        at += n;
    }
    return true;
}

bool qoWavWriter::finish(qoDesc* desc) {
    // Refused when the handle has no file, before active_ is touched.
    if (!desc || !desc->get_file() || !active_) return false;
    // Cleared before patching, so a failed patch still ends the writer.
    active_ = false;
    // When the announced sizes were final and met, the header is already right and nothing is
    // sought.
    if (sizes_final_ && frames_written_ == frames_announced_) return true;
    int size = 0;
    // The RIFF size is the whole handle less the 8 bytes of RIFF id and size field; a handle under
    // 8 bytes fails.
    if (!desc->get_size(&size) || size < 8) return false;
    uint8_t v[4];
    put_le32(v, static_cast<uint32_t>(size - 8));
    // Offset 4 holds the RIFF size field.
    if (!desc->seek(0, 4) || !desc->write(v, 1, 4)) return false;
    // The data size from the frames written, in 64 bits and then cut to 32: 1000 frames of 4 bytes
    // give 4000.
    put_le32(v, static_cast<uint32_t>(static_cast<int64_t>(block_) * frames_written_));
    return desc->seek(0, data_size_offset_) && desc->write(v, 1, 4);
}
