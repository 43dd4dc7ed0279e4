#include "pulse_oggv.h"

#include "bytes_le.h"

#include <cstdlib>
#include <cstring>

#include <vorbis/vorbisfile.h>

namespace {

// The decoder's totals come from the last page's granule position, which a damaged or hostile
// file sets at will. No Vorbis packet of one byte or more yields more than 4096 frames
// (the largest block size is 8192, of which half is output), so a length beyond 4096 frames
// per held byte cannot be real and would only make a tiny file allocate gigabytes.
constexpr int64_t k_max_frames_per_byte = 4096;

// ov_read() reports a gap with OV_HOLE and carries on behind it; a stream that gives nothing
// but gaps is given up after this many in a row.
constexpr int k_max_holes_in_a_row = 1000;

constexpr int k_block_bytes = 4096;

const ov_callbacks k_mem_callbacks = {oggv_mem_read, oggv_mem_seek, oggv_mem_close, oggv_mem_tell};

// Opens the bytes and checks what the stream claims about itself. On success the caller
// clears vf.
bool open_checked(OggVorbis_File* vf, rznaOggvMemSource* src, int* channels, int* sps, int* frames) {
    if (!src->data || src->size <= 0) return false;
    if (ov_open_callbacks(src, vf, nullptr, 0, k_mem_callbacks) != 0) return false;
    // The first link decides the format. (After opening a chained stream vorbisfile may
    // already stand in a later link, so "the current link" is not asked for.)
    const vorbis_info* vi = ov_info(vf, 0);
    const ogg_int64_t total = ov_pcm_total(vf, -1);
    if (!vi || vi->channels < 1 || vi->rate < 1 || vi->rate > INT32_MAX || total < 0 || total > INT32_MAX ||
        total > k_max_frames_per_byte * src->size) {
        ov_clear(vf);
        return false;
    }
    *channels = vi->channels;
    *sps = static_cast<int>(vi->rate);
    *frames = static_cast<int>(total);
    return true;
}

// Which two channels of a Vorbis channel layout are front left and front right.
void stereo_pair(int channels, int* left, int* right) {
    *left = 0;
    *right = 1;
    // 3 is L C R; 5..8 are L C R followed by rears and LFE; 4 is FL FR RL RR. Layouts beyond
    // 8 are application defined: take the first two.
    if (channels == 3 || (channels >= 5 && channels <= 8)) *right = 2;
}

inline int16_t ld16(const char* p) {
    return le16s(reinterpret_cast<const uint8_t*>(p));
}

} // namespace

size_t oggv_mem_read(void* destination, size_t size, size_t count, void* source) {
    auto* src = static_cast<rznaOggvMemSource*>(source);
    // Zero is end-of-stream to the decoder; an error as -1 through size_t would be a huge count.
    if (!src || !destination || size == 0 || count == 0) return 0;
    if (src->pos < 0 || src->pos >= src->size) return 0;
    const size_t left = static_cast<size_t>(src->size - src->pos);
    // size x count < left, asked without the product, which may overflow.
    if (count <= (left - 1) / size) {
        const size_t n = size * count;
        std::memcpy(destination, src->data + src->pos, n);
        src->pos += static_cast<int32_t>(n);
        return count;
    }
    std::memcpy(destination, src->data + src->pos, left);
    src->pos = src->size;
    return left / size;
}

int oggv_mem_seek(void* source, int64_t offset, int origin) {
    auto* src = static_cast<rznaOggvMemSource*>(source);
    if (!src || src->pos < 0) return -1;
    if (offset < 0) {
        // The source then reads nothing; the decoder only ever seeks forward from an origin.
        src->pos = -1;
        return -1;
    }
    if (offset > INT32_MAX) return -1; // positions are 32-bit
    int64_t base;
    switch (origin) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = src->pos;
        break;
    case SEEK_END:
        base = src->size;
        break;
    default:
        return -1;
    }
    const int64_t to = base + offset;
    if (to < 0 || to > INT32_MAX) return -1;
    src->pos = static_cast<int32_t>(to);
    return 0;
}

int oggv_mem_close(void* source) {
    return source ? 0 : -1;
}

long oggv_mem_tell(void* source) {
    auto* src = static_cast<rznaOggvMemSource*>(source);
    return src ? src->pos : -1;
}

rznaPulse_Oggv::rznaPulse_Oggv(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
}

rznaPulse_Oggv::~rznaPulse_Oggv() {
    std::free(data);
}

void rznaPulse_Oggv::release() {
    std::free(data);
    data = nullptr;
    channels = sps = sample_num = size = 0;
}

rznaErrorCode rznaPulse_Oggv::read_ogg_file(void* stream, int64_t max_bytes) {
    release();
    if (!cb_read) return rznaERR_DESC_R;
    int n = 0;
    if (!get_file_size(stream, &n) || n <= 0) return rznaERR_DESC_R;
    // A sparse file of a few bytes on disk may declare gigabytes.
    if (n > max_bytes) return rznaERR_MEMORY;
    data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
    if (!data) return rznaERR_MEMORY;
    size = n;
    if (!cb_read(stream, data, 1, n)) {
        release();
        return rznaERR_DESC_R;
    }
    if (!probe()) {
        release();
        return rznaERR_VOID;
    }
    return rznaOK;
}

bool rznaPulse_Oggv::write_raw_file(void* stream) const {
    if (!data || !cb_write) return false;
    return cb_write(stream, data, 1, size);
}

bool rznaPulse_Oggv::read_mate(void* stream, int64_t max_bytes, bool* no_room) {
    release();
    if (no_room) *no_room = false;
    if (!cb_read) return false;
    uint8_t head[16];
    if (!cb_read(stream, head, 1, 16)) return false;
    int32_t f[4];
    for (int i = 0; i < 4; i++) {
        f[i] = static_cast<int32_t>(le32(head + 4 * i));
    }
    const int32_t ch = f[0], rate = f[1], frames = f[2], n = f[3];
    if (n <= 0 || ch < 1 || rate < 1 || frames < 0) return false;
    // The size is checked against the stream before anything is allocated.
    int here = 0, end = 0;
    if (!cb_pos || !cb_pos(stream, &here) || !get_file_size(stream, &end)) return false;
    if (n > static_cast<int64_t>(end) - here) return false;
    if (n > max_bytes) {
        if (no_room) *no_room = true;
        return false;
    }
    uint8_t* p = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
    if (!p) return false;
    if (!cb_read(stream, p, 1, n)) {
        std::free(p);
        return false;
    }
    data = p;
    size = n;
    channels = ch;
    sps = rate;
    sample_num = frames;
    return true;
}

bool rznaPulse_Oggv::write_mate(void* stream) const {
    if (!data || !cb_write) return false;
    uint8_t head[16];
    const int32_t f[4] = {channels, sps, sample_num, size};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++)
            head[4 * i + k] = static_cast<uint8_t>(static_cast<uint32_t>(f[i]) >> (8 * k));
    return cb_write(stream, head, 1, 16) && cb_write(stream, data, 1, size);
}

int rznaPulse_Oggv::get_mate_size() const {
    return data ? size + 16 : 0;
}

bool rznaPulse_Oggv::get_info(int* out_channels, int* out_sps, int* out_sample_num) const {
    if (!data) return false;
    if (out_channels) *out_channels = channels;
    if (out_sps) *out_sps = sps;
    if (out_sample_num) *out_sample_num = sample_num;
    return true;
}

const uint8_t* rznaPulse_Oggv::get_data(int* out_size) const {
    if (out_size) *out_size = data ? size : 0;
    return data;
}

bool rznaPulse_Oggv::probe() {
    rznaOggvMemSource src{data, size, 0};
    OggVorbis_File vf;
    int ch = 0, rate = 0, frames = 0;
    if (!open_checked(&vf, &src, &ch, &rate, &frames)) return false;
    ov_clear(&vf);
    channels = ch;
    sps = rate;
    sample_num = frames;
    return true;
}

rznaErrorCode rznaPulse_Oggv::decode(rznaPulse_PCM* pcm, int64_t max_bytes) const {
    if (!pcm) return rznaERR_PARAM;
    rznaOggvMemSource src{data, size, 0};
    OggVorbis_File vf;
    int ch = 0, rate = 0, total = 0;
    if (!open_checked(&vf, &src, &ch, &rate, &total)) return rznaERR_OGG;

    const int out_ch = ch == 1 ? 1 : 2;
    if (int64_t{total} * out_ch * 2 > max_bytes) {
        ov_clear(&vf);
        return rznaERR_MEMORY;
    }
    rznaErrorCode code = pcm->create(out_ch, rate, 16, total);
    if (code != rznaOK) {
        ov_clear(&vf);
        return code;
    }
    // Opening a chain leaves vorbisfile in a later link when the first fits one page: go back
    // to the first frame, or that link would be lost. A stream that cannot seek reads on.
    ov_pcm_seek(&vf, 0);
    uint8_t* out = pcm->get_buffer_writable();
    int64_t done = 0; // frames written
    int holes = 0;
    char block[k_block_bytes];
    while (done < total) {
        int link = -1;
        // At most the frames still missing, so that a granule lower than the audio cannot
        // make the decoder deliver more than the buffer holds.
        const int64_t link_frame_bytes = 2 * static_cast<int64_t>(ch);
        int64_t want = (total - done) * link_frame_bytes;
        if (want > k_block_bytes) want = k_block_bytes;
        const long got = ov_read(&vf, block, static_cast<int>(want), 0, 2, 1, &link);
        if (got == OV_HOLE) {
            if (++holes > k_max_holes_in_a_row) break;
            continue;
        }
        if (got <= 0) break; // end, or damage that the decoder cannot step over
        holes = 0;
        // A later link of another shape would be misread in this buffer's layout: the rest
        // stays silent.
        const vorbis_info* vi = ov_info(&vf, link);
        if (!vi || vi->channels != ch || vi->rate != rate) break;

        int64_t frames = got / link_frame_bytes;
        if (frames > total - done) frames = total - done;
        if (out_ch == 1) {
            std::memcpy(out + done * 2, block, static_cast<size_t>(frames * 2));
        } else if (ch == 2) {
            std::memcpy(out + done * 4, block, static_cast<size_t>(frames * 4));
        } else {
            int l = 0, r = 1;
            stereo_pair(ch, &l, &r);
            for (int64_t i = 0; i < frames; i++) {
                const char* f = block + i * link_frame_bytes;
                uint8_t* o = out + (done + i) * 4;
                const int16_t a = ld16(f + 2 * l), b = ld16(f + 2 * r);
                put_le16(o, static_cast<uint16_t>(a));
                put_le16(o + 2, static_cast<uint16_t>(b));
            }
        }
        done += frames;
    }
    ov_clear(&vf);
    return rznaOK;
}

bool rznaPulse_Oggv::copy_from(const rznaPulse_Oggv* source) {
    if (!source) return false;
    if (source == this) return true;
    copy_callbacks_from(*source);
    release();
    if (!source->data) return true;
    uint8_t* p = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(source->size)));
    if (!p) return false;
    std::memcpy(p, source->data, static_cast<size_t>(source->size));
    data = p;
    size = source->size;
    channels = source->channels;
    sps = source->sps;
    sample_num = source->sample_num;
    return true;
}
