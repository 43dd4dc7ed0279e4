/*
 * Decodes 16-bit PCM sound from WAV files or Ogg Vorbis streams into one buffer and plays it at
 * another rate and channel count. qoOggvReader runs vorbisfile over a qoDesc through callbacks
 * that keep their own position and seek the handle only when needed. qoPlayPCM::open sizes the
 * buffer from the header's frame count. The buffer is then filled a little at a time by render or
 * all at once by decode_rest, or set_pcm and make_tone fill it directly. init must come first,
 * enable_ogg must precede opening Ogg files, and set_output_format must precede fill.
 */
#include "framework/media/play_pcm.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <vorbis/vorbisfile.h>

#include "engine/numeric.h"
#include "framework/base/desc.h"
#include "framework/base/first_error.h"
#include "framework/media/wav_io.h"

namespace {

// The most bytes one ov_read call is asked for, and the size of the reader's block.
constexpr int k_block_bytes = 4096;
// The largest PCM buffer in bytes; make_buffer and make_tone refuse anything larger.
constexpr int64_t k_max_bytes = INT32_MAX;
// No Vorbis packet yields more than 4096 frames (half the largest block), and every packet
// takes at least a byte: a stream announcing more frames than that per byte lies about its
// length, and believing it would allocate far beyond the file.
constexpr int64_t k_max_frames_per_byte = 4096;
// ov_read reports a gap with OV_HOLE and goes on behind it; a stream of nothing but gaps is
// given up after this many in a row.
constexpr int k_max_holes_in_a_row = 1000;

// Returns whole items only, clipped to the bytes left. For example, with 7 bytes left, size 3 and
// count 10, it gives 2 items, which is 6 bytes. s->at is where the handle really stands; -1 means
// unknown and forces a seek on the next read.
size_t source_read(void* destination, size_t size, size_t count, void* data) {
    auto* s = static_cast<qoOggvReader::Source*>(data);
    if (!s || !s->desc || size == 0 || count == 0) return 0;
    const int64_t left = s->size - s->pos;
    if (left <= 0) return 0;
    size_t n = count;
    if (n > static_cast<size_t>(left) / size) n = static_cast<size_t>(left) / size;
    if (n == 0) return 0;
    const int64_t bytes = static_cast<int64_t>(n * size);
    // The handle is moved only when it does not already stand at pos, as after source_seek or
    // after a failed read.
    if (s->at != s->pos && !s->desc->seek(0, static_cast<int>(s->pos))) {
        s->at = -1;
        return 0;
    }
    if (!s->desc->read(destination, 1, static_cast<int>(bytes))) {
        s->at = -1;
        return 0;
    }
    s->pos += bytes;
    s->at = s->pos;
    return n;
}

// Moves only the logical position; the handle itself is moved by the next source_read.
int source_seek(void* data, ogg_int64_t offset, int whence) {
    auto* s = static_cast<qoOggvReader::Source*>(data);
    if (!s) return -1;
    int64_t base;
    switch (whence) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = s->pos;
        break;
    case SEEK_END:
        base = s->size;
        break;
    default:
        return -1;
    }
    // Rejecting offsets past ±size first keeps base + offset from overflowing, and such offsets
    // could never land inside the stream anyway. A position equal to size, the end, is allowed.
    if (offset < -s->size || offset > s->size) return -1;
    const int64_t at = base + offset;
    if (at < 0 || at > s->size) return -1;
    s->pos = at;
    return 0;
}

long source_tell(void* data) {
    auto* s = static_cast<qoOggvReader::Source*>(data);
    return s ? static_cast<long>(s->pos) : -1;
}

// No close function: the handle belongs to whoever opened it and is closed once, by it.
const ov_callbacks k_source_callbacks = {source_read, source_seek, nullptr, source_tell};

} // namespace

// ---- Ogg reader ---------------------------------------------------------------------------

bool qoOggvReader::init() {
    // Calling it again is harmless and succeeds, unlike qoPlayPCM::init.
    if (initialised_) return true;
    vf_ = static_cast<OggVorbis_File*>(std::calloc(1, sizeof(OggVorbis_File)));
    block_ = static_cast<char*>(std::calloc(1, k_block_bytes));
    if (!vf_ || !block_) {
        qoError_set("** qoMEM **");
        release();
        return false;
    }
    initialised_ = true;
    return true;
}

// Closes first, because ov_clear needs vf_ still allocated.
void qoOggvReader::release() {
    close();
    std::free(vf_);
    std::free(block_);
    vf_ = nullptr;
    block_ = nullptr;
    initialised_ = false;
}

void qoOggvReader::close() {
    if (opened_ && vf_) ov_clear(vf_);
    opened_ = false;
}

bool qoOggvReader::open(qoDesc* desc, int* channels, int* rate, int* bits, int* frames) {
    close();
    if (!initialised_ || !desc || !channels || !rate || !bits || !frames) return false;
    int size = 0;
    if (!desc->get_size(&size) || size < 1) return false;
    // pos 0 with at -1, so the first read seeks the handle to the start.
    source_ = Source{desc, 0, size, -1};
    std::memset(vf_, 0, sizeof(OggVorbis_File));
    // On failure vorbisfile clears its own state.
    if (ov_open_callbacks(&source_, vf_, nullptr, 0, k_source_callbacks) != 0) return false;
    opened_ = true;
    // The first link sets the format: after opening a chained stream vorbisfile may already
    // stand in a later one.
    const vorbis_info* vi = ov_info(vf_, 0);
    const ogg_int64_t total = ov_pcm_total(vf_, -1);
    // For example, a 1000-byte file allows at most 4,096,000 frames, so one announcing 5,000,000
    // is refused.
    if (!vi || vi->channels < 1 || vi->rate < 1 || vi->rate > INT32_MAX || total < 1 || total > INT32_MAX ||
        total > k_max_frames_per_byte * size) {
        close();
        return false;
    }
    // Opening a chain can leave vorbisfile standing in a later link (a first link of one page
    // is passed over), so reading starts from the first frame explicitly. A stream that
    // cannot seek there is read from where it stands.
    ov_pcm_seek(vf_, 0);
    channels_ = vi->channels;
    rate_ = static_cast<int>(vi->rate);
    // Always 16, because ov_read is asked below for 2-byte words.
    bits_ = 16;
    total_frames_ = static_cast<int>(total);
    frame_bytes_ = channels_ * 2;
    total_bytes_ = static_cast<int64_t>(total_frames_) * frame_bytes_;
    frames_delivered_ = 0;
    section_ = 0;
    *channels = channels_;
    *rate = rate_;
    *bits = bits_;
    *frames = total_frames_;
    return true;
}

int qoOggvReader::read(void* destination, int frames) {
    if (!opened_ || !destination || frames <= 0) return 0;
    int want = total_frames_ - frames_delivered_;
    if (frames < want) want = frames;
    char* out = static_cast<char*>(destination);
    int got = 0;
    int holes = 0;
    bool finished = want <= 0;
    while (!finished && got < want) {
        // Never more than the frames still missing: a last granule lower than the audio must
        // not make the decoder write past the caller's room.
        int64_t ask = static_cast<int64_t>(want - got) * frame_bytes_;
        if (ask > k_block_bytes) ask = k_block_bytes;
        int link = -1;
        // The arguments ask for little-endian, 16-bit, signed samples.
        const long r = ov_read(vf_, block_, static_cast<int>(ask), 0, 2, 1, &link);
        if (r == OV_HOLE) {
            if (++holes > k_max_holes_in_a_row) finished = true;
            continue;
        }
        if (r <= 0) {
            finished = true; // the end, or damage the decoder cannot step over
            break;
        }
        holes = 0;
        // A link of another shape would be misread in this sound's layout: the sound ends.
        const vorbis_info* vi = ov_info(vf_, link);
        if (!vi || vi->channels != channels_ || vi->rate != rate_) {
            finished = true;
            break;
        }
        section_ = link;
        // For example, in stereo a frame is 4 bytes, so r = 4096 gives 1024 frames.
        int n = static_cast<int>(r / frame_bytes_);
        if (n > want - got) n = want - got;
        std::memcpy(out + static_cast<int64_t>(got) * frame_bytes_, block_,
                    static_cast<size_t>(n) * frame_bytes_);
        got += n;
    }
    frames_delivered_ += got;
    // Once closed, opened_ is false and every later read returns 0.
    if (finished || frames_delivered_ >= total_frames_) close();
    return got;
}

// ---- sampler ------------------------------------------------------------------------------

void qoPlayPCM::release() {
    clear();
    initialised_ = false;
    delete wav_;
    delete ogg_;
    // The file is closed before the descriptor object is deleted.
    if (desc_) desc_->close();
    delete desc_;
    wav_ = nullptr;
    ogg_ = nullptr;
    desc_ = nullptr;
    ogg_enabled_ = false;
}

bool qoPlayPCM::init() {
    // Fails when already initialised, whereas qoOggvReader::init succeeds again.
    if (initialised_) return false;
    desc_ = new (std::nothrow) qoDesc;
    wav_ = new (std::nothrow) qoWavReader;
    if (!desc_ || !wav_) {
        qoError_set("** qoMEM **");
        release();
        return false;
    }
    initialised_ = true;
    return true;
}

int qoPlayPCM::get_position() const {
    // render advances position_ by fractional steps; the caller gets a whole frame number.
    return rzna_f2i(position_);
}

bool qoPlayPCM::start(int position, bool loop) {
    if (kind_ == KIND_NONE || !pcm_) return false;
    flags_ &= ~static_cast<uint32_t>(FLAG_ENDED);
    // The position is not checked here; render raises it to start_ before playing.
    position_ = position;
    if (loop)
        flags_ |= FLAG_LOOP;
    else
        flags_ &= ~static_cast<uint32_t>(FLAG_LOOP);
    return true;
}

bool qoPlayPCM::enable_ogg() {
    if (!initialised_ || ogg_enabled_) return false;
    ogg_ = new (std::nothrow) qoOggvReader;
    if (!ogg_ || !ogg_->init()) {
        if (!ogg_) qoError_set("** qoMEM **");
        delete ogg_;
        ogg_ = nullptr;
        return false;
    }
    ogg_enabled_ = true;
    return true;
}

bool qoPlayPCM::set_output_format(int channels, int rate) {
    if ((channels != 1 && channels != 2) || rate < 1) return false;
    output_channels_ = channels;
    output_rate_ = rate;
    // Until this is called the frame size is 0, so fill refuses every request.
    output_frame_bytes_ = channels * 2;
    return true;
}

// Callers clear first; the previous buffer is not freed here. For example, 1,000,000 stereo frames
// take 4,000,000 bytes. The loop points are reset to cover the whole buffer.
bool qoPlayPCM::make_buffer(int channels, int rate, int64_t frames) {
    if ((channels != 1 && channels != 2) || rate < 1 || frames < 0) return false;
    const int64_t bytes = frames * channels * 2;
    if (bytes == 0) {
        qoError_set("** qoMEM-z **");
        return false;
    }
    if (bytes > k_max_bytes) return false;
    pcm_ = static_cast<int16_t*>(std::calloc(static_cast<size_t>(bytes), 1));
    if (!pcm_) {
        qoError_set("** qoMEM **");
        return false;
    }
    source_channels_ = channels;
    source_rate_ = rate;
    source_frame_bytes_ = channels * 2;
    frames_ = static_cast<int>(frames);
    buffer_bytes_ = bytes;
    decoded_bytes_ = 0;
    decoded_frames_ = 0;
    position_ = 0;
    first_point_ = 0;
    start_ = 0;
    loop_start_ = 0;
    end_ = frames_;
    return true;
}

bool qoPlayPCM::open(const char16_t* path, int kind) {
    if (!initialised_ || !path || (kind != KIND_WAV && kind != KIND_OGG)) return false;
    if (kind == KIND_OGG && !ogg_enabled_) return false;
    clear();
    if (!desc_->open_file_r(path)) return false;
    // Set as soon as the file is open, so the clear calls below close it again on failure.
    source_open_ = true;
    int channels = 0, rate = 0, bits = 0, frames = 0;
    bool ok = kind == KIND_WAV ? wav_->open(desc_, &channels, &rate, &bits, &frames)
                               : ogg_->open(desc_, &channels, &rate, &bits, &frames);
    // The buffer is sized for the whole sound, but no frame is decoded yet; that is left to
    // decode.
    ok = ok && bits == 16 && (channels == 1 || channels == 2) && make_buffer(channels, rate, frames);
    if (!ok) {
        clear();
        return false;
    }
    kind_ = kind;
    flags_ &= ~static_cast<uint32_t>(FLAG_ENDED);
    return true;
}

int qoPlayPCM::decode(int64_t frames) {
    if (!source_open_ || !pcm_) return 0;
    // Asks at most for the frames not yet decoded. Decoded frames are appended after those already
    // in the buffer.
    int64_t n = frames_ - decoded_frames_;
    if (frames < n) n = frames;
    int got = 0;
    if (n > 0) {
        int16_t* at = pcm_ + static_cast<int64_t>(decoded_frames_) * source_channels_;
        got = kind_ == KIND_OGG ? ogg_->read(at, static_cast<int>(n))
                                : wav_->read(desc_, at, static_cast<int>(n));
        if (got < 0) got = 0;
        decoded_frames_ += got;
        decoded_bytes_ = static_cast<int64_t>(decoded_frames_) * source_frame_bytes_;
    }
    // A reader that yields nothing ends decoding. The undecoded rest of the calloc'ed buffer stays
    // silent.
    if (got == 0 || decoded_frames_ >= frames_) close_source();
    return got;
}

void qoPlayPCM::decode_rest() {
    // Stops when the source closes or a decode call brings no frame.
    while (source_open_ && decode(frames_ - decoded_frames_) > 0) {
    }
    close_source();
}

bool qoPlayPCM::load(const char16_t* path, int kind) {
    if (!open(path, kind)) return false;
    decode_rest();
    // True only when every frame announced by the header arrived.
    return decoded_frames_ == frames_;
}

bool qoPlayPCM::set_pcm(int channels, int rate, const int16_t* samples, int frames) {
    clear();
    // Zero frames records the error before the other arguments are checked.
    if (frames == 0) {
        qoError_set("** qoMEM-z **");
        return false;
    }
    if (!samples || frames < 0 || !make_buffer(channels, rate, frames)) return false;
    // samples must hold frames × channels values, which is exactly buffer_bytes_ bytes.
    std::memcpy(pcm_, samples, static_cast<size_t>(buffer_bytes_));
    decoded_frames_ = frames_;
    decoded_bytes_ = buffer_bytes_;
    kind_ = KIND_WAV;
    return true;
}

bool qoPlayPCM::make_tone(float seconds, int channels, int rate) {
    clear();
    if (!std::isfinite(seconds) || seconds <= 0 || (channels != 1 && channels != 2) || rate < 1) return false;
    // For example, rate 44100 gives quarter 11025, period about 200.45 and half period about
    // 100.23. The first 100 values are -4096 and the next 100 are +4096, alternating until c1
    // reaches 11025. After that the values are 0 until c1 wraps past 44100.
    const int64_t frames = rzna_f2i64(static_cast<float>(rate) * seconds);
    // Checked before make_buffer as well, because a long duration can give a frame count far past
    // the limit.
    if (frames * channels * 2 > k_max_bytes) return false;
    if (!make_buffer(channels, rate, frames)) return false;
    // A square wave of rate / 220 values a period, sounding for the first quarter of every
    // rate values; the counters run over the interleaved values, as they always have.
    const float r = static_cast<float>(rate);
    const float quarter = r / 4.0f;
    const float period = r / 220.0f;
    const float half_period = period / 2.0f;
    float c1 = 0, c2 = 0;
    const int64_t values = static_cast<int64_t>(frames_) * channels;
    for (int64_t i = 0; i < values; i++) {
        pcm_[i] = c1 < quarter ? static_cast<int16_t>(c2 < half_period ? -4096 : 4096) : 0;
        c1 += 1.0f;
        c2 += 1.0f;
        if (c1 > r) c1 -= r;
        if (c2 > period) c2 -= period;
    }
    decoded_frames_ = frames_;
    decoded_bytes_ = buffer_bytes_;
    kind_ = KIND_WAV;
    return true;
}

// With no sound frames_ is 0, so every call fails. For example, with 100 frames (0, 10, 20, 100)
// is accepted and (0, 10, 5, 100) is refused. first_point is stored unchecked.
bool qoPlayPCM::set_loop(int first_point, int start, int loop_start, int end) {
    if (!initialised_) return false;
    if (start < 0 || loop_start < 0 || end < 0) return false;
    if (start >= frames_ || loop_start > frames_ || end > frames_) return false;
    if (start > loop_start || loop_start > end) return false;
    first_point_ = first_point;
    start_ = start;
    loop_start_ = loop_start;
    end_ = end;
    return true;
}

void qoPlayPCM::get_loop(int* first_point, int* start, int* loop_start, int* end) const {
    if (first_point) *first_point = first_point_;
    if (start) *start = start_;
    if (loop_start) *loop_start = loop_start_;
    if (end) *end = end_;
}

bool qoPlayPCM::crop() {
    if (kind_ == KIND_NONE || !pcm_) return false;
    // Frames still in the file belong to the kept range as much as the decoded ones.
    decode_rest();
    // For example, with start 10 and end 60 the 50 frames 10-59 are kept. position 35 becomes 25,
    // loop_start 20 becomes 10 and end becomes 50.
    const int64_t frames = static_cast<int64_t>(end_) - start_;
    if (frames <= 0) {
        qoError_set("** qoMEM-z **");
        return false;
    }
    const size_t bytes = static_cast<size_t>(frames) * static_cast<size_t>(source_frame_bytes_);
    int16_t* kept = static_cast<int16_t*>(std::malloc(bytes));
    if (!kept) {
        qoError_set("** qoMEM **");
        return false;
    }
    std::memcpy(kept, pcm_ + static_cast<int64_t>(start_) * source_channels_, bytes);
    std::free(pcm_);
    pcm_ = kept;
    // The old start is captured before start_ is reset to 0 below.
    const int by = start_;
    // In 64 bits: the first point is not checked and may lie anywhere down to INT_MIN.
    auto moved_back = [by](int point) {
        const int64_t v = static_cast<int64_t>(point) - by;
        return static_cast<int>(v < 0 ? 0 : v > INT32_MAX ? INT32_MAX : v);
    };
    position_ = moved_back(position_);
    first_point_ = moved_back(first_point_);
    loop_start_ = moved_back(loop_start_);
    // Cannot go negative, because ranges with end ≤ start returned above.
    end_ -= by;
    start_ = 0;
    frames_ = static_cast<int>(frames);
    buffer_bytes_ = static_cast<int64_t>(bytes);
    decoded_frames_ = frames_;
    decoded_bytes_ = buffer_bytes_;
    return true;
}

bool qoPlayPCM::save_wav(const char16_t* path, int kind) {
    if (kind != KIND_WAV || !path || !pcm_) return false;
    // Frames not yet decoded would be saved as silence.
    if (source_open_) decode_rest();
    // Written in the source's channels and rate, not the output format.
    return qoWav_write_file(path, source_channels_, source_rate_, frames_, pcm_);
}

bool qoPlayPCM::fill(void* buffer, int* given, const int* asked) {
    if (!buffer || !given || !asked || *asked <= 0 || output_frame_bytes_ == 0) return false;
    // asked is a byte count. For example, with a 4-byte stereo output frame, 4096 gives 1024
    // frames and 4098 fails.
    if (*asked % output_frame_bytes_ != 0) {
        qoError_set("req smp inv: %d(%d)", *asked, output_frame_bytes_);
        return false;
    }
    const int frames = *asked / output_frame_bytes_;
    int16_t* out = static_cast<int16_t*>(buffer);
    const int done = render(out, frames);
    // What was not rendered is silence, never what the buffer held before.
    if (done < frames)
        std::memset(out + static_cast<int64_t>(done) * output_channels_, 0,
                    static_cast<size_t>(frames - done) * output_frame_bytes_);
    *given = *asked;
    // The full request always counts as given, with the unplayed part silent.
    return true;
}

int qoPlayPCM::render(int16_t* out, int frames) {
    if (kind_ == KIND_NONE || !pcm_ || !out || frames <= 0 || output_rate_ < 1) return 0;
    if (flags_ & FLAG_ENDED) return 0;
    // For example, a 22050 source played at 44100 gives step 0.5, so each source frame is output
    // twice.
    const double step = static_cast<double>(source_rate_) / output_rate_;
    if (source_open_ && decoded_frames_ < frames_) {
        // Decodes enough source frames for this call plus one, clipped to what remains. With step
        // 0.5 and 1024 output frames that is 513.
        const double ahead = step * frames + 1.0;
        const int64_t room = static_cast<int64_t>(frames_) - decoded_frames_;
        decode(ahead >= static_cast<double>(room) ? room : static_cast<int64_t>(ahead));
    }
    const bool loop = flags_ & FLAG_LOOP;
    for (int i = 0; i < frames; i++) {
        if (position_ < start_) position_ = start_;
        if (position_ >= end_) {
            if (loop) position_ = loop_start_;
            // A loop that starts at its end has nothing to play: it ends as without loop.
            if (!loop || position_ >= end_) {
                flags_ |= FLAG_ENDED;
                std::memset(out + static_cast<int64_t>(i) * output_channels_, 0,
                            static_cast<size_t>(frames - i) * output_frame_bytes_);
                break;
            }
        }
        // The fractional position is truncated to its frame. A frame not yet decoded reads as the
        // calloc'ed silence.
        const int16_t* s = pcm_ + static_cast<int64_t>(position_) * source_channels_;
        int16_t* d = out + static_cast<int64_t>(i) * output_channels_;
        if (output_channels_ == source_channels_) {
            d[0] = s[0];
            if (output_channels_ == 2) d[1] = s[1];
        } else if (output_channels_ == 1) {
            // The sum is taken in int, so two loud samples cannot overflow before halving.
            d[0] = static_cast<int16_t>(static_cast<float>(s[0] + s[1]) * 0.5f);
        } else {
            // A mono source is copied to both output channels.
            d[0] = s[0];
            d[1] = s[0];
        }
        position_ += step;
    }
    // Returns all frames even after ending part way, because the rest was already zeroed.
    return frames;
}

// The descriptor object is kept and reused by the next open.
void qoPlayPCM::close_source() {
    if (ogg_) ogg_->close();
    if (desc_) desc_->close();
    source_open_ = false;
}

void qoPlayPCM::clear() {
    close_source();
    std::free(pcm_);
    pcm_ = nullptr;
    kind_ = KIND_NONE;
    frames_ = 0;
    buffer_bytes_ = 0;
    decoded_bytes_ = 0;
    decoded_frames_ = 0;
    source_channels_ = 0;
    source_rate_ = 0;
    source_frame_bytes_ = 0;
    position_ = 0;
    first_point_ = 0;
    start_ = 0;
    end_ = 0;
    loop_start_ = 0;
    // Clearing the flags also drops the loop and ended states.
    flags_ = 0;
}

// The buffer is returned even when only part of it has been decoded.
const int16_t* qoPlayPCM::get_pcm(int* channels, int* rate, int* frames) const {
    if (channels) *channels = source_channels_;
    if (rate) *rate = source_rate_;
    if (frames) *frames = frames_;
    return pcm_;
}
