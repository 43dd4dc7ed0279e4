// A memory stream offering the engine's four stream callbacks over a byte vector, with faults
// on demand: fail after N bytes read or written, fail a seek, fail a position query, cut a
// write short.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/data.h"

namespace rztest {

struct MemStream {
    std::vector<uint8_t> bytes;
    int64_t pos = 0;

    // Faults. -1 disables. A read or write that would pass the budget fails whole; with
    // short_write the bytes within the budget are stored first.
    int64_t fail_read_after = -1;  // total bytes that may still be read
    int64_t fail_write_after = -1; // total bytes that may still be written
    bool short_write = false;
    int fail_seek_at = -1; // the n-th seek (0-based) fails; -1 never
    int fail_pos_at = -1;  // the n-th position query fails
    bool fail_all_seeks = false;

    // Counters, for tests that look at how the reader walked the stream.
    int reads = 0, writes = 0, seeks = 0, pos_queries = 0;
    int64_t bytes_read = 0, bytes_written = 0;

    MemStream() = default;
    explicit MemStream(std::vector<uint8_t> b) : bytes(std::move(b)) {}

    void rewind() { pos = 0; }
    int64_t left() const { return static_cast<int64_t>(bytes.size()) - pos; }

    static bool read(void* stream, void* destination, int size, int count);
    static bool write(void* stream, const void* source, int size, int count);
    static bool seek(void* stream, int origin, int offset);
    static bool position(void* stream, int* position);
};

// The four callbacks in the order every engine constructor takes them.
#define RZ_MEM_CALLBACKS                                                                                     \
    rztest::MemStream::read, rztest::MemStream::write, rztest::MemStream::seek, rztest::MemStream::position

} // namespace rztest
