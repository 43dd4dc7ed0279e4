#include "text.h"

#include <cstring>

#include "numeric.h"
#include "bytes_le.h"

rznaText::rznaText(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
}

rznaText::~rznaText() {
    rzna_delete_array(comment);
    rzna_delete_array(name);
}

bool rznaText::set_text(char** text, int* text_len, const char* source, int len, int max) {
    if (!source || len > max) return false;
    char* copy = nullptr;
    if (len > 0) {
        // The copy is made before the old text goes: the source may be that very text.
        copy = rzna_new_array<char>(static_cast<int64_t>(len) + 1);
        if (!copy) return false;
        std::memcpy(copy, source, static_cast<size_t>(len));
        copy[len] = 0;
    }
    rzna_delete_array(*text);
    *text = copy;
    *text_len = len > 0 ? len : 0;
    return true;
}

bool rznaText::set_name(const char* text, int len) {
    return set_text(&name, &name_len, text, len, k_name_max);
}

bool rznaText::set_comment(const char* text, int len) {
    return set_text(&comment, &comment_len, text, len, k_comment_max);
}

const char* rznaText::get_name(int* len) const {
    if (len) *len = name_len;
    return name;
}

const char* rznaText::get_comment(int* len) const {
    if (len) *len = comment_len;
    return comment;
}

bool rznaText::write_text(void* stream, const char* text, int len) const {
    if (!stream || !cb_write || !text || len < 0) return false;
    uint8_t b[4];
    for (int i = 0; i < 4; i++)
        b[i] = static_cast<uint8_t>(static_cast<uint32_t>(len) >> (8 * i));
    if (!cb_write(stream, b, 1, 4)) return false;
    return len == 0 || cb_write(stream, text, 1, len);
}

bool rznaText::write_name(void* stream) const {
    return write_text(stream, name, name_len);
}

bool rznaText::write_comment(void* stream) const {
    return write_text(stream, comment, comment_len);
}

namespace {

// The bytes of the whole CP932 characters that begin the n bytes of text.
int whole_characters(const char* text, int n) {
    int i = 0;
    while (i < n) {
        const auto b = static_cast<uint8_t>(text[i]);
        const int step = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
        if (i + step > n) break;
        i += step;
    }
    return i;
}

} // namespace

bool rznaText::read_text(void* stream, char** text, int* text_len, int max) {
    if (!stream || !cb_read || !cb_pos) return false;
    uint8_t b[4];
    if (!cb_read(stream, b, 1, 4)) return false;
    const int32_t len = static_cast<int32_t>(le32(b));
    if (len < 0) return false;
    // The length comes from the file: never allocate more than the stream still holds.
    int here = 0, size = 0;
    if (!cb_pos(stream, &here) || !get_file_size(stream, &size)) return false;
    if (static_cast<int64_t>(len) > static_cast<int64_t>(size) - here) return false;
    // What lies beyond the maximum is stepped over: the next tag follows the whole body.
    const int kept = len < max ? len : max;
    if (len > kept && !cb_seek) return false;
    char* buf = rzna_new_array<char>(static_cast<int64_t>(kept) + 1);
    if (!buf) return false;
    if ((kept > 0 && !cb_read(stream, buf, 1, kept)) || (len > kept && !cb_seek(stream, 1, len - kept))) {
        rzna_delete_array(buf);
        return false;
    }
    // The programs keep their texts in CP932: a text cut at its maximum keeps whole characters,
    // never a lead byte whose trail was cut off (which shows as a stray character that encodes
    // back to two bytes, one past the maximum).
    const int whole = len > kept ? whole_characters(buf, kept) : kept;
    buf[whole] = 0;
    rzna_delete_array(*text);
    *text = buf;
    *text_len = whole;
    return true;
}

bool rznaText::read_name(void* stream) {
    return read_text(stream, &name, &name_len, k_name_max);
}

bool rznaText::read_comment(void* stream) {
    return read_text(stream, &comment, &comment_len, k_comment_max);
}
