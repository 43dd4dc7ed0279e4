/*
 * Implements the four engine stream callbacks for MemStream: each casts the void pointer back to
 * the stream, counts the call, applies any armed fault, then moves pos over the byte vector.
 */
#include "memstream.h"

#include <cstring>

namespace rztest {

bool MemStream::read(void* stream, void* destination, int size, int count) {
    auto* s = static_cast<MemStream*>(stream);
    if (!s || size < 0 || count < 0) return false;
    s->reads++;
    int64_t n = static_cast<int64_t>(size) * count;
    // Budget 10 and a 4 × 4 read: 16 > 10, so the read fails and the budget drops to 0, making
    // every later read of one byte or more fail too.
    if (s->fail_read_after >= 0) {
        if (n > s->fail_read_after) {
            s->fail_read_after = 0;
            return false;
        }
        s->fail_read_after -= n;
    }
    if (s->pos < 0 || n > s->left()) return false;
    if (n) std::memcpy(destination, s->bytes.data() + s->pos, static_cast<size_t>(n));
    s->pos += n;
    s->bytes_read += n;
    return true;
}

bool MemStream::write(void* stream, const void* source, int size, int count) {
    auto* s = static_cast<MemStream*>(stream);
    if (!s || size < 0 || count < 0 || s->pos < 0) return false;
    s->writes++;
    int64_t n = static_cast<int64_t>(size) * count;
    int64_t allowed = n;
    bool fail = false;
    if (s->fail_write_after >= 0 && n > s->fail_write_after) {
        // With short_write and budget 10, a 16-byte write stores 10 bytes, advances pos by 10 and
        // still answers false.
        allowed = s->short_write ? s->fail_write_after : 0;
        s->fail_write_after = 0;
        fail = true;
    } else if (s->fail_write_after >= 0) {
        s->fail_write_after -= n;
    }
    if (allowed > 0) {
        // After a seek past the end, resize fills the gap with zeros before the copy.
        if (s->pos + allowed > static_cast<int64_t>(s->bytes.size()))
            s->bytes.resize(static_cast<size_t>(s->pos + allowed));
        std::memcpy(s->bytes.data() + s->pos, source, static_cast<size_t>(allowed));
        s->pos += allowed;
        s->bytes_written += allowed;
    }
    return !fail;
}

bool MemStream::seek(void* stream, int origin, int offset) {
    auto* s = static_cast<MemStream*>(stream);
    if (!s) return false;
    // Counts the attempt before the fault check, so fail_seek_at counts failed seeks too.
    int n = s->seeks++;
    if (s->fail_all_seeks || n == s->fail_seek_at) return false;
    int64_t base;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = s->pos;
        break;
    case 2:
        base = static_cast<int64_t>(s->bytes.size());
        break;
    default:
        return false;
    }
    int64_t to = base + offset;
    // Like a file: before the start fails, past the end is allowed (a later write fills zeros).
    if (to < 0) return false;
    s->pos = to;
    return true;
}

bool MemStream::position(void* stream, int* position) {
    auto* s = static_cast<MemStream*>(stream);
    if (!s || !position) return false;
    int n = s->pos_queries++;
    if (n == s->fail_pos_at) return false;
    // The callback's position is an int, so a larger pos fails rather than being truncated.
    if (s->pos > INT32_MAX) return false;
    *position = static_cast<int>(s->pos);
    return true;
}

} // namespace rztest
