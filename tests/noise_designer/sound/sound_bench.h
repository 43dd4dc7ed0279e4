// The current sound on a player of its own, with the noise builder the program makes: no window,
// no stream unless a test starts one. WAV files are written from PCM made here.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../framework/temp_dir.h"
#include "engine/pulse_noise.h"
#include "engine/pulse_noise_builder.h"
#include "engine/pulse_pcm.h"
#include "engine/service.h"
#include "framework/base/desc.h"
#include "framework/base/tool_io.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/sound/player.h"
#include "noise_designer/app.h"
#include "noise_designer/sound.h"
#include "path_text.h"

namespace rztest {

// A WAV of the format holding a ramp that differs per seed.
inline void write_wav(const std::filesystem::path& path, int channels, int sps, int bits, int frames,
                      int seed = 0) {
    rznaPulse_PCM pcm(io_read, io_write, io_seek, io_pos);
    ASSERT_EQ(pcm.create(channels, sps, bits, frames), 0);
    uint8_t* b = pcm.get_buffer_writable();
    for (int i = 0; i < pcm.get_buffer_size(); ++i)
        b[i] = static_cast<uint8_t>(i * 7 + seed * 31);
    qoDesc d;
    ASSERT_TRUE(d.open_file_w(u16(path).c_str()));
    ASSERT_TRUE(pcm.write_wav(d.get_file(), nullptr));
    ASSERT_TRUE(d.close());
}

// The noise designer's default layer 0: a sine at 440 Hz, half volume, fading over a second.
inline void default_design(rznaPulse_Noise* design, int samples) {
    ASSERT_TRUE(design->allocate(4, 3));
    design->set_sample_num(samples);
    for (int i = 0; i < 4; ++i) {
        rznaNoiseUnit* u = design->get_unit(i);
        u->enabled = i == 0;
        u->envelope_points[0] = {0, 100};
        u->envelope_points[1] = {1000, 0};
        u->main = {rznaNOISE_SINE, 440.0f, 50.0f, 0.0f, 0};
        u->freq = {rznaNOISE_NONE, 1.0f, 0.0f, 0.0f, 0};
        u->volume = {rznaNOISE_NONE, 1.0f, 100.0f, 0.0f, 0};
    }
}

inline std::vector<uint8_t> pcm_bytes(const rznaPulse_PCM* pcm) {
    if (!pcm || !pcm->get_buffer()) return {};
    return std::vector<uint8_t>(pcm->get_buffer(), pcm->get_buffer() + pcm->get_buffer_size());
}

struct SoundBench {
    TempDir dir;
    rzpNullAudioDevice device;
    rznaService service{io_read, io_write, io_seek, io_pos};
    rznaPulse_NoiseBuilder builder{io_read, io_write, io_seek, io_pos};
    rezonawinPlayer player;

    explicit SoundBench(bool real_time = false) : device(!real_time) {
        EXPECT_EQ(service.init(), 0);
        EXPECT_TRUE(builder.init());
        EXPECT_TRUE(player.init(&service, 16, 16, &device));
        g_noise = NoiseApp{};
        g_noise.player = &player;
        g_noise.builder = &builder;
        EXPECT_TRUE(Sound_Create());
    }
    ~SoundBench() {
        player.stop_and_wait(0.1f, 30, 3.0f);
        Sound_Release();
        g_noise = NoiseApp{};
    }

    std::filesystem::path operator/(const std::string& name) const { return dir.path / name; }

    // Mixes frames as the stream thread would (no stream may run).
    void fill(int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        const int bytes = frames * 4;
        int written = 0;
        player.fill(out.data(), &written, &bytes);
    }
    bool load(const std::filesystem::path& path) { return Sound_LoadWav(u16(path).c_str()); }
};

} // namespace rztest
