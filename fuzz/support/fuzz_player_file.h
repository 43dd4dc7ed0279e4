// For the harnesses that hand their input to the PCM play sampler as a file: one temporary file
// per process, removed at exit, and the sampler's output gathered in blocks of a given size.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/media/play_pcm.h"
#include "fuzz/support/fuzz_check.h"

namespace rzfuzz {

struct TempFile {
    std::string path;      // empty when no file could be made
    std::u16string path16; // the same path for the sampler
};

inline TempFile& temp_file() {
    static TempFile t;
    return t;
}

// Makes the file from a template such as "/tmp/rz_fuzz_wav_XXXXXX"; called once at start-up.
inline void make_temp_file(const char* name_template) {
    std::string tmpl = name_template;
    const int fd = mkstemp(tmpl.data());
    if (fd < 0) return;
    close(fd);
    TempFile& t = temp_file();
    t.path = tmpl;
    for (unsigned char c : t.path)
        t.path16.push_back(c);
    std::atexit([] { unlink(temp_file().path.c_str()); });
}

// frames of output asked for in blocks of at most block frames; a block the sampler does not
// fill (it answers 0 once its sound has ended) becomes silence. Otherwise it fills the block.
inline std::vector<int16_t> render_blocks(qoPlayPCM& p, int frames, int block, int out_channels) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * out_channels, 0x5A5A);
    for (int done = 0; done < frames;) {
        const int k = block < frames - done ? block : frames - done;
        int16_t* at = out.data() + static_cast<size_t>(done) * out_channels;
        const int got = p.render(at, k);
        CHECK(got == k || got == 0);
        if (got == 0) std::memset(at, 0, static_cast<size_t>(k) * out_channels * 2);
        done += k;
    }
    return out;
}

} // namespace rzfuzz
