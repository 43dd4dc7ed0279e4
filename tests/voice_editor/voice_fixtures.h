// The voice document on a player filled by hand (no stream), snapshots of its units for
// comparisons, and voice files built from the format table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/service.h"
#include "engine/woice.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/sound/player.h"
#include "memstream.h"
#include "project_builder.h"
#include "tests/framework/temp_dir.h"
#include "voice_editor/document/woice_edit.h"

namespace rztest {

// A document whose player runs no stream: orders wait until the test fills a buffer.
struct DocBench {
    rzpNullAudioDevice device{true};
    rznaService service{RZ_MEM_CALLBACKS};
    rezonawinPlayer player;
    WoiceEdit doc;
    explicit DocBench(int sps = 44100) {
        service.init();
        player.init(&service, 16, 16, &device);
        player.set_mixer_quality(2, sps);
        doc.init(&player);
    }
    // Stereo frames of the preview mix.
    std::vector<int16_t> fill(int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 0);
        const int bytes = frames * 4;
        int written = 0;
        player.fill(out.data(), &written, &bytes);
        return out;
    }
};

// What a unit holds that a file or the sound can tell: its fields, its wave points (the used
// ones of a coordinate wave, all 31 of an overtone wave) and its 32 envelope points.
struct UnitShot {
    int32_t basic_key, volume, pan;
    uint32_t tuning_bits, voice_flags, data_flags;
    int32_t wave_type, wave_num, wave_reso;
    std::vector<std::pair<int32_t, int32_t>> wave;
    int32_t fps, head, body, tail;
    std::vector<std::pair<int32_t, int32_t>> envelope;
    bool operator==(const UnitShot&) const = default;
};

inline UnitShot shot_of(const rznaVoiceUnit& u) {
    UnitShot s{};
    s.basic_key = u.basic_key;
    s.volume = u.volume;
    s.pan = u.pan;
    s.tuning_bits = rzna_float_bits(u.tuning);
    s.voice_flags = u.voice_flags;
    s.data_flags = u.data_flags;
    s.wave_type = u.wave_type;
    s.wave_num = u.wave_num;
    s.wave_reso = u.wave_reso;
    const int used = u.wave_type == rznaWAVE_OVERTONE ? WoiceEdit::k_wave_points : u.wave_num;
    for (int i = 0; i < used && i < WoiceEdit::k_wave_points; i++)
        s.wave.push_back({u.wave_points[i].x, u.wave_points[i].y});
    s.fps = u.envelope_fps;
    s.head = u.envelope_head_num;
    s.body = u.envelope_body_num;
    s.tail = u.envelope_tail_num;
    for (int i = 0; i < WoiceEdit::k_envelope_points; i++)
        s.envelope.push_back({u.envelope_points[i].x, u.envelope_points[i].y});
    return s;
}

struct DocShot {
    std::vector<UnitShot> units;
    bool operator==(const DocShot&) const = default;
};

inline DocShot shot_of(const WoiceEdit& doc) {
    DocShot d;
    for (int i = 0; i < WoiceEdit::k_unit_num; i++)
        if (const rznaVoiceUnit* u = doc.unit(i)) d.units.push_back(shot_of(*u));
    return d;
}

inline std::ostream& operator<<(std::ostream& os, const UnitShot& s) {
    os << "{key " << s.basic_key << " vol " << s.volume << " pan " << s.pan << " tun " << s.tuning_bits
       << " vf " << s.voice_flags << " df " << s.data_flags << " type " << s.wave_type << " n " << s.wave_num
       << " reso " << s.wave_reso << " wave";
    for (auto& p : s.wave)
        os << " (" << p.first << "," << p.second << ")";
    os << " fps " << s.fps << " h/b/t " << s.head << "/" << s.body << "/" << s.tail << " env";
    for (auto& p : s.envelope)
        os << " (" << p.first << "," << p.second << ")";
    return os << "}";
}

inline std::ostream& operator<<(std::ostream& os, const DocShot& d) {
    for (const UnitShot& u : d.units)
        os << u << "\n";
    return os;
}

// The default document's unit A as the file stores it.
inline VoiceFileVoice default_unit_a_in_file() {
    VoiceFileVoice v;
    v.basic_key = 0x2D00;
    v.volume = 64;
    v.pan = 64;
    v.tuning = 1.0f;
    v.voice_flags = 3;
    v.data_flags = 3;
    v.wave_type = 0;
    v.wave_reso = 256;
    v.wave = {{0, 0}, {64, 64}, {192, -64}};
    v.envelope_fps = 1000;
    v.envelope_head = {{0, 96}};
    v.tail = {1, 0};
    return v;
}

} // namespace rztest
