// The framework's own WAV code: a reader that parses a RIFF/WAVE header from a qoDesc and hands
// out frames on demand, a one-call writer of a whole 16-bit file, and a streaming writer whose
// final length is settled only when it finishes.
//
// Files written here: "RIFF", u32 file size - 8, "WAVE", "fmt " of 16 bytes (PCM, channels,
// rate, bytes per second, block, bits), "data", u32 data bytes, the frames. Chunks are
// skipped by their stated size without a pad byte, as this system's files have always been
// written.
#pragma once

#include <cstdint>

class qoDesc;

class qoWavReader {
  public:
    // Parses the header up to the data chunk. Channels must be 1 or 2, bits 8 or 16 and the
    // rate at least 1; a chunk or format size of 2^31 or more is refused. The frames are the
    // whole frames of the data chunk, or of what the stream holds when the chunk claims more.
    bool open(qoDesc* desc, int* channels, int* samples_per_second, int* bits, int* frames);
    // Reads the smaller of the frames wanted and the frames left into the buffer; answers the
    // frames read (0 when not ready, when nothing is wanted or left, or when the read fails).
    int read(qoDesc* desc, void* buffer, int frames);

    bool is_ready() const { return ready_; }
    int get_frames_read() const { return frames_read_; }
    int get_frames() const { return frames_; }

  private:
    bool ready_ = false;
    int frames_read_ = 0;
    int channels_ = 0;
    int samples_per_second_ = 0;
    int bits_ = 0;
    int frames_ = 0;
    int block_ = 0;
};

// Writes a whole 16-bit WAV file through a save to a temporary file, so a failure leaves an
// existing file as it was. Channels 1 or 2, a rate of at least 1 and frames that fit the
// format's 32-bit fields; data may be null only for 0 frames.
bool qoWav_write_file(const char16_t* path, int channels, int samples_per_second, int frames,
                      const void* data);

class qoWavWriter {
  public:
    // Writes the header with a RIFF size of 0 and a data size for the frames announced (in 64
    // bits, held to the field). Channels 1 or 2, bits 8 or 16, a rate of at least 1. With
    // sizes_final the RIFF size is the announced one too, and finish() seeks back only when
    // another number of frames was written: a FIFO or a device can then take the file.
    bool begin(qoDesc* desc, int channels, int samples_per_second, int bits, int frames,
               bool sizes_final = false);
    // Appends frames (count × block bytes). A failed write leaves the writer active; the caller
    // abandons the file.
    bool write(qoDesc* desc, const void* frames, int count);
    // The same for 16-bit samples as the machine holds them, interleaved: written little
    // endian whatever the machine's order. False when the writer is not 16-bit.
    bool write_samples(qoDesc* desc, const int16_t* samples, int frames);
    // Patches the RIFF size and the data size to what was written; the handle stays after the
    // data-size field and the caller closes it.
    bool finish(qoDesc* desc);

    bool is_active() const { return active_; }
    int get_frames_written() const { return frames_written_; }

  private:
    bool active_ = false;
    int frames_written_ = 0;
    int data_size_offset_ = 0;
    int channels_ = 0;
    int samples_per_second_ = 0;
    int bits_ = 0;
    int frames_announced_ = 0;
    int block_ = 0;
    bool sizes_final_ = false;
};
