// qoPlayPCM: a whole sound held as 16-bit PCM in memory (from a WAV or Ogg Vorbis file, a block
// of samples or a built-in test tone), decoded from its file progressively while it renders,
// and rendered at the output's channel count and rate with a play position, start, end and
// loop points. qoOggvReader decodes an Ogg Vorbis stream from a qoDesc through vorbisfile.
//
// One thread at a time: the output's voice slots hold sounds made by set_pcm or make_tone,
// which are decoded whole, so rendering never reads a file on the audio side.
#pragma once

#include <cstdint>

class qoDesc;
class qoWavReader;
struct OggVorbis_File;

// A sound source an output voice pulls 16-bit frames from.
class qoPlaySampler {
  public:
    enum : uint32_t { FLAG_LOOP = 1, FLAG_ENDED = 2 };

    qoPlaySampler() = default;
    virtual ~qoPlaySampler() = default;
    qoPlaySampler(const qoPlaySampler&) = delete;
    qoPlaySampler& operator=(const qoPlaySampler&) = delete;

    virtual void release() = 0;
    virtual bool init() = 0;
    virtual int get_frame_count() const = 0;
    virtual int get_decoded_frames() const = 0;
    virtual int get_position() const = 0;
    virtual bool start(int position, bool loop) = 0;
    virtual bool is_end() const = 0;

  protected:
    uint32_t flags_ = 0;
};

class qoOggvReader {
  public:
    qoOggvReader() = default;
    ~qoOggvReader() { release(); }
    qoOggvReader(const qoOggvReader&) = delete;
    qoOggvReader& operator=(const qoOggvReader&) = delete;

    // The decoder state and the 4096-byte block ("** qoMEM **" on failure).
    bool init();
    void release();
    // Opens the stream the handle holds (a file or a memory block; the handle stays the
    // caller's and must outlive the reading). Channels and rate are the first link's; frames
    // the length of the whole stream, which must be at least 1 and believable for the bytes.
    bool open(qoDesc* desc, int* channels, int* rate, int* bits, int* frames);
    // Appends up to the frames wanted, never more than the frames the stream announced are
    // still missing, and answers how many arrived. Decoding stops for good at the end of the
    // stream, at damage it cannot step over, or at a link of other channels or rate; the
    // decoder is then cleared.
    int read(void* destination, int frames);
    void close();

    bool is_open() const { return opened_; }
    int get_frames_delivered() const { return frames_delivered_; }

    // Where vorbisfile reads from: a position of our own over the handle, so that a memory
    // block (which cannot seek to its end) and a file read alike.
    struct Source {
        qoDesc* desc = nullptr;
        int64_t pos = 0;
        int64_t size = 0;
        int64_t at = -1; // where the handle stands, -1 when unknown
    };

  private:
    bool initialised_ = false;
    bool opened_ = false;
    int frames_delivered_ = 0;
    int channels_ = 0;
    int rate_ = 0;
    int bits_ = 16;
    int total_frames_ = 0;
    char* block_ = nullptr;
    OggVorbis_File* vf_ = nullptr;
    int section_ = 0;
    int frame_bytes_ = 0;
    int64_t total_bytes_ = 0;
    Source source_;
};

class qoPlayPCM : public qoPlaySampler {
  public:
    enum : int { KIND_NONE = 0, KIND_WAV = 1, KIND_OGG = 2 };

    qoPlayPCM() = default;
    ~qoPlayPCM() override { release(); }

    // Clears the sound, deletes the readers and the read handle (closing the source file).
    void release() override;
    bool init() override;
    int get_frame_count() const override { return frames_; }
    int get_decoded_frames() const override { return decoded_frames_; }
    int get_position() const override;
    // Clears the ended flag and sets the position and the loop flag; false without a sound.
    bool start(int position, bool loop) override;
    bool is_end() const override { return initialised_ && (flags_ & FLAG_ENDED); }

    bool enable_ogg();
    bool set_output_format(int channels, int rate);
    // Parses the file's header and makes a silent buffer for the whole sound; nothing is
    // decoded yet. 16-bit sounds of 1 or 2 channels only; at most 2^31 - 1 bytes.
    bool open(const char16_t* path, int kind);
    // Opens and decodes everything; false unless every announced frame arrived. The source is
    // closed in every case and the PCM stays.
    bool load(const char16_t* path, int kind);
    // A copy of the given frames as a WAV-kind sound.
    bool set_pcm(int channels, int rate, const int16_t* samples, int frames);
    // A test tone of rate × seconds frames.
    bool make_tone(float seconds, int channels, int rate);
    // All points at least 0, start below the frame count, loop start and end at most the
    // frame count, start <= loop start <= end. The first point is kept unchecked.
    bool set_loop(int first_point, int start, int loop_start, int end);
    void get_loop(int* first_point, int* start, int* loop_start, int* end) const;
    // Keeps the frames from start to end (decoding the rest of the file first).
    bool crop();
    // kind 1 only: writes the sound as a 16-bit WAV file.
    bool save_wav(const char16_t* path, int kind);
    // The output callback: renders asked / frame bytes frames into the buffer. A count that
    // is not whole frames records "req smp inv: %d(%d)" and fails.
    bool fill(void* buffer, int* given, const int* asked);
    // Renders frames at the output format; answers the frames rendered (0 without a sound or
    // once ended).
    int render(int16_t* out, int frames);

    void close_source();
    void clear();
    int get_channels() const { return source_channels_; }
    const int16_t* get_pcm(int* channels, int* rate, int* frames) const;
    int get_pcm_bytes() const { return static_cast<int>(buffer_bytes_); }
    const int16_t* get_buffer() const { return pcm_; }
    int get_source_kind() const { return kind_; }
    bool has_source_open() const { return source_open_; }

  private:
    bool make_buffer(int channels, int rate, int64_t frames);
    // Decodes up to frames more from the open source; closes it when nothing comes.
    int decode(int64_t frames);
    void decode_rest();

    bool initialised_ = false;
    int kind_ = KIND_NONE;
    qoDesc* desc_ = nullptr;
    bool source_open_ = false;
    qoWavReader* wav_ = nullptr;
    bool ogg_enabled_ = false;
    qoOggvReader* ogg_ = nullptr;

    int16_t* pcm_ = nullptr;
    int frames_ = 0;
    int64_t buffer_bytes_ = 0;
    int64_t decoded_bytes_ = 0;
    int decoded_frames_ = 0;

    int source_channels_ = 0;
    int source_rate_ = 0;
    int source_frame_bytes_ = 0;
    int output_channels_ = 0;
    int output_rate_ = 0;
    int output_frame_bytes_ = 0;

    double position_ = 0;
    int first_point_ = 0;
    int start_ = 0;
    int end_ = 0;
    int loop_start_ = 0;
};
