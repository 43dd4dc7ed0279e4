/*
 * Implements qoDesc over a stream or a borrowed memory block. open_file_w resolves links, opens a
 * temporary file beside the target, and keeps both OS paths. Refused or failed writes mark a write
 * handle as failed, and close then either commits the temporary file over the target or discards
 * it. Each thread keeps the path and error of its last save in thread-local state: open_file_w
 * resets it, and write, close and abandon fill it. Varints store seven bits a byte, low bits
 * first, with the top bit marking that more follow.
 */
#include "framework/base/desc.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/base/debug_log.h"
#include "framework/base/first_error.h"
#include "framework/base/path.h"
#include "framework/platform/os/files.h"
#include "framework/base/text.h"

namespace {

constexpr int k_scratch_size = 260;

// Kept per thread so a save never reports another thread's error; it is handed out only for the
// path stored beside it.
thread_local qoSaveError g_save_error;
// The path the last save of the thread was asked for, as it was given.
thread_local std::u16string g_save_path;

void note_save_error(int code) {
    g_save_error.code = code;
    g_save_error.folder = false;
    g_save_error.folder_path[0] = 0;
}

// No file could be made in the folder of the file the save replaces (target, links followed).
void note_folder_error(int code, const char* target) {
    g_save_error.code = code;
    g_save_error.folder = true;
    g_save_error.folder_path[0] = 0;
    char16_t* p = g_save_error.folder_path;
    if (!qoPath_from_os(target, p)) {
        p[0] = 0;
        return;
    }
    // Cuts the converted path at its last slash to leave the folder. For /a/b/f the slash at 4
    // gives /a/b, and for /f the slash at 0 is kept (cut at 1), giving /. A path without a slash
    // leaves the folder empty.
    int slash = -1;
    for (int i = 0; p[i]; i++)
        if (p[i] == u'/') slash = i;
    if (slash < 0)
        p[0] = 0;
    else
        p[slash == 0 ? 1 : slash] = 0;
}

} // namespace

qoDesc::~qoDesc() {
    close();
}

void qoDesc::clear_fields() {
    std::free(scratch_);
    std::free(save_temp_);
    std::free(save_target_);
    scratch_ = nullptr;
    save_temp_ = nullptr;
    save_target_ = nullptr;
    data_ = nullptr;
    is_file_ = false;
    is_read_ = false;
    size_ = 0;
    position_ = 0;
    write_failed_ = false;
}

bool qoDesc::close() {
    bool ok = true;
    if (data_ && is_file_) {
        FILE* f = static_cast<FILE*>(data_);
        // After any failed or refused write the temporary file is discarded and false returned.
        // Otherwise rzp_save_commit decides, and its errno becomes the thread's save error.
        if (save_temp_) {
            if (write_failed_) {
                rzp_save_discard(f, save_temp_);
                ok = false;
            } else {
                ok = rzp_save_commit(f, save_temp_, save_target_);
                if (!ok) note_save_error(errno);
            }
        } else if (is_read_) {
            std::fclose(f);
        } else {
            // A write stream that is not a save (set_file_w alone or open_file_w_straight) is
            // flushed before closing so that a late error still shows.
            bool clean = !write_failed_ && std::fflush(f) == 0 && !std::ferror(f);
            ok = rzp_fclose(f) && clean;
        }
    }
    // Runs even with no data, so a second close finds nothing to do and answers true.
    clear_fields();
    return ok;
}

bool qoDesc::refuse_write() {
    // The caller may go on writing after a refusal; the file would then lack what was
    // refused, so it must not replace the user's.
    if (data_ && is_file_ && !is_read_) write_failed_ = true;
    return false;
}

bool qoDesc::close_and_delete() {
    bool ok = close();
    delete this;
    return ok;
}

// Discards the temporary file and nulls data_ first, so the close that follows skips the commit
// and only frees the paths and scratch.
void qoDesc::abandon() {
    if (data_ && is_file_ && save_temp_) {
        // A write straight to the stream failed: its reason is the save's.
        if (std::ferror(static_cast<FILE*>(data_)) && !g_save_error.code) note_save_error(errno);
        rzp_save_discard(static_cast<FILE*>(data_), save_temp_);
        data_ = nullptr;
    }
    close();
}

bool qoDesc::open_file_r(const char16_t* path) {
    close();
    char* os = nullptr;
    if (!qoPath_to_os(path, &os)) return false;
    FILE* f = rzp_open_regular_r(os);
    std::free(os);
    if (!f) return false;
    // set_file_r refuses before taking the stream, so the stream is still this function's to
    // close.
    if (!set_file_r(f)) {
        std::fclose(f);
        return false;
    }
    return true;
}

bool qoDesc::open_file_w(const char16_t* path) {
    close();
    // Reset before anything can fail, so every refusal below is reported against this path.
    g_save_error = {};
    g_save_path.clear();
    if (path) g_save_path = path;
    char* os = nullptr;
    if (!qoPath_to_os(path, &os)) return false;
    // Renamed over a link, the save would replace the link by a file of its own: it goes to
    // the link's target, and only when that is a regular file or missing.
    char* target = nullptr;
    const rzpSaveRefusal why = rzp_save_target(os, &target);
    std::free(os);
    if (why != rzpSaveRefusal::none) {
        const int err = errno;
        // A target that is not a regular file carries no system error, so its code is 0; the other
        // refusals keep errno.
        note_save_error(why == rzpSaveRefusal::not_regular ? 0 : err);
        qoDebugLog_put_wide(why == rzpSaveRefusal::folder        ? "save refused, a folder: "
                            : why == rzpSaveRefusal::not_regular ? "save refused, not a regular file: "
                                                                 : "save refused, no end to its links: ",
                            path);
        errno = err;
        return false;
    }
    // From here os owns the resolved target: it becomes save_target_ on success and is freed on
    // each failure.
    os = target;
    FILE* f = nullptr;
    char* temp = nullptr;
    bool in_folder = false;
    if (!rzp_save_begin(os, &f, &temp, &in_folder)) {
        const int err = errno;
        // in_folder means no temporary file could be made beside the target, so the folder is
        // named, not the file.
        if (in_folder)
            note_folder_error(err, os);
        else
            note_save_error(err);
        std::free(os);
        errno = err;
        return false;
    }
    // set_file_w calls close() first, which would free save paths, so save_temp_ and save_target_
    // are set only after it.
    if (!set_file_w(f)) {
        note_save_error(errno);
        rzp_save_discard(f, temp);
        std::free(temp);
        std::free(os);
        return false;
    }
    save_temp_ = temp;
    save_target_ = os;
    return true;
}

bool qoDesc::open_file_w_straight(const char16_t* path) {
    close();
    char* os = nullptr;
    if (!qoPath_to_os(path, &os)) return false;
    // Any kind but rzpPathKind::other yields no stream, so the open fails without touching the
    // path.
    FILE* f = rzp_path_kind(os) == rzpPathKind::other ? rzp_open_straight_w(os) : nullptr;
    std::free(os);
    if (!f) return false;
    // A FIFO has no position to ask for: the handle starts at 0.
    data_ = f;
    is_file_ = true;
    is_read_ = false;
    size_ = 0;
    position_ = 0;
    return true;
}

// Resolves links as open_file_w does but opens nothing; a path that does not convert answers none,
// leaving its failure to the open.
qoSaveRefusal qoDesc_save_refusal(const char16_t* path) {
    char* os = nullptr;
    if (!qoPath_to_os(path, &os)) return qoSaveRefusal::none;
    char* target = nullptr;
    const rzpSaveRefusal why = rzp_save_target(os, &target);
    std::free(target);
    std::free(os);
    switch (why) {
    case rzpSaveRefusal::none:
        return qoSaveRefusal::none;
    case rzpSaveRefusal::folder:
        return qoSaveRefusal::folder;
    case rzpSaveRefusal::not_regular:
        return qoSaveRefusal::not_regular;
    case rzpSaveRefusal::no_target:
        break;
    }
    return qoSaveRefusal::no_target;
}

// An empty path can match the empty path stored by a save of a null path.
qoSaveError qoDesc_last_save_error(const char16_t* path) {
    if (!path || g_save_path != path) return {};
    return g_save_error;
}

int qoDesc_read_refusal(const char16_t* path) {
    if (!path || !*path) return ENOENT;
    char* os = nullptr;
    if (!qoPath_to_os(path, &os)) return ENAMETOOLONG;
    const int why = rzp_read_refusal(os);
    std::free(os);
    return why;
}

void qoDesc_remove_saves_on_signals() {
    rzp_remove_saves_on_signals();
}

// Measures the stream by seeking to its end and back. Every check comes before close(), so a
// refused stream leaves this handle's old contents untouched.
bool qoDesc::set_file_r(FILE* file) {
    if (!file) return false;
    int64_t end = 0;
    if (!rzp_seek(file, 0, 2) || !rzp_tell(file, &end) || !rzp_seek(file, 0, 0)) return false;
    if (end > qoDesc_max_size) return false;
    close();
    data_ = file;
    is_file_ = true;
    is_read_ = true;
    size_ = static_cast<int32_t>(end);
    position_ = 0;
    return true;
}

bool qoDesc::set_file_w(FILE* file) {
    if (!file) return false;
    int64_t at = 0;
    if (!rzp_tell(file, &at) || at > qoDesc_max_size) return false;
    close();
    data_ = file;
    is_file_ = true;
    is_read_ = false;
    size_ = static_cast<int32_t>(at);
    position_ = 0;
    return true;
}

// The block is borrowed, not copied, and must outlive the handle; an empty block is refused.
bool qoDesc::set_memory_r(const void* data, int size) {
    if (!data || size < 1) return false;
    close();
    data_ = const_cast<void*>(data);
    is_file_ = false;
    is_read_ = true;
    size_ = size;
    position_ = 0;
    return true;
}

bool qoDesc::alloc_scratch() {
    if (scratch_) return true;
    return qoMem_zero_alloc(&scratch_, k_scratch_size);
}

bool qoDesc::get_size(int* out) const {
    if (!data_ || !out) return false;
    *out = size_;
    return true;
}

bool qoDesc::get_pos(int* out) const {
    if (!data_ || !out) return false;
    if (!is_file_) {
        *out = position_;
        return true;
    }
    int64_t p = 0;
    if (!rzp_tell(static_cast<FILE*>(data_), &p) || p > qoDesc_max_size) return false;
    *out = static_cast<int>(p);
    return true;
}

FILE* qoDesc::get_file() const {
    return data_ && is_file_ ? static_cast<FILE*>(data_) : nullptr;
}

// File reads take all elements in one fread. Memory reads copy element by element and stop at the
// first that would pass size_, leaving earlier elements copied and position_ past them.
bool qoDesc::read(void* buffer, int element_size, int count) {
    if (!data_ || !is_read_ || !buffer || element_size < 0 || count < 0) return false;
    int64_t total = static_cast<int64_t>(element_size) * count;
    if (total == 0) return true;
    if (is_file_) {
        FILE* f = static_cast<FILE*>(data_);
        if (std::fread(buffer, static_cast<size_t>(element_size), static_cast<size_t>(count), f) !=
            static_cast<size_t>(count)) {
            // A short read moved the stream; put it back where the handle says it is.
            std::clearerr(f);
            rzp_seek(f, position_, 0);
            return false;
        }
        int64_t at = position_ + total;
        position_ = static_cast<int32_t>(at > qoDesc_max_size ? qoDesc_max_size : at);
        return true;
    }
    const uint8_t* src = static_cast<const uint8_t*>(data_);
    uint8_t* dst = static_cast<uint8_t*>(buffer);
    for (int i = 0; i < count; i++) {
        if (static_cast<int64_t>(position_) + element_size > size_) return false;
        std::memcpy(dst + static_cast<int64_t>(i) * element_size, src + position_,
                    static_cast<size_t>(element_size));
        position_ += element_size;
    }
    return true;
}

// A 4-byte count, then that many bytes without a terminator. The count must leave room for the
// terminator the zeroed buffer supplies: with buffer_size 8, a count of 7 is read and 8 is
// refused.
bool qoDesc::read_string_fixed(char* buffer, int buffer_size) {
    if (!buffer || buffer_size < 1) return false;
    std::memset(buffer, 0, static_cast<size_t>(buffer_size));
    int32_t n = 0;
    if (!read(&n, 4, 1)) return false;
    if (n < 0 || n >= buffer_size || n > size_ - position_) return false;
    if (n == 0) return true;
    if (read(buffer, 1, n)) return true;
    // A failed read may have copied part of the text, so the buffer is zeroed again.
    std::memset(buffer, 0, static_cast<size_t>(buffer_size));
    return false;
}

bool qoDesc::read_string_alloc(char** out) {
    if (!out) return false;
    *out = nullptr;
    int32_t n = 0;
    if (!read(&n, 4, 1)) return false;
    if (n == 0) return true;
    // A hostile count never reaches the allocator.
    if (n < 0 || n > size_ - position_) return false;
    char* p = nullptr;
    if (!qoMem_zero_alloc(&p, n + 1)) return false;
    if (!read(p, 1, n)) {
        std::free(p);
        return false;
    }
    *out = p;
    return true;
}

bool qoDesc::skip(int n) {
    if (!data_ || !is_read_ || n < 0) return false;
    if (n == 0) return true;
    if (n > size_ - position_) return false;
    if (is_file_ && !rzp_seek(static_cast<FILE*>(data_), n, 1)) return false;
    position_ += n;
    return true;
}

// Reads one byte at a time until one lacks the top bit. A fifth byte that still has it fails, with
// five bytes already consumed.
bool qoDesc::read_varint(int* out) {
    if (!out) return false;
    uint8_t bytes[5] = {};
    for (int i = 0; i < 5; i++) {
        if (!read(&bytes[i], 1, 1)) return false;
        if (!(bytes[i] & 0x80)) return qoVarint_decode(out, bytes, i + 1);
    }
    return false;
}

// A zero-sized write succeeds before any check, even on an empty or read handle.
bool qoDesc::write(const void* data, int element_size, int count) {
    if (element_size == 0 || count == 0) return true;
    if (!data_ || !is_file_ || is_read_ || !data || element_size < 0 || count < 0) return refuse_write();
    int64_t total = static_cast<int64_t>(element_size) * count;
    int64_t end = static_cast<int64_t>(position_) + total;
    if (end > qoDesc_max_size) return refuse_write();
    if (rzp_fwrite(data, static_cast<size_t>(element_size), static_cast<size_t>(count),
                   static_cast<FILE*>(data_)) != static_cast<size_t>(count)) {
        // Only a save records errno, but any write handle is marked failed so that close answers
        // false.
        if (save_temp_) note_save_error(errno);
        write_failed_ = true;
        return false;
    }
    position_ = static_cast<int32_t>(end);
    if (position_ > size_) size_ = position_;
    return true;
}

bool qoDesc::write_text(const char* text) {
    if (!text) return refuse_write();
    size_t n = std::strlen(text);
    if (n == 0) return true;
    if (n > static_cast<size_t>(qoDesc_max_size)) return refuse_write();
    return write(text, 1, static_cast<int>(n));
}

// The count goes out as 4 little-endian bytes, then the text. A null text writes a count of 0 and
// nothing else.
bool qoDesc::write_string(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    if (n > static_cast<size_t>(qoDesc_max_size)) return refuse_write();
    uint32_t count = static_cast<uint32_t>(n);
    uint8_t le[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                     static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
    if (!data_ || !is_file_ || is_read_) return false;
    if (!write(le, 1, 4)) return false;
    return write(text, 1, static_cast<int>(n));
}

bool qoDesc::write_varint(uint32_t value, int* counter) {
    uint8_t bytes[5];
    int n = 0;
    qoVarint_encode(bytes, &n, value);
    if (!data_ || !is_file_ || is_read_) return false;
    if (!write(bytes, 1, n)) return false;
    if (counter) *counter += n;
    return true;
}

// Output that vsnprintf truncated (n of 260 or more) is refused rather than written cut; empty
// output writes nothing.
bool qoDesc::write_formatted(const char* format, ...) {
    if (!format || !data_ || !is_file_ || is_read_) return refuse_write();
    if (!scratch_ && !alloc_scratch()) return refuse_write();
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(scratch_, k_scratch_size, format, ap);
    va_end(ap);
    if (n < 0 || n >= k_scratch_size) {
        scratch_[0] = 0;
        return refuse_write();
    }
    if (n == 0) return true;
    return write(scratch_, 1, n);
}

// A file handle seeks its stream with the caller's origin and offset; the 64-bit target only
// checks the range. A write handle may seek past its size, and a read handle may not.
bool qoDesc::seek(int origin, int offset) {
    if (!data_) return false;
    int64_t base;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = position_;
        break;
    case 2:
        base = size_;
        break;
    default:
        return refuse_write();
    }
    int64_t target = base + offset;
    if (is_file_) {
        // A read handle stays within its file, so the bytes left are never negative.
        if (target < 0 || target > (is_read_ ? size_ : qoDesc_max_size)) return refuse_write();
        FILE* f = static_cast<FILE*>(data_);
        if (!rzp_seek(f, offset, origin)) {
            // A failed seek may have moved a read stream, so it is put back at position_.
            if (is_read_) rzp_seek(f, position_, 0);
            return refuse_write();
        }
    } else if (target < 0 || target >= size_) {
        return false;
    }
    position_ = static_cast<int32_t>(target);
    return true;
}

// ---- varints ------------------------------------------------------------------------------

int qoVarint_get_size(uint32_t value) {
    // Byte counts of qoVarint_encode: 0x7F takes 1, 0x80 takes 2, 0x3FFF takes 2, and anything
    // above 0x0FFFFFFF takes 5.
    if (value < 0x80) return 1;
    if (value < 0x4000) return 2;
    if (value < 0x200000) return 3;
    if (value > 0x0FFFFFFF) return 5;
    return 4;
}

// Zero still takes one byte. For example, 300 (0x12C) encodes as 0xAC 0x02.
void qoVarint_encode(uint8_t bytes[5], int* length, uint32_t value) {
    std::memset(bytes, 0, 5);
    int n = 0;
    do {
        uint8_t b = value & 0x7F;
        value >>= 7;
        if (value) b |= 0x80;
        bytes[n++] = b;
    } while (value);
    if (length) *length = n;
}

// Continuation bits are not checked: each byte's low seven bits are ORed in at 7 times its index,
// so 0xAC 0x02 gives 44 | 2 << 7 = 300.
bool qoVarint_decode(int* value, const uint8_t* bytes, int length) {
    if (!value || !bytes || length < 1 || length > 5) return false;
    uint32_t v = 0;
    for (int i = 0; i < length; i++)
        v |= static_cast<uint32_t>(bytes[i] & 0x7F) << (7 * i);
    *value = static_cast<int>(v);
    return true;
}
