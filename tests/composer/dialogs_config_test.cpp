// The configuration dialog and its command in the running composer on the test's null device
// and a fake MIDI back end: what the dialog shows and takes (buffer limits, defaults, the font
// list and sample, the MIDI ports or the stored name alone, the velocity box), the stream
// started again at the new quality with the MIDI settings applied, a stream that will not
// start at it getting the previous settings back, a save that fails leaving everything, and the
// names' font: kept by an OK that changes nothing, taken after OK and again at the next start.
#include <QCoreApplication>
#include <QFont>
#include <QWidget>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "composer/current.h"
#include "composer/preview.h"
#include "composer/ui/name_glyphs.h"
#include "composer/ui/projector.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/woice_list.h"
#include "composer/voices.h"
#include "dialog_fixture.h"
#include "engine/text.h"
#include "engine/unit.h"
#include "engine/woice.h"
#include "framework/platform/midi/midi_fake.h"
#include "framework/platform/os/files.h"
#include "framework/platform/qt/draw_image.h"
#include "framework/platform/qt/kit_fonts.h"
#include "framework/platform/qt/qt_widget.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "framework/ui/glyph.h"
#include "framework/ui/midi_in.h"
#include "qt_pump.h"
#include "queued_orders.h"
#include "song_generator.h"

namespace {

namespace fs = std::filesystem;
using rztest::ComposerRun;
using rztest::pump_until;
using rztest::text_of;
using rztest::type_into;

constexpr int kChannels = 1155, kRate = 1157, kBuffer = 1114, kFont = 1121, kSample = 1126, kMidi = 1108;
constexpr int kVelocity = 1047, kTuning = 1035, kDefault = 1134;

// Zeroes the whole block of rzConfig_NAME_UNITS units first, so a shorter name leaves no tail of
// an earlier, longer one. The name is then copied without its terminator, which the zeroing
// supplies, so the name must be shorter than the block.
void set_name(char16_t* block, const char16_t* name) {
    std::memset(block, 0, sizeof(char16_t) * rzConfig_NAME_UNITS);
    std::memcpy(block, name, sizeof(char16_t) * std::char_traits<char16_t>::length(name));
}

// The defaulted == compares channels, rate and buffer seconds member by member, the float exactly,
// so one EXPECT_EQ checks a whole quality.
struct Quality {
    int channels = 0, sps = 0;
    float seconds = 0;
    bool operator==(const Quality&) const = default;
};
// Reads the running player through get_quality's out-parameters; g_composer.player exists only
// during a run, so this is called inside a run body.
Quality quality() {
    Quality q;
    g_composer.player->get_quality(&q.channels, &q.sps, &q.seconds);
    return q;
}

// A composer run with the scripted dialogs and a fake MIDI back end of the given ports.
struct ConfigRun : ComposerRun {
    // The ports the composer sees come from this fake; the destructor unhooks it before it is
    // destroyed.
    rzpMidiFake midi;
    explicit ConfigRun(std::initializer_list<const char*> ports = {}) {
        for (const char* p : ports)
            midi.add_port(p);
        // Installed before run(), so the composer opens its MIDI input through the fake from the
        // start.
        composer_set_midi_backend(&midi);
        // The dialogs are played by the acts queued with act() rather than by the presenter's
        // default answers.
        presenter.driver = rztest::run_dialog_script;
    }
    // A later run must not reach this fake once it has been destroyed.
    ~ConfigRun() { composer_set_midi_backend(nullptr); }
    // Each act plays the next dialog of that template name; acts are taken in the order they were
    // pushed.
    void act(const char* name, rztest::ScriptedPresenter::DialogAct a) {
        presenter.dialog_acts.push_back({name, std::move(a)});
    }
    // The body runs in the loop; the composer is closed after it.
    template <typename Body> int run_body(Body body) {
        // The body is copied into the closure. ASSERT failures inside the body return only from
        // it, so the close below still runs.
        in_loop = [this, body] {
            body();
            // Drops answers the body left unused and answers No to any question the close raises,
            // so the close neither waits nor takes a stale answer.
            presenter.answers.clear();
            presenter.answer = qoID_NO;
            ComposerRun::close();
        };
        // run() gives the run's exit code; every test here expects 0.
        return run();
    }
    // The stored stream settings, read as raw bytes so a test can tell whether a save happened.
    fs::path stream_file() const { return base.temp() / "rezona-config" / "strm_operate.conf"; }
};

// Loads every stored setting from the composer's temp folder, applies the change and saves it
// again. The constructor's 44100, 2 and 0.1 are the same quality an untouched run reports. A
// failed ASSERT returns from this helper only, not from the calling body.
void store(const std::function<void(rzDeviceConfig&)>& change) {
    rzDeviceConfig config(g_composer.temp, 44100, 2, 0.1f);
    config.load_all();
    change(config);
    ASSERT_TRUE(config.save_all());
}

// Shows what a Dialog_Config that failed its stream start has still written.
float stored_key_tuning() {
    rzDeviceConfig config(g_composer.temp, 44100, 2, 0.1f);
    config.load_all();
    return config.midi.key_tuning;
}

// The stored values differ from every default, so the first look must show the stored ones. Cancel
// after Default must leave the file as it was, because Default changes only the controls.
TEST(ConfigDialog, ShowsTheStoredSettingsAndDefaultPutsTheDefaultsBack) {
    ConfigRun c({"Keyboard 24:0", "Synth:Synth MIDI 1 28:0"});
    std::vector<std::u16string> shown, defaults;
    std::vector<int> selections, default_selections;
    std::string sample_family;
    int sample_pixels = 0;
    bool sample_fixed = false;
    std::string stored_before, stored_after;
    EXPECT_EQ(c.run_body([&] {
        store([](rzDeviceConfig& s) {
            s.stream.ch_num = 1;
            s.stream.sps = 22050;
            s.stream.buffer_sec = 0.25f;
            set_name(s.font.name, u"IPAGothic");
            set_name(s.midi.device_name, u"Synth:Synth MIDI 1");
            s.midi.use_velocity = 0;
            s.midi.key_tuning = 1.5f;
        });
        // A snapshot taken before the dialog, compared after the Cancel.
        stored_before = rztest::read_file(c.stream_file());
        // Records texts of the buffer, tuning, font and MIDI controls, then the channel and rate
        // selections, then the velocity check as 0 or 1; the expected vectors below follow this
        // order.
        auto look = [](rzpWindow* d, std::vector<std::u16string>* texts, std::vector<int>* sels) {
            for (int id : {kBuffer, kTuning, kFont, kMidi})
                texts->push_back(text_of(d, id));
            for (int id : {kChannels, kRate})
                sels->push_back(rzp_combo_selection(rzp_dlg_item(d, id)));
            sels->push_back(rzp_control_get_check(rzp_dlg_item(d, kVelocity)) ? 1 : 0);
        };
        c.act("DLG_CONFIG", [&](rzpWindow* d) {
            look(d, &shown, &selections);
            // The sample control's QFont, read before Default changes anything.
            const QFont f = rzpq_widget(rzp_dlg_item(d, kSample))->font();
            sample_family = f.family().toStdString();
            sample_pixels = f.pixelSize();
            sample_fixed = f.fixedPitch();
            // Default resets the controls, and the second look records what it put there.
            rzp_dlg_user_click(d, kDefault);
            look(d, &defaults, &default_selections);
            // Button 2 cancels the dialog.
            rzp_dlg_user_click(d, 2);
        });
        // Opened through the menu command, as the user would open it; the act runs while the
        // command waits.
        rzp_menu_choose(g_composer.menu, 40036);
        stored_after = rztest::read_file(c.stream_file());
    }),
              0);
    // The buffer is shown with two decimals (0.25) and the tuning with four (1.5 gives "1.5000").
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"0.25", u"1.5000", u"IPAGothic", u"Synth:Synth MIDI 1"}));
    // Index 0 of the channel combo is 1 channel and index 1 of the rate combo is 22050; the
    // velocity box is unchecked, from use_velocity 0.
    EXPECT_EQ(selections, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(sample_family, "IPAGothic");
    EXPECT_EQ(sample_pixels, 12);
    EXPECT_TRUE(sample_fixed);
    // Default shows "-" (no face) and the first port, "Keyboard", whose port numbers "24:0" are
    // not shown.
    EXPECT_EQ(defaults, (std::vector<std::u16string>{u"0.10", u"1.0000", u"-", u"Keyboard"}));
    // Defaults: 2 channels at index 1, 44100 at rate index 2, velocity checked.
    EXPECT_EQ(default_selections, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(stored_after, stored_before) << "Cancel saves nothing";
}

struct BufferCase {
    const char16_t* typed;
    bool taken;
};

// The limits are 0.01 and 1.00 seconds inclusive: "1.001" and "0.009" are refused, while "0.5x" is
// taken as 0.5, the trailing text ignored. Each refusal shows one box and keeps the dialog open,
// and the act then cancels it.
TEST(ConfigDialog, TheBufferMustLieWithinTheStatedLimits) {
    ConfigRun c;
    const BufferCase cases[] = {{u"1.5", false}, {u"1.00", true},  {u"0.01", true}, {u"0.009", false},
                                {u"abc", false}, {u"", false},     {u"nan", false}, {u"-0.5", false},
                                {u"0.5x", true}, {u"1.001", false}};
    std::vector<bool> open;
    std::vector<float> taken;
    EXPECT_EQ(c.run_body([&] {
        // The refusal's box is answered OK, which returns to the still open dialog.
        c.presenter.answer = qoID_OK;
        // One config is used for every case, so a refused case leaves the value of the last one
        // taken.
        rzDeviceConfig config(g_composer.temp, 44100, 2, 0.1f);
        for (const BufferCase& b : cases) {
            c.act("DLG_CONFIG", [&](rzpWindow* d) {
                type_into(d, kBuffer, b.typed);
                rzp_dlg_user_click(d, 1);
                // After OK the dialog has ended only if the typed buffer was taken.
                open.push_back(!rzp_dlg_is_ended(d, nullptr));
                if (open.back()) rzp_dlg_user_click(d, 2);
            });
            // Opened directly with the config as its parameter, so the command's stream restart
            // and save do not run; dlg_Config writes the taken values into config.
            qoDialog_box(g_composer.window, "DLG_CONFIG", dlg_Config, reinterpret_cast<intptr_t>(&config));
            taken.push_back(config.stream.buffer_sec);
        }
    }),
              0);
    ASSERT_EQ(open.size(), std::size(cases));
    // Every refused case shows exactly one box, so the count of boxes must equal the number
    // refused.
    size_t refused = 0;
    for (size_t i = 0; i < open.size(); ++i) {
        SCOPED_TRACE(rztest::narrow(cases[i].typed));
        EXPECT_EQ(open[i], !cases[i].taken);
        if (!cases[i].taken) ++refused;
    }
    EXPECT_EQ(taken[1], 1.0f);
    EXPECT_EQ(taken[2], 0.01f);
    EXPECT_EQ(taken[8], 0.5f);
    ASSERT_EQ(c.presenter.shown.size(), refused);
    // The first box comes from "1.5", the first refused case.
    EXPECT_EQ(c.presenter.shown[0].text, u"Sound Buffer :\r\nmin 0.01sec / max 1.00sec");
    EXPECT_EQ(c.presenter.shown[0].caption, u"error");
    EXPECT_EQ(c.presenter.shown[0].style, static_cast<unsigned>(qoMB_OK));
}

// Empty and null names are not listed, nor is a name starting with '@'; an '@' elsewhere, as in
// "A@b", is listed.
TEST(ConfigDialog, FontFamiliesAreNamedAndNotVertical) {
    const struct {
        const char16_t* family;
        bool listed;
    } rows[] = {{u"IPAGothic", true}, {u"", false}, {u"@MS Gothic", false}, {u"A@b", true}, {nullptr, false}};
    for (const auto& r : rows)
        EXPECT_EQ(Config_FontListed(r.family), r.listed) << (r.family ? rztest::narrow(r.family) : "null");
}

// "-" is no face at all; a family is stored by its name and shown in the sample at once.
TEST(ConfigDialog, TheFontListStartsWithNoFaceAndTheSampleFollowsTheChoice) {
    // A stored face the list lacks selects "-". Choosing "-" then stores an empty name.
    ConfigRun c;
    std::vector<std::u16string> fonts;
    std::string sample_family;
    std::u16string stored_dash, stored_family;
    EXPECT_EQ(c.run_body([&] {
        rzDeviceConfig config(g_composer.temp, 44100, 2, 0.1f);
        // The face is set only in this in-memory config; nothing is stored.
        set_name(config.font.name, u"No Such Family");
        c.act("DLG_CONFIG", [&](rzpWindow* d) {
            fonts = rztest::combo_items(d, kFont);
            // The index of "IPAGothic" in the list, used to select it below.
            const int ipa = rzp_combo_find(rzp_dlg_item(d, kFont), u"IPAGothic");
            EXPECT_EQ(rzp_combo_selection(rzp_dlg_item(d, kFont)), 0) << "a stored face not found shows -";
            rzp_dlg_user_select(d, kFont, ipa);
            // The sample is read before OK, so the test shows that it follows the selection at
            // once.
            sample_family = rzpq_widget(rzp_dlg_item(d, kSample))->font().family().toStdString();
            rzp_dlg_user_click(d, 1);
        });
        qoDialog_box(g_composer.window, "DLG_CONFIG", dlg_Config, reinterpret_cast<intptr_t>(&config));
        stored_family = config.font.name;
        c.act("DLG_CONFIG", [&](rzpWindow* d) {
            rzp_dlg_user_select(d, kFont, 0);
            rzp_dlg_user_click(d, 1);
        });
        qoDialog_box(g_composer.window, "DLG_CONFIG", dlg_Config, reinterpret_cast<intptr_t>(&config));
        stored_dash = config.font.name;
        // After "IPAGothic" was stored, unit 1 ('P') must be zero too: choosing "-" clears the
        // whole block, not only its first unit.
        EXPECT_EQ(config.font.name[1], 0);
    }),
              0);
    // Every entry after "-" must be a named, non-vertical family.
    ASSERT_GE(fonts.size(), 2u);
    EXPECT_EQ(fonts[0], u"-");
    for (size_t i = 1; i < fonts.size(); ++i) {
        EXPECT_FALSE(fonts[i].empty());
        EXPECT_NE(fonts[i][0], u'@');
    }
    EXPECT_EQ(sample_family, "IPAGothic");
    EXPECT_EQ(stored_family, u"IPAGothic");
    EXPECT_EQ(stored_dash, u"");
}

// Ports the fake offers, the stored name, then the expected list, selection, enabled state and the
// name OK leaves in the config.
struct MidiCase {
    const char* what;
    std::vector<const char*> ports;
    const char16_t* stored;
    std::vector<std::u16string> items;
    int selected;
    bool enabled;
    const char16_t* kept;
};

// With no port the list holds only the stored name, disabled, and OK keeps it; with nothing stored
// the list is empty with selection -1. A stored name that is not a port selects the first port,
// and OK stores that one. Names are matched case by case.
TEST(ConfigDialog, TheMidiListHoldsThePortsOrOnlyTheStoredName) {
    const MidiCase cases[] = {
        {"no port", {}, u"Synth", {u"Synth"}, 0, false, u"Synth"},
        {"no port, none stored", {}, u"", {}, -1, false, u""},
        {"two ports, the stored one",
         {"Keyboard 24:0", "Synth:Synth MIDI 1 28:0"},
         u"Synth:Synth MIDI 1",
         {u"Keyboard", u"Synth:Synth MIDI 1"},
         1,
         true,
         u"Synth:Synth MIDI 1"},
        {"two ports, stored one gone",
         {"Keyboard 24:0", "Synth:Synth MIDI 1 28:0"},
         u"Gone",
         {u"Keyboard", u"Synth:Synth MIDI 1"},
         0,
         true,
         u"Keyboard"},
        {"case counts",
         {"Keyboard 24:0", "keyboard 28:0"},
         u"keyboard",
         {u"Keyboard", u"keyboard"},
         1,
         true,
         u"keyboard"},
    };
    for (const MidiCase& m : cases) {
        SCOPED_TRACE(m.what);
        // Each case gets a fresh run, because the ports must be added before the composer opens
        // the MIDI input.
        ConfigRun c;
        for (const char* p : m.ports)
            c.midi.add_port(p);
        std::vector<std::u16string> items;
        // -2 tells "the act never ran" apart from -1, no selection.
        int selected = -2;
        bool enabled = false;
        std::u16string kept;
        EXPECT_EQ(c.run_body([&] {
            rzDeviceConfig config(g_composer.temp, 44100, 2, 0.1f);
            set_name(config.midi.device_name, m.stored);
            c.act("DLG_CONFIG", [&](rzpWindow* d) {
                items = rztest::combo_items(d, kMidi);
                selected = rzp_combo_selection(rzp_dlg_item(d, kMidi));
                enabled = rzp_window_is_enabled(rzp_dlg_item(d, kMidi));
                rzp_dlg_user_click(d, 1);
            });
            qoDialog_box(g_composer.window, "DLG_CONFIG", dlg_Config, reinterpret_cast<intptr_t>(&config));
            kept = config.midi.device_name;
        }),
                  0);
        EXPECT_EQ(items, m.items);
        EXPECT_EQ(selected, m.selected);
        EXPECT_EQ(enabled, m.enabled);
        EXPECT_EQ(kept, m.kept);
    }
}

// The same config is reused across three OKs. The first opening shows the box checked and the
// click clears it (stored 0); the second shows it clear and the click checks it (1); the third
// leaves it checked (1).
TEST(ConfigDialog, TheVelocityBoxAndKeyTuningAreTakenBack) {
    ConfigRun c;
    std::vector<bool> checked;
    std::vector<uint8_t> stored;
    std::vector<float> tunings;
    EXPECT_EQ(c.run_body([&] {
        rzDeviceConfig config(g_composer.temp, 44100, 2, 0.1f);
        const struct {
            bool click;
            const char16_t* tuning;
        } steps[] = {{true, u"2.5"}, {true, u"0.5"}, {false, u"x"}};
        for (const auto& s : steps) {
            c.act("DLG_CONFIG", [&](rzpWindow* d) {
                checked.push_back(rzp_control_get_check(rzp_dlg_item(d, kVelocity)));
                if (s.click) rzp_dlg_user_click(d, kVelocity);
                type_into(d, kTuning, s.tuning);
                rzp_dlg_user_click(d, 1);
            });
            qoDialog_box(g_composer.window, "DLG_CONFIG", dlg_Config, reinterpret_cast<intptr_t>(&config));
            stored.push_back(config.midi.use_velocity);
            tunings.push_back(config.midi.key_tuning);
        }
    }),
              0);
    EXPECT_EQ(checked, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(stored, (std::vector<uint8_t>{0, 1, 1}));
    // A tuning that is no number is the default's.
    EXPECT_EQ(tunings, (std::vector<float>{2.5f, 0.5f, 1.0f}));
}

// ---- the command ------------------------------------------------------------------------------

// The preview order of MIDI note 69 (the voice's own pitch), played and released. The stream
// thread is kept from the queue meanwhile, or it could take the order before it is read.
VoiceOrder play_note(rzpMidiFake& midi) {
    // Holds the order queue so the stream thread cannot take orders before they are read. It
    // snapshots the queue, injects note on, waits for midi_in to see velocity 100 and lets
    // KeyHear_Update turn the key into orders, then does the same for note off. It returns the
    // first TYPE_NEW order queued after the snapshot, or a default VoiceOrder if none was; the
    // hold ends at return.
    rezonawinPlayer& player = *g_composer.player;
    const rezonawinPlayer::OrdersHold hold = player.lock_orders();
    const std::vector<VoiceOrder> before = rztest::queued_orders(player);
    const uint8_t on[3] = {0x90, 69, 100}, off[3] = {0x80, 69, 0};
    midi.inject("Keyboard 24:0", on, 3);
    // Each wait is at most 3000 ms, and its result is ignored, so a timeout shows up as a missing
    // order.
    pump_until([] { return midi_in_key_velocity(69) == 100; }, 3000);
    KeyHear_Update();
    midi.inject("Keyboard 24:0", off, 3);
    pump_until([] { return midi_in_key_velocity(69) == 0; }, 3000);
    KeyHear_Update();
    const std::vector<VoiceOrder> after = rztest::queued_orders(player);
    for (size_t i = before.size(); i < after.size(); ++i)
        if (after[i].type == VoiceOrder::TYPE_NEW) return after[i];
    return VoiceOrder{};
}

// One unit and one voice selected, so a key plays it. The dialog chooses 1 channel, 22050, a
// buffer of 0.05, the first port, an unchecked velocity box and tuning 2; OK must restart the
// stream at that quality, open the port and apply the rest without any box.
TEST(ConfigCommand, OkStartsTheStreamAtTheNewQualityAndAppliesTheMidiSettings) {
    ConfigRun c({"Keyboard 24:0"});
    Quality before, after;
    bool streaming = false, midi_open_before = true, midi_open_after = false;
    VoiceOrder second{};
    std::vector<std::u16string> boxes;
    EXPECT_EQ(c.run_body([&] {
        const fs::path tone = c.base / "tone.wav";
        // 4410 frames at 44100 make a tone of 0.1 s.
        const std::vector<uint8_t> wav = rztest::wav_file(rztest::constant_frames(4410, 3000), 1, 44100);
        std::ofstream(tone, std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        ASSERT_TRUE(g_composer.service->unit_add());
        ASSERT_TRUE(Woice_AddFile(g_composer.window, tone.u16string().c_str()));
        Unit_Select(0, true);
        before = quality();
        midi_open_before = g_composer.midi->get_handle() != nullptr;
        c.act("DLG_CONFIG", [&](rzpWindow* d) {
            rzp_dlg_user_select(d, kChannels, 0);
            rzp_dlg_user_select(d, kRate, 1);
            type_into(d, kBuffer, u"0.05");
            rzp_dlg_user_select(d, kMidi, 0);
            rzp_dlg_user_click(d, kVelocity);
            type_into(d, kTuning, u"2");
            rzp_dlg_user_click(d, 1);
        });
        rzp_menu_choose(g_composer.menu, 40036);
        after = quality();
        streaming = g_composer.player->is_streaming();
        midi_open_after = g_composer.midi->get_handle() != nullptr;
        second = play_note(c.midi);
        for (const auto& s : c.presenter.shown)
            boxes.push_back(s.text);
    }),
              0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(before, (Quality{2, 44100, 0.1f}));
    EXPECT_EQ(after, (Quality{1, 22050, 0.05f}));
    EXPECT_TRUE(streaming);
    EXPECT_FALSE(midi_open_before) << "no device was named";
    EXPECT_TRUE(midi_open_after) << "the chosen device was opened";
    EXPECT_EQ(second.type, VoiceOrder::TYPE_NEW);
    // With tuning 2 the order's frequency is 2.0 for note 69.
    EXPECT_EQ(second.frequency, 2.0f) << "key tuning";
    // -1 in the velocities marks a key played without its velocity.
    EXPECT_EQ(second.velocities[0], -1) << "velocity not used";
    const std::string saved = rztest::read_file(c.stream_file());
    // The saved stream file is 44 bytes; the eight from offset 32 must hold what the dialog chose.
    ASSERT_EQ(saved.size(), 44u);
    EXPECT_EQ(saved.substr(32, 8), std::string("\x22\x56\0\0\1\0\0\0", 8));
}

struct StartFault {
    const char* what;
    rzpNullAudioDevice::Fault fault;
};

// A quality the stream will not start with would leave the program mute and fail every later
// start: the previous stream settings come back, in the file too, and the stream runs on them.
TEST(ConfigCommand, AStreamThatWillNotStartGetsThePreviousSettingsBack) {
    // Both faults of the null device, one at opening and one at starting, must end the same way.
    for (const StartFault& f : {StartFault{"start", rzpNullAudioDevice::FAULT_START},
                                StartFault{"open", rzpNullAudioDevice::FAULT_OPEN}}) {
        SCOPED_TRACE(f.what);
        ConfigRun c;
        Quality after;
        bool streaming = false;
        std::string saved;
        rzDeviceConfig* kept = nullptr;
        EXPECT_EQ(c.run_body([&] {
            c.presenter.answer = qoID_OK;
            // A stored buffer of 0.2 sets the restored quality apart from the 0.1 default.
            store([](rzDeviceConfig& s) { s.stream.buffer_sec = 0.2f; });
            c.act("DLG_CONFIG", [&](rzpWindow* d) {
                rzp_dlg_user_select(d, kChannels, 0);
                // Rate index 3, at which the armed fault makes the stream fail.
                rzp_dlg_user_select(d, kRate, 3);
                type_into(d, kTuning, u"3");
                rzp_dlg_user_click(d, 1);
                // Armed after OK has ended the dialog, so only the stream restart that follows
                // meets the fault.
                c.device.inject_fault(f.fault);
            });
            // Dialog_Config reports false when the new stream would not start.
            EXPECT_FALSE(Dialog_Config(g_composer.window));
            after = quality();
            streaming = g_composer.player->is_streaming();
            saved = rztest::read_file(c.stream_file());
            kept = g_composer.config;
            // Only the stream settings go back; the tuning of 3 stays stored, and the kept config
            // holds 44100 again.
            EXPECT_EQ(stored_key_tuning(), 3.0f) << "the other settings are the user's";
            EXPECT_EQ(kept->stream.sps, 44100);
        }),
                  0);
        ASSERT_EQ(c.presenter.shown.size(), 1u);
        EXPECT_EQ(c.presenter.shown[0].text, u"stream start.");
        EXPECT_EQ(c.presenter.shown[0].caption, u"error");
        EXPECT_EQ(c.presenter.shown[0].style, static_cast<unsigned>(qoMB_ICONWARNING));
        // The stream runs again on the previous 2 channels, 44100 and 0.2.
        EXPECT_EQ(after, (Quality{2, 44100, 0.2f}));
        EXPECT_TRUE(streaming);
        ASSERT_EQ(saved.size(), 44u);
        EXPECT_EQ(saved.substr(32, 8), std::string("\x44\xAC\0\0\2\0\0\0", 8));
    }
}

struct SaveFault {
    const char* what;
    bool folder_is_file;
};

// The save fails either through an armed write fault or because the config folder is a plain file.
// Either way one box tells it, and the stream keeps its old quality although rate index 0 was
// chosen.
TEST(ConfigCommand, ASaveThatFailsIsToldAndLeavesTheStream) {
    for (const SaveFault& f : {SaveFault{"write fails", false}, SaveFault{"folder is a file", true}}) {
        SCOPED_TRACE(f.what);
        ConfigRun c;
        Quality after;
        bool streaming = false;
        EXPECT_EQ(c.run_body([&] {
            c.presenter.answer = qoID_OK;
            if (f.folder_is_file) {
                // With a file in the folder's place, the folder cannot be made and the save fails.
                fs::remove_all(c.base.temp() / "rezona-config");
                std::ofstream(c.base.temp() / "rezona-config") << "x";
            }
            c.act("DLG_CONFIG", [&](rzpWindow* d) {
                rzp_dlg_user_select(d, kRate, 0);
                rzp_dlg_user_click(d, 1);
                // Armed after OK, so the write of the save meets the fault.
                if (!f.folder_is_file) rzp_fault_arm(rzpFault::write);
            });
            EXPECT_FALSE(Dialog_Config(g_composer.window));
            // Cleared at once, so writes after this point, such as those during the close, do not
            // fail.
            rzp_fault_clear();
            after = quality();
            streaming = g_composer.player->is_streaming();
        }),
                  0);
        ASSERT_EQ(c.presenter.shown.size(), 1u);
        EXPECT_EQ(c.presenter.shown[0].text, u"Can't Save Config.");
        EXPECT_EQ(c.presenter.shown[0].caption, u"error");
        EXPECT_EQ(after, (Quality{2, 44100, 0.1f}));
        EXPECT_TRUE(streaming);
    }
}

// The names as the glyph surfaces hold them: a unit's, a voice's and the song's name label, each
// surface's face and texels read back.
struct NamePixels {
    std::vector<std::u16string> faces;
    std::vector<uint32_t> texels;
};

// Reads the unit name, voice name and name label surfaces in that order, texels row by row. A
// surface lacking a texture or glyph font is recorded as "<no glyph surface>" without texels, so
// the face comparisons fail.
NamePixels name_pixels() {
    NamePixels out;
    for (const int index : {if_UnitName_first_surface, if_WoiceName_first_surface, if_NameLabel_surface}) {
        const qowDxDrawSurface* s = g_composer.draw->get_surface(index);
        if (!s || !s->texture || !s->glyph_font) {
            out.faces.push_back(u"<no glyph surface>");
            continue;
        }
        out.faces.push_back(s->glyph_font->get_desc().face);
        for (int y = 0; y < rzpImage_height(s->texture); y++)
            for (int x = 0; x < rzpImage_width(s->texture); x++)
                out.texels.push_back(rzpImage_pixel(s->texture, x, y));
    }
    return out;
}

// "hit" as a unit's, a voice's and the song's name: drawn in the wrong face, its "h" reads "b".
void name_everything_hit(ConfigRun& c) {
    const fs::path hit = c.base / "hit.wav";
    // 441 frames at 44100, a sound of 10 ms.
    rztest::write_bytes(hit, rztest::wav_file(rztest::constant_frames(441, 3000), 1, 44100));
    ASSERT_TRUE(g_composer.service->unit_add());
    ASSERT_TRUE(g_composer.service->unit_get_writable(0)->set_name("hit", 3));
    ASSERT_TRUE(Woice_AddFile(g_composer.window, hit.u16string().c_str()));
    ASSERT_TRUE(g_composer.service->woice_get_writable(0)->set_name("hit", 3));
    ASSERT_TRUE(g_composer.service->text->set_name("hit", 3));
    // Each name is drawn again, so the surfaces hold "hit" before name_pixels reads them.
    if_Projector_RedrawName();
    if_UnitName_RenderAll(nullptr);
    if_WoiceName_RenderAll(nullptr);
}

std::vector<std::u16string> three(const char16_t* face) {
    return {face, face, face};
}

// A second face that draws "hit" otherwise than the default one; the setup installs it with it.
constexpr const char16_t* k_other_face = u"IPAPGothic";

// An OK that changes nothing must draw the names again neither in another face nor with other
// texels.
TEST(ConfigNameFont, AnOkThatChangesNothingLeavesTheNamesAsTheyWere) {
    ConfigRun c;
    NamePixels before, after;
    EXPECT_EQ(c.run_body([&] {
        name_everything_hit(c);
        before = name_pixels();
        c.act("DLG_CONFIG", [](rzpWindow* d) { rzp_dlg_user_click(d, 1); });
        rzp_menu_choose(g_composer.menu, 40036);
        after = name_pixels();
    }),
              0);
    EXPECT_EQ(before.faces, three(if_names_default_face));
    EXPECT_EQ(after.faces, three(if_names_default_face));
    EXPECT_TRUE(after.texels == before.texels) << "the names were drawn again in another face";
}

TEST(ConfigNameFont, AChosenFontDrawsTheNamesAfterOkAndAgainAfterARestart) {
    ConfigRun c;
    bool installed = true;
    NamePixels first, chosen, restarted;
    EXPECT_EQ(c.run_body([&] {
        // The check runs inside the run; the skip waits until after it, because GTEST_SKIP returns
        // only from the function it is in, here the body.
        installed = rzp_font_installed(k_other_face);
        // Returns from the body alone; run_body still closes the composer.
        if (!installed) return;
        name_everything_hit(c);
        first = name_pixels();
        c.act("DLG_CONFIG", [](rzpWindow* d) {
            rzp_dlg_user_select(d, kFont, rzp_combo_find(rzp_dlg_item(d, kFont), k_other_face));
            rzp_dlg_user_click(d, 1);
        });
        rzp_menu_choose(g_composer.menu, 40036);
        chosen = name_pixels();
    }),
              0);
    if (!installed) GTEST_SKIP() << "IPAPGothic is not installed";
    EXPECT_EQ(chosen.faces, three(k_other_face));
    EXPECT_FALSE(chosen.texels == first.texels) << "the chosen face draws \"hit\" otherwise";
    // A second run of the same ConfigRun starts the composer again on the settings the first one
    // saved.
    EXPECT_EQ(c.run_body([&] {
        name_everything_hit(c);
        restarted = name_pixels();
    }),
              0);
    EXPECT_EQ(restarted.faces, three(k_other_face));
    EXPECT_TRUE(restarted.texels == chosen.texels) << "the restart drew the names in another face";
}

// A stored face that names no font the system has is drawn in the default face, the one the
// start-up makes the surfaces with, never in one the system substitutes.
TEST(ConfigNameFont, AStoredFaceThatCannotBeUsedStartsInTheDefaultFace) {
    // An empty name, "-" and a missing family each start the next run in the default face. The
    // first run draws before storing the face, so its texels are the default face's.
    for (const char16_t* stored : {u"", u"-", u"No Such Family"}) {
        SCOPED_TRACE(rztest::narrow(stored));
        ConfigRun c;
        NamePixels fresh, restarted;
        EXPECT_EQ(c.run_body([&] {
            name_everything_hit(c);
            fresh = name_pixels();
            store([stored](rzDeviceConfig& s) { set_name(s.font.name, stored); });
        }),
                  0);
        EXPECT_EQ(c.run_body([&] {
            name_everything_hit(c);
            restarted = name_pixels();
        }),
                  0);
        EXPECT_EQ(restarted.faces, three(if_names_default_face));
        EXPECT_TRUE(restarted.texels == fresh.texels);
    }
}

} // namespace
