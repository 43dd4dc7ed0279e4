/*
 * Turns result codes into short texts, and gives engine objects a base that holds the four stream
 * callbacks and measures a stream through the position and seek callbacks. Variable-length
 * integers store seven bits per byte, low bits first, with bit 7 set on every byte but the last;
 * the encoder, decoder and the stream reader and writer share that layout. The memory helpers zero
 * what they allocate and null the pointers they free.
 */
#include "data.h"

#include <cstdlib>
#include <cstring>

namespace {

// Indexed by result code, so the order must follow the enum.
const char* const k_error_texts[] = {
    "OK",           "VOID",         "INIT",           "FATAL",    "anti operation",   "deny beatclock",
    "desc w",       "desc r",       "desc broken ",   "fmt new ", "fmt unknown ",     "inv code",
    "inv data",     "memory",       "moo init",       "ogg ",     "ogg no supported", "param ",
    "pcm convert ", "pcm unknown ", "rzn build ",     "rzn init", "rzv no supported", "event full",
    "woice full",   "x1x ignore",   "x3x add tuning", "x3x key ",
};
// Twenty-eight texts, one for each code from 0 to 27.
static_assert(sizeof(k_error_texts) / sizeof(k_error_texts[0]) == 28);

} // namespace

const char* error_text(rznaErrorCode code) {
    if (static_cast<unsigned>(code) > 27u) return nullptr;
    return k_error_texts[code];
}

const char* error_text_safe(rznaErrorCode code) {
    const char* t = error_text(code);
    return t ? t : "?";
}

// The four callbacks start null through their member initializers.
rznaData::rznaData() : flag(0) {}

rznaData::~rznaData() = default;

void rznaData::set_callbacks(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    cb_read = read;
    cb_write = write;
    cb_seek = seek;
    cb_pos = pos;
}

void rznaData::copy_callbacks_from(const rznaData& other) {
    flag = other.flag;
    cb_read = other.cb_read;
    cb_write = other.cb_write;
    cb_seek = other.cb_seek;
}

// The size is the end position counted from the start: the current position is saved, the stream
// is sought to its end and back. A failed seek back answers false even though the position has
// moved.
bool rznaData::get_file_size(void* stream, int* size) const {
    if (!cb_pos || !cb_seek || !size) return false;
    int here = 0;
    if (!cb_pos(stream, &here)) return false;
    if (!cb_seek(stream, 2, 0)) return false;
    int end = 0;
    if (!cb_pos(stream, &end)) return false;
    if (!cb_seek(stream, 0, here)) return false;
    *size = end;
    return true;
}

// The limits are 2^7, 2^14, 2^21 and 2^28; for example, 300 needs two bytes.
int rznaData::varint_size(uint32_t value) {
    if (value < 0x80u) return 1;
    if (value < 0x4000u) return 2;
    if (value < 0x200000u) return 3;
    if (value < 0x10000000u) return 4;
    return 5;
}

// For example, 300 (0x12C) becomes 0xAC, which is the low seven bits 0x2C with bit 7 set, followed
// by 0x02.
void varint_encode(uint32_t value, uint8_t buffer[5], int* byte_count) {
    std::memset(buffer, 0, 5);
    int n = rznaData::varint_size(value);
    for (int i = 0; i < n; i++) {
        uint8_t b = static_cast<uint8_t>((value >> (7 * i)) & 0x7Fu);
        if (i + 1 < n) b |= 0x80u;
        buffer[i] = b;
    }
    if (byte_count) *byte_count = n;
}

// Fails when none of the byte_count bytes ends the value. A value with bit 31 set comes out
// negative.
bool varint_decode(int* value, const uint8_t* bytes, int byte_count) {
    if (!value || !bytes || byte_count < 1 || byte_count > 5) return false;
    uint32_t v = 0;
    for (int i = 0; i < byte_count; i++) {
        uint32_t b = bytes[i];
        // Of a fifth byte only bits 28..31 of the value exist.
        uint32_t bits = (i == 4) ? (b & 0x0Fu) : (b & 0x7Fu);
        v |= bits << (7 * i);
        if (!(b & 0x80u)) {
            *value = static_cast<int>(v);
            return true;
        }
    }
    return false;
}

// The running size grows only after a write that succeeded.
bool rznaData::write_varint(void* stream, uint32_t value, int* io_size) const {
    if (!stream || !cb_write) return false;
    uint8_t buf[5];
    int n = 0;
    varint_encode(value, buf, &n);
    if (!cb_write(stream, buf, 1, n)) return false;
    if (io_size) *io_size += n;
    return true;
}

// Reads one byte at a time and stops at the first byte with bit 7 clear; five continuation bytes
// give false.
bool rznaData::read_varint(void* stream, int* value) const {
    if (!stream || !cb_read || !value) return false;
    uint8_t buf[5] = {};
    for (int i = 0; i < 5; i++) {
        if (!cb_read(stream, &buf[i], 1, 1)) return false;
        if (!(buf[i] & 0x80u)) return varint_decode(value, buf, i + 1);
    }
    return false;
}

// The output is nulled first, so on any failure the caller holds null; a negative size is refused.
bool rzna_mem_alloc_zero(void** out, int size) {
    if (!out) return false;
    *out = nullptr;
    if (size < 0) return false;
    // A zero-byte request still yields a valid, freeable block.
    void* p = std::malloc(size == 0 ? 1 : static_cast<size_t>(size));
    if (!p) return false;
    std::memset(p, 0, size == 0 ? 1 : static_cast<size_t>(size));
    *out = p;
    return true;
}

bool rzna_mem_zero(void* pointer, int size) {
    if (!pointer || size < 0) return false;
    std::memset(pointer, 0, static_cast<size_t>(size));
    return true;
}

// A null or already-null pointer gives false, and nulling after the free makes a second call give
// false.
bool rzna_mem_free(void** in_out) {
    if (!in_out || !*in_out) return false;
    std::free(*in_out);
    *in_out = nullptr;
    return true;
}
