// The composer's edit modules over a song of their own, without the program around them: the
// service with the composer's fixed pool, the player on a stepped null device, the undo history,
// the clipboard and a scripted presenter. The program-wide objects are the ones the modules
// read (g_composer); they are taken down again after each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/edit.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/tab.h"
#include "composer/undo.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/pulse_frequency.h"
#include "engine/render_preparation.h"
#include "engine/service.h"
#include "engine/unit.h"
#include "engine/woice.h"
#include "framework/base/message_presenter.h"
#include "framework/base/tool_io.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/sound/player.h"
#include "framework/ui/window_helpers.h"
#include "scripted_presenter.h"
#include "tests/framework/audio_tap.h"
#include "tests/framework/temp_dir.h"

namespace rztest {

using Ev = std::tuple<int, int, int, int>; // clock, unit, kind, value

inline std::vector<Ev> events_of(const rznaEvelist* list) {
    std::vector<Ev> out;
    for (const rznaEvent* e = list ? list->get_first() : nullptr; e; e = e->next)
        out.emplace_back(e->clock, e->unit, e->kind, e->value);
    return out;
}

inline std::vector<Ev> unit_events(const rznaEvelist* list, int unit) {
    std::vector<Ev> out;
    for (const Ev& e : events_of(list))
        if (std::get<1>(e) == unit) out.push_back(e);
    return out;
}

// Events of a unit, sorted (the fixed order inside one clock is the list's own business).
inline std::vector<Ev> sorted_unit(const rznaEvelist* list, int unit) {
    std::vector<Ev> out = unit_events(list, unit);
    std::sort(out.begin(), out.end());
    return out;
}

class SongFixture : public ::testing::Test {
  protected:
    rzpNullAudioDevice device{true};
    ScriptedPresenter presenter;
    TempDir dir;

    void SetUp() override {
        g_composer = ComposerApp{};
        service_ = new rznaService(io_read, io_write, io_seek, io_pos);
        ASSERT_EQ(service_->init_for_edit(500000), 0);
        ASSERT_TRUE(service_->clear());
        ASSERT_TRUE(service_->set_quality(2, 44100));
        g_composer.service = service_;
        frequency_ = new rznaPulse_Frequency(io_read, io_write, io_seek, io_pos);
        ASSERT_TRUE(frequency_->init());
        g_composer.frequency = frequency_;
        g_composer.title_mark = &mark_;
        player_ = new rezonawinPlayer();
        ASSERT_TRUE(player_->init(service_, 32, 32, &device));
        g_composer.player = player_;
        ASSERT_TRUE(Undo_Init(rznaService::k_unit_max));
        ASSERT_TRUE(Clipboard_Init(500000));
        if_Tab_SetMode(2);
        qoMessage_set_presenter(&presenter);
    }

    void TearDown() override {
        qoMessage_set_presenter(nullptr);
        Clipboard_Release();
        Undo_Release();
        // The stepped device ends a buffer only when stepped: the stream stops as it is stepped.
        if (player_ && player_->is_streaming()) {
            player_->stop_stream();
            EXPECT_TRUE(rztest::step_until(device, 2205, [&] { return !player_->is_streaming(); }));
            EXPECT_TRUE(player_->stop_and_wait(0.01f, 10, 1.0f));
        }
        delete player_;
        delete frequency_;
        delete service_;
        g_composer = ComposerApp{};
        if_Tab_SetMode(2);
    }

    rznaService* song() { return service_; }
    rznaEvelist* list() { return service_->evelist; }

    void add_units(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(service_->unit_add());
        Unit_Select(0, true);
        service_->unit_set_operated_all(false);
        Unit_Select(0, true);
    }

    void put(const std::vector<Ev>& events) {
        for (const Ev& e : events)
            ASSERT_TRUE(list()->add_event(std::get<0>(e), std::get<1>(e), std::get<2>(e), std::get<3>(e)));
    }

    // The project file the song saves as.
    std::string saved() {
        FILE* f = std::tmpfile();
        EXPECT_NE(f, nullptr);
        if (!f) return {};
        EXPECT_EQ(service_->write_project(f, false, 1), 0);
        std::fflush(f);
        std::string out;
        std::rewind(f);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            out.append(buf, n);
        std::fclose(f);
        return out;
    }

    // A song that plays (the stream runs on the stepped device).
    void start_playing() {
        ASSERT_TRUE(player_->start_stream(2, 44100, 0.05f));
        rznaRenderPreparation prep{};
        prep.master_volume = 1.0f;
        ASSERT_TRUE(player_->play(&prep));
        ASSERT_TRUE(player_->is_playing());
    }

    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::u16string path(const std::string& name) const { return (dir / name).u16string(); }

    // Voices from short WAV files named as given (their levels tell them apart).
    void add_wav_woices(const std::vector<std::string>& names);
    std::string woice_name(int index) {
        const rznaWoice* w = service_->woice_get(index);
        return w ? std::string(w->get_name(nullptr)) : std::string("<none>");
    }
    // DLG_YESNO answers Yes (1) or No (0) through the presenter.
    void answer_yes_no(bool yes) {
        presenter.driver = [yes](void*, const char*, qoDialogProc, intptr_t,
                                 const ScriptedPresenter::DialogAct&) {
            return static_cast<intptr_t>(yes ? 1 : 0);
        };
        presenter.dialog_acts.push_back({"DLG_YESNO", {}});
    }

    qoTitleMark mark_;
    rznaService* service_ = nullptr;
    rznaPulse_Frequency* frequency_ = nullptr;
    rezonawinPlayer* player_ = nullptr;
};

} // namespace rztest

#include "composer/voices.h"
#include "song_generator.h"

inline void rztest::SongFixture::add_wav_woices(const std::vector<std::string>& names) {
    int16_t level = 1000;
    for (const std::string& name : names) {
        write(name + ".wav", wav_file(constant_frames(2000, level), 1, 44100));
        level = static_cast<int16_t>(level + 1000);
        ASSERT_TRUE(Woice_AddFile(nullptr, path(name + ".wav").c_str())) << name;
    }
}
