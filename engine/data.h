// The base of every engine object: the four stream callbacks through which the engine reads
// and writes everything, the variable-length integer, the memory helpers and the result codes.
#pragma once

#include <cstdint>

// The stream handle is opaque to the engine; it is only passed through.
typedef bool (*rznaIORead)(void* stream, void* destination, int size, int count);
typedef bool (*rznaIOWrite)(void* stream, const void* source, int size, int count);
// origin: 0 from the start, 1 from the current position, 2 from the end.
typedef bool (*rznaIOSeek)(void* stream, int origin, int offset);
typedef bool (*rznaIOPos)(void* stream, int* position);

typedef int rznaErrorCode;

enum : int {
    rznaOK = 0,
    rznaERR_VOID = 1,
    rznaERR_INIT = 2,
    rznaERR_FATAL = 3,
    rznaERR_ANTI_OPERATION = 4,
    rznaERR_DENY_BEATCLOCK = 5,
    rznaERR_DESC_W = 6,
    rznaERR_DESC_R = 7,
    rznaERR_DESC_BROKEN = 8,
    rznaERR_FMT_NEW = 9,
    rznaERR_FMT_UNKNOWN = 10,
    rznaERR_INV_CODE = 11,
    rznaERR_INV_DATA = 12,
    rznaERR_MEMORY = 13,
    rznaERR_MOO_INIT = 14,
    rznaERR_OGG = 15,
    rznaERR_OGG_NO_SUPPORTED = 16,
    rznaERR_PARAM = 17,
    rznaERR_PCM_CONVERT = 18,
    rznaERR_PCM_UNKNOWN = 19,
    rznaERR_RZN_BUILD = 20,
    rznaERR_RZN_INIT = 21,
    rznaERR_RZV_NO_SUPPORTED = 22,
    rznaERR_EVENT_FULL = 23,
    rznaERR_WOICE_FULL = 24,
    rznaERR_X1X_IGNORE = 25,
    rznaERR_X3X_ADD_TUNING = 26,
    rznaERR_X3X_KEY = 27,
};

// The short English text of a result code; null for codes above 27 (negative codes count as
// above, being taken as unsigned).
const char* error_text(rznaErrorCode code);

// For messages: never null ("?" for an unknown code).
const char* error_text_safe(rznaErrorCode code);

class rznaData {
  public:
    rznaData();
    virtual ~rznaData();

    rznaData(const rznaData&) = delete;
    rznaData& operator=(const rznaData&) = delete;

    void set_callbacks(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);
    // Copies the flag and the read, write and seek callbacks; the position callback stays.
    void copy_callbacks_from(const rznaData& other);

    // Size of the stream; the position is restored. *size is written only on success.
    bool get_file_size(void* stream, int* size) const;

    static int varint_size(uint32_t value);
    bool write_varint(void* stream, uint32_t value, int* io_size) const;
    bool read_varint(void* stream, int* value) const;

    rznaIORead get_read() const { return cb_read; }
    rznaIOWrite get_write() const { return cb_write; }
    rznaIOSeek get_seek() const { return cb_seek; }
    rznaIOPos get_pos() const { return cb_pos; }

  protected:
    uint8_t flag = 0;
    rznaIORead cb_read = nullptr;
    rznaIOWrite cb_write = nullptr;
    rznaIOSeek cb_seek = nullptr;
    rznaIOPos cb_pos = nullptr;
};

// buffer receives 1..5 bytes (zeroed first); *byte_count their number.
void varint_encode(uint32_t value, uint8_t buffer[5], int* byte_count);
// byte_count must be 1..5 and the bytes must end in a byte with bit 7 clear.
bool varint_decode(int* value, const uint8_t* bytes, int byte_count);

bool rzna_mem_alloc_zero(void** out, int size);
bool rzna_mem_zero(void* pointer, int size);
bool rzna_mem_free(void** in_out);
