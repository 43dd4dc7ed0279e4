// The WAV build run in the composer: the options dialog and the path answered by script, the
// progress dialog run in a modal loop of its own until the worker's end closes it, and the
// songs and WAV files the tests build and read.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "composer/app.h"
#include "composer/ui/player_panel.h"
#include "composer_run.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/ui/win_messages.h"
#include "memstream.h"
#include "scripted_dialogs.h"
#include "song_generator.h"

namespace rztest {

// What a scripted options dialog is given before OK.
struct BuildChoice {
    int channels = 2;
    int sps = 44100;
    int scope = 0;
    std::u16string play = u"0";
    std::u16string fade = u"0";
    std::u16string volume = u"1";
    bool units_mute = false;
};

inline int rate_index(int sps) {
    return sps == 11025 ? 0 : sps == 22050 ? 1 : sps == 48000 ? 3 : 2;
}

inline ScriptedPresenter::DialogAct choose(const BuildChoice& o) {
    return [o](rzpWindow* d) {
        rzp_dlg_user_select(d, 1155, o.channels == 1 ? 0 : 1);
        rzp_dlg_user_select(d, 1157, rate_index(o.sps));
        rzp_dlg_user_select(d, 1161, o.scope);
        rzp_window_set_text(rzp_dlg_item(d, 1169), o.play.c_str());
        rzp_window_set_text(rzp_dlg_item(d, 1174), o.fade.c_str());
        rzp_window_set_text(rzp_dlg_item(d, 1130), o.volume.c_str());
        rzp_control_set_check(rzp_dlg_item(d, 1158), o.units_mute);
        rzp_dlg_user_click(d, IDOK);
    };
}

// Every dialog as the scripted presenter runs it, but the progress dialog: its act plays the
// user over it, then it runs modally until the worker's end closes it, as the program runs it.
inline intptr_t build_driver(void* owner, const char* name, qoDialogProc proc, intptr_t param,
                             const ScriptedPresenter::DialogAct& act) {
    if (std::string(name) != "DLG_BUILDPROGRESS") return run_dialog_script(owner, name, proc, param, act);
    rzpWindow* d = rzp_dialog_build(name, static_cast<rzpWindow*>(owner), proc, param);
    if (!d) return -1;
    if (act) act(d);
    return rzp_dialog_run_modal(d);
}

// One build scripted: the options, the path (nullopt: the file dialog cancelled), and what
// happens over the progress dialog.
inline void script_build(ScriptedPresenter& p, const BuildChoice& o,
                         const std::optional<std::u16string>& path,
                         ScriptedPresenter::DialogAct progress = {}) {
    p.driver = build_driver;
    p.dialog_acts.push_back({"DLG_BUILDOPTION", choose(o)});
    p.file_answers.push_back(path);
    if (path) p.dialog_acts.push_back({"DLG_BUILDPROGRESS", std::move(progress)});
}

// The fields of a 44-byte WAV header and the samples after it.
struct WavFile {
    std::vector<uint8_t> bytes;
    uint32_t u32(size_t at) const {
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
               static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    }
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
    std::string tag(size_t at) const { return std::string(bytes.begin() + at, bytes.begin() + at + 4); }
    std::vector<int16_t> samples() const {
        std::vector<int16_t> out;
        for (size_t i = 44; i + 1 < bytes.size(); i += 2)
            out.push_back(static_cast<int16_t>(u16(i)));
        return out;
    }
};

// The header as the writer's table has it, for a whole file of frames.
inline void expect_header(const WavFile& w, int channels, int sps, int64_t frames) {
    const uint32_t data = static_cast<uint32_t>(frames * channels * 2);
    ASSERT_EQ(w.bytes.size(), 44u + data);
    EXPECT_EQ(w.tag(0), "RIFF");
    EXPECT_EQ(w.u32(4), 36u + data);
    EXPECT_EQ(w.tag(8), "WAVE");
    EXPECT_EQ(w.tag(12), "fmt ");
    EXPECT_EQ(w.u32(16), 16u);
    EXPECT_EQ(w.u16(20), 1u);
    EXPECT_EQ(w.u16(22), static_cast<uint16_t>(channels));
    EXPECT_EQ(w.u32(24), static_cast<uint32_t>(sps));
    EXPECT_EQ(w.u32(28), static_cast<uint32_t>(sps * channels * 2));
    EXPECT_EQ(w.u16(32), static_cast<uint16_t>(channels * 2));
    EXPECT_EQ(w.u16(34), 16u);
    EXPECT_EQ(w.tag(36), "data");
    EXPECT_EQ(w.u32(40), data);
}

// A song of measures of beats at a tempo: one unit sounding a looped ramp on every beat, its
// key stepping so that no two beats sound alike.
struct BeatSong {
    int measures = 4, beats = 4;
    float tempo = 120.0f;
    int repeat = 0, last = 0;
    int units = 1;
};

inline std::vector<uint8_t> beat_song(const BeatSong& b) {
    rznaService s(RZ_MEM_CALLBACKS);
    EXPECT_EQ(s.init_for_edit(100000), rznaOK);
    s.master->set_beat(b.beats, b.tempo, 480);
    s.master->set_meas_num(b.measures);
    s.master->set_repeat_meas(b.repeat);
    s.master->set_last_meas(b.last);
    PcmVoice v;
    v.left = ramp_frames(300, -12000, 12000);
    v.flags = rznaVOICE_FLAG_LOOP | rznaVOICE_FLAG_SMOOTH;
    EXPECT_TRUE(add_pcm_woice(s, {v}));
    for (int u = 0; u < b.units; u++) {
        EXPECT_TRUE(s.unit_add());
        for (int beat = 0; beat < b.measures * b.beats; beat++) {
            s.evelist->add_event(beat * 480, u, rznaEVENTKIND_KEY,
                                 0x6000 + ((beat + u) % 5) * 0x200 - u * 0x300);
            s.evelist->add_event(beat * 480, u, rznaEVENTKIND_ON, 360);
        }
    }
    MemStream out;
    EXPECT_EQ(s.write_project(&out, false, 1), rznaOK);
    return out.bytes;
}

// The text of the last message box, narrowed.
inline std::string last_box(const ScriptedPresenter& p) {
    return p.shown.empty() ? std::string("<none>") : narrow(p.shown.back().text);
}

// File > Output [*.wav], as the user chooses it.
inline void build_menu() {
    ASSERT_TRUE(rzp_menu_choose(g_composer.menu, 40033));
}

} // namespace rztest
