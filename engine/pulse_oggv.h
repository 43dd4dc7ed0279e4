// An Ogg Vorbis sound kept as the unchanged bytes of its file, so that a song carries it at its
// compressed size and it can be exported as the same file. Decoded through vorbisfile over the
// bytes in memory into a 16-bit PCM when a voice is prepared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data.h"
#include "pulse_pcm.h"

class rznaPulse_Oggv : public rznaData {
  public:
    rznaPulse_Oggv(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);
    ~rznaPulse_Oggv() override;

    void release();

    // A whole Ogg Vorbis file: 7 read failed or empty, 13 memory, 1 not a stream the decoder
    // opens (or one whose length is not believable for its size). A file of more than
    // max_bytes is refused with 13 before any of it is read.
    rznaErrorCode read_ogg_file(void* stream, int64_t max_bytes = INT64_MAX);
    bool write_raw_file(void* stream) const;

    // The Ogg part of a woice chunk: i32 channels, sps, sample_num, size, then the bytes. Bytes
    // beyond max_bytes are refused unread, and *no_room (when given) tells that refusal apart
    // from a part that is malformed, cut short or cannot be allocated.
    bool read_mate(void* stream, int64_t max_bytes = INT64_MAX, bool* no_room = nullptr);
    bool write_mate(void* stream) const;
    int get_mate_size() const;

    // The stream's own channel count, even where decoding folds it to stereo.
    bool get_info(int* channels, int* sps, int* sample_num) const;
    const uint8_t* get_data(int* size) const;

    bool probe();
    // Into a 16-bit PCM of the first link's rate: mono stays mono, two or more channels give
    // stereo (front left and right). Frames the stream does not deliver stay silent.
    // A sound that would decode to more than max_bytes is refused with 13 before decoding.
    rznaErrorCode decode(rznaPulse_PCM* pcm, int64_t max_bytes = INT64_MAX) const;

    bool copy_from(const rznaPulse_Oggv* source);

  private:
    int32_t channels = 0;
    int32_t sps = 0;
    int32_t sample_num = 0;
    int32_t size = 0;
    uint8_t* data = nullptr;
};

// The decoder reads the held bytes through these; the source is {bytes, size, position}.
struct rznaOggvMemSource {
    const uint8_t* data;
    int32_t size;
    int32_t pos;
};

size_t oggv_mem_read(void* destination, size_t size, size_t count, void* source);
int oggv_mem_seek(void* source, int64_t offset, int origin);
int oggv_mem_close(void* source);
long oggv_mem_tell(void* source);
