// The four settings readers over the same bytes. A block that reads holds values a stream can
// start with (and a finite tuning and build floats), writes the bytes it read back and reads
// them again to the same block; a block that is refused holds its reset values.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/base/desc.h"
#include "framework/ui/device_config.h"
#include "fuzz/support/fuzz_check.h"

namespace {

template <typename Block> bool read(Block* b, const void* data, size_t size) {
    qoDesc d;
    CHECK(d.set_memory_r(data, static_cast<int>(size)) || size == 0); // an empty block is refused
    return b->read(&d);
}

template <typename Block> std::string write(const Block& b) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    CHECK(f);
    {
        qoDesc d;
        CHECK(d.set_file_w(f));
        CHECK(b.write(&d));
        CHECK(d.close());
    }
    std::string out(buf, len);
    std::free(buf);
    return out;
}

bool same_stream(const rzConfig_Stream& a, const rzConfig_Stream& b) {
    return a.sps == b.sps && a.ch_num == b.ch_num && std::memcmp(&a.buffer_sec, &b.buffer_sec, 4) == 0;
}

bool is_reset(const rzConfig_Stream& s) {
    return s.sps == s.default_sps && s.ch_num == s.default_ch_num && s.buffer_sec == s.default_buffer_sec;
}

// A block that read writes a prefix of its input (the name's second half is never stored, the
// old MIDI layout gains a tuning) that reads again to the same block.
template <typename Block, typename Same>
void round_trip(const Block& b, Block* again, const uint8_t* data, size_t size, bool prefix, Same same) {
    const std::string bytes = write(b);
    if (prefix) CHECK(bytes.size() <= size && std::memcmp(bytes.data(), data, bytes.size()) == 0);
    CHECK(read(again, bytes.data(), bytes.size()));
    CHECK(same(b, *again));
    CHECK(write(*again) == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;

    rzConfig_Stream s(44100, 2, 0.1f);
    if (read(&s, data, size)) {
        CHECK(rzConfig_Stream::is_valid(s.sps, s.ch_num, s.buffer_sec));
        rzConfig_Stream again(22050, 1, 0.5f);
        round_trip(s, &again, data, size, true, same_stream);
    } else {
        CHECK(is_reset(s));
    }

    rzConfig_Font f;
    if (read(&f, data, size)) {
        for (int i = rzConfig_STORED_NAME_UNITS; i < rzConfig_NAME_UNITS; i++)
            CHECK(f.name[i] == 0);
        rzConfig_Font again;
        round_trip(f, &again, data, size, true, [](const rzConfig_Font& a, const rzConfig_Font& b) {
            return std::memcmp(a.name, b.name, sizeof a.name) == 0;
        });
    } else {
        for (char16_t c : f.name)
            CHECK(c == 0);
    }

    rzConfig_MIDI m;
    if (read(&m, data, size)) {
        CHECK(std::isfinite(m.key_tuning));
        for (int i = rzConfig_STORED_NAME_UNITS; i < rzConfig_NAME_UNITS; i++)
            CHECK(m.device_name[i] == 0);
        rzConfig_MIDI again;
        const bool current = size >= 137 && data[22] == 'a';
        const bool same_tuning = current && std::memcmp(data + 133, &m.key_tuning, 4) == 0;
        round_trip(m, &again, data, size, same_tuning, [](const rzConfig_MIDI& a, const rzConfig_MIDI& b) {
            return std::memcmp(a.device_name, b.device_name, sizeof a.device_name) == 0 &&
                   a.use_velocity == b.use_velocity && std::memcmp(&a.key_tuning, &b.key_tuning, 4) == 0;
        });
    } else {
        CHECK(m.device_name[0] == 0 && m.use_velocity == 1 && m.key_tuning == 1.0f);
    }

    rzConfig_Build b(48000, 1);
    if (read(&b, data, size)) {
        CHECK(rzConfig_Stream::is_valid(b.stream.sps, b.stream.ch_num, b.stream.buffer_sec));
        CHECK(std::isfinite(b.play_sec) && std::isfinite(b.fadeout_sec) && std::isfinite(b.volume));
        rzConfig_Build again(11025, 2);
        round_trip(b, &again, data, size, true, [](const rzConfig_Build& x, const rzConfig_Build& y) {
            return same_stream(x.stream, y.stream) && x.units_mute == y.units_mute && x.scope == y.scope &&
                   std::memcmp(&x.play_sec, &y.play_sec, 4) == 0 &&
                   std::memcmp(&x.fadeout_sec, &y.fadeout_sec, 4) == 0 &&
                   std::memcmp(&x.volume, &y.volume, 4) == 0;
        });
    } else {
        CHECK(is_reset(b.stream) && b.units_mute == 0 && b.scope == 0 && b.play_sec == 0 &&
              b.fadeout_sec == 0 && b.volume == 1.0f);
    }
    return 0;
}
