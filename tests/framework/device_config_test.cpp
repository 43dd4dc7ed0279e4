// Device settings files built byte by byte from their layouts; the blocks read from memory, the
// files through a program's settings folder, saves failed at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>
#include <unistd.h>

#include "bytes.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/platform/os/files.h"
#include "framework/ui/device_config.h"
#include "temp_dir.h"
#include "tests/support/eventually.h"

using rztest::Bytes;
using rztest::TempDir;

namespace {

constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();

// Builds the fixed 32-byte code that opens every settings file: the text's bytes, then spaces up
// to 32. For example, the 24-character stream code gets 8 spaces. The 31-byte case in the
// short-file test shows that tag adds no terminator.
Bytes code(const char* text) {
    Bytes b;
    b.tag(text);
    while (b.size() < 32)
        b.u8(' ');
    return b;
}

// 32 code bytes plus two 4-byte integers and one 4-byte float give the 44 bytes that the stream
// test asserts.
Bytes stream_file(int32_t rate, int32_t channels, float seconds) {
    return code("rzConfig_Stream_20160818").i32(rate).i32(channels).f32(seconds);
}

// A name block as stored: the first 50 units of the text, zero-filled.
Bytes name_bytes(const std::u16string& name) {
    // Each unit takes 2 bytes, so the block is always 100 bytes. Units past the 50th are dropped,
    // and a shorter name is padded with zero units.
    Bytes b;
    for (size_t i = 0; i < 50; i++)
        b.u16(i < name.size() ? name[i] : 0);
    return b;
}

// The current MIDI layout is 32 + 100 + 1 + 4 = 137 bytes. The trailing float is the tuning.
Bytes midi_file(const std::u16string& name, uint8_t velocity, float tuning) {
    return code("rzConfig_MIDI_20170326a").raw(name_bytes(name)).u8(velocity).f32(tuning);
}

// The older MIDI layout has a different code and no tuning float, so it is 133 bytes.
Bytes midi_file_old(const std::u16string& name, uint8_t velocity) {
    return code("rzConfig_MIDI_20120329").raw(name_bytes(name)).u8(velocity);
}

// A font file is the code and the name block only: 132 bytes.
Bytes font_file(const std::u16string& name) {
    return code("rzConfig_Font_20120321").raw(name_bytes(name));
}

// The stream block is embedded whole, code included. With 32 + 44 + 1 + 4×4 this gives the 93-byte
// build file.
Bytes build_file(const Bytes& stream, uint8_t mute, int32_t scope, float play, float fade, float volume) {
    return code("rzConfig_Build_20120321").raw(stream).u8(mute).i32(scope).f32(play).f32(fade).f32(volume);
}

// Returns whatever the block's read reports on the descriptor, so each test sees acceptance or
// refusal directly.
template <typename Block> bool read_bytes(Block* block, const Bytes& bytes) {
    qoDesc d;
    d.set_memory_r(bytes.vec().data(), static_cast<int>(bytes.size())); // refused when empty
    return block->read(&d);
}

// What a block writes, through a memory stream.
template <typename Block> std::vector<uint8_t> written(const Block& block) {
    // open_memstream updates buf and len only when the stream is flushed or closed. That is why
    // d.close() runs inside the scope before the bytes are copied out, and why buf is freed
    // afterwards.
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    std::vector<uint8_t> out;
    {
        qoDesc d;
        EXPECT_TRUE(d.set_file_w(f));
        EXPECT_TRUE(block.write(&d));
        EXPECT_TRUE(d.close());
    }
    out.assign(buf, buf + len);
    std::free(buf);
    return out;
}

// Stops at the first zero unit. The checks therefore depend on a read block being terminated, not
// on its trailing contents.
std::u16string name_of(const char16_t* block) {
    return std::u16string(block);
}

// ---- stream block ---------------------------------------------------------------------------

TEST(StreamBlock, ReadsTheValuesOfA44ByteFileAndWritesTheSameBytes) {
    // The constructor's values are the defaults and the file's values replace only the current
    // ones. The same bytes coming back from write shows the layout round-trips exactly.
    rzConfig_Stream s(44100, 2, 0.1f);
    const Bytes file = stream_file(22050, 1, 0.25f);
    ASSERT_EQ(file.size(), 44u);
    ASSERT_TRUE(read_bytes(&s, file));
    EXPECT_EQ(s.sps, 22050);
    EXPECT_EQ(s.ch_num, 1);
    EXPECT_EQ(s.buffer_sec, 0.25f);
    EXPECT_EQ(s.default_sps, 44100) << "defaults stay";
    EXPECT_EQ(written(s), file.vec());
}

// In these cases the accepted rates are 11025, 22050, 44100 and 48000; channels are 1 or 2;
// seconds run from 0.01 to 1.0 inclusive. Non-finite seconds are refused like out-of-range ones.
TEST(StreamBlock, RefusesEveryValueAStreamCannotStartWith) {
    struct Case {
        int32_t rate, channels;
        float seconds;
        bool ok;
    } cases[] = {
        {11025, 1, 0.01f, true},    {22050, 2, 1.0f, true},    {44100, 2, 0.1f, true},
        {48000, 1, 0.5f, true},     {44100, 3, 0.1f, false},   {44100, 0, 0.1f, false},
        {44100, -2, 0.1f, false},   {0, 2, 0.1f, false},       {44101, 2, 0.1f, false},
        {96000, 2, 0.1f, false},    {44100, 2, 1e9f, false},   {44100, 2, k_nan, false},
        {44100, 2, k_inf, false},   {44100, 2, -k_inf, false}, {44100, 2, 0.0099f, false},
        {44100, 2, 1.0001f, false}, {44100, 2, 0.0f, false},   {44100, 2, -0.1f, false},
    };
    for (const Case& c : cases) {
        // The current values differ from both the defaults and every file. This shows that a
        // refusal restores the defaults instead of leaving the fields as they were.
        rzConfig_Stream s(48000, 1, 0.03f);
        s.sps = 11025;
        s.ch_num = 2;
        s.buffer_sec = 0.5f;
        EXPECT_EQ(read_bytes(&s, stream_file(c.rate, c.channels, c.seconds)), c.ok)
            << c.rate << " Hz, " << c.channels << " ch, " << c.seconds << " s";
        if (c.ok) {
            EXPECT_EQ(s.sps, c.rate);
            EXPECT_EQ(s.ch_num, c.channels);
            EXPECT_EQ(s.buffer_sec, c.seconds);
        } else {
            EXPECT_EQ(s.sps, 48000) << "a refused file gives the defaults";
            EXPECT_EQ(s.ch_num, 1);
            EXPECT_EQ(s.buffer_sec, 0.03f);
        }
    }
}

TEST(StreamBlock, RefusesShortFilesAndCodesThatDifferInAnyByte) {
    Bytes short_file = stream_file(22050, 1, 0.25f);
    short_file.b.pop_back();
    Bytes trailing = code("rzConfig_Stream_20160818");
    // Byte 31 is the last padding byte, so only the final byte of the code differs.
    trailing.b[31] = '\0'; // the code's last space a terminator instead
    Bytes tab = code("rzConfig_Stream_20160818");
    // The stream code text is 24 characters, so index 24 is the first padding space.
    tab.b[24] = '\t';
    Bytes fewer_spaces;
    fewer_spaces.tag("rzConfig_Stream_20160818       ");
    const Bytes cases[] = {
        short_file,
        trailing.i32(22050).i32(1).f32(0.25f),
        tab.i32(22050).i32(1).f32(0.25f),
        fewer_spaces.i32(22050).i32(1).f32(0.25f), // 31 bytes of code: everything shifts by one
        code("rzConfig_Stream_20160819").i32(22050).i32(1).f32(0.25f),
        code("rzConfig_Font_20120321").i32(22050).i32(1).f32(0.25f),
        Bytes(),
    };
    for (const Bytes& file : cases) {
        rzConfig_Stream s(44100, 2, 0.1f);
        // A changed current rate makes the reset to 44100 visible.
        s.sps = 48000;
        EXPECT_FALSE(read_bytes(&s, file)) << rztest::hex(file.vec());
        EXPECT_EQ(s.sps, 44100);
        EXPECT_EQ(s.ch_num, 2);
        EXPECT_EQ(s.buffer_sec, 0.1f);
    }
}

// ---- font and MIDI blocks -------------------------------------------------------------------

TEST(NameBlocks, KeepOnlyTheFirst50UnitsOfAName) {
    // 60 units cycling through A to Z, ten more than a name block stores.
    std::u16string sixty;
    for (int i = 0; i < 60; i++)
        sixty.push_back(static_cast<char16_t>(u'A' + i % 26));
    sixty[10] = u'\u30DF'; // a unit above 0xFF keeps both bytes

    rzConfig_MIDI m;
    // Sixty units are copied, so the block's own storage must hold more than the 50 that are
    // written.
    std::copy(sixty.begin(), sixty.end(), m.device_name);
    m.use_velocity = 0;
    m.key_tuning = 1.5f;
    const std::vector<uint8_t> bytes = written(m);
    ASSERT_EQ(bytes.size(), 137u);
    EXPECT_EQ(bytes, midi_file(sixty.substr(0, 50), 0, 1.5f).vec()) << "no terminator is stored";

    rzConfig_MIDI back;
    // Filling with 'x' makes the read supply its own terminator after unit 50. Otherwise name_of
    // would run into the 'x' units.
    std::fill(std::begin(back.device_name), std::end(back.device_name), u'x');
    ASSERT_TRUE(read_bytes(&back, Bytes().raw(bytes)));
    EXPECT_EQ(name_of(back.device_name), sixty.substr(0, 50)) << "read back as 50 units, terminated";
    EXPECT_EQ(back.use_velocity, 0);
    EXPECT_EQ(back.key_tuning, 1.5f);

    rzConfig_Font f;
    std::copy(sixty.begin(), sixty.end(), f.name);
    const std::vector<uint8_t> font = written(f);
    ASSERT_EQ(font.size(), 132u);
    EXPECT_EQ(font, font_file(sixty.substr(0, 50)).vec());
    rzConfig_Font fb;
    ASSERT_TRUE(read_bytes(&fb, Bytes().raw(font)));
    EXPECT_EQ(name_of(fb.name), sixty.substr(0, 50));
}

TEST(NameBlocks, MidiReadsTheOlderLayoutWithTuningOne) {
    rzConfig_MIDI m;
    // Set to 2.0 so the test shows that reading the older layout sets the tuning to 1.0 rather
    // than leaving it.
    m.key_tuning = 2.0f;
    const Bytes old = midi_file_old(u"USB Keyboard", 0);
    ASSERT_EQ(old.size(), 133u);
    ASSERT_TRUE(read_bytes(&m, old));
    EXPECT_EQ(name_of(m.device_name), u"USB Keyboard");
    EXPECT_EQ(m.use_velocity, 0);
    EXPECT_EQ(m.key_tuning, 1.0f);
}

TEST(NameBlocks, MidiTuningThatIsNoNumberReadsAsOne) {
    // NaN and both infinities read as 1.0. Finite values, negative ones included, are kept as
    // stored.
    const struct {
        float stored, read;
    } cases[] = {{k_nan, 1.0f}, {k_inf, 1.0f}, {-k_inf, 1.0f}, {0.5f, 0.5f}, {-3.0f, -3.0f}};
    for (const auto& c : cases) {
        rzConfig_MIDI m;
        ASSERT_TRUE(read_bytes(&m, midi_file(u"K", 1, c.stored))) << c.stored;
        EXPECT_EQ(m.key_tuning, c.read) << c.stored;
        EXPECT_EQ(name_of(m.device_name), u"K");
    }
}

TEST(NameBlocks, RefusedFilesResetTheBlock) {
    Bytes midi_short = midi_file(u"K", 0, 2.0f);
    midi_short.b.pop_back();
    Bytes old_short = midi_file_old(u"K", 0);
    old_short.b.pop_back();
    Bytes midi_spaces = midi_file(u"K", 0, 2.0f);
    // The code now differs from the expected 32 bytes in its last byte. The rest of the file is
    // intact.
    midi_spaces.b[31] = 'a'; // the current code's "a" moved to the end
    const Bytes midi_cases[] = {midi_short, old_short, midi_spaces, font_file(u"K"), Bytes().u8(1)};
    for (const Bytes& file : midi_cases) {
        // Each field is set away from its default. After a refusal the name is empty, velocity use
        // is 1 and tuning is 1.0.
        rzConfig_MIDI m;
        m.device_name[0] = u'Z';
        m.use_velocity = 0;
        m.key_tuning = 3.0f;
        EXPECT_FALSE(read_bytes(&m, file)) << rztest::hex(file.vec());
        EXPECT_EQ(m.device_name[0], 0);
        EXPECT_EQ(m.use_velocity, 1);
        EXPECT_EQ(m.key_tuning, 1.0f);
    }
    Bytes font_short = font_file(u"Gothic");
    font_short.b.pop_back();
    // The font block refuses both its own truncated file and a file carrying the MIDI code.
    for (const Bytes& file : {font_short, midi_file(u"K", 0, 1.0f)}) {
        rzConfig_Font f;
        f.name[0] = u'Z';
        // Unit 99 lies far past the 50 stored units. A reset to zero there shows the refusal
        // clears the whole array, not just the read part.
        f.name[99] = u'Z';
        EXPECT_FALSE(read_bytes(&f, file));
        EXPECT_EQ(f.name[0], 0);
        EXPECT_EQ(f.name[99], 0) << "the whole block is zeroed";
    }
}

// ---- build options --------------------------------------------------------------------------

TEST(BuildOptions, ReadsA93ByteFileAndWritesTheSameBytes) {
    // The embedded stream differs from the constructor's 44100 Hz stereo, so every stream field
    // checked comes from the file.
    const Bytes file = build_file(stream_file(48000, 1, 0.5f), 1, 2, 30.5f, 4.0f, 0.75f);
    ASSERT_EQ(file.size(), 93u);
    rzConfig_Build b(44100, 2);
    ASSERT_TRUE(read_bytes(&b, file));
    EXPECT_EQ(b.stream.sps, 48000);
    EXPECT_EQ(b.stream.ch_num, 1);
    EXPECT_EQ(b.stream.buffer_sec, 0.5f);
    EXPECT_EQ(b.units_mute, 1);
    EXPECT_EQ(b.scope, 2);
    EXPECT_EQ(b.play_sec, 30.5f);
    EXPECT_EQ(b.fadeout_sec, 4.0f);
    EXPECT_EQ(b.volume, 0.75f);
    EXPECT_EQ(written(b), file.vec());
}

// One refused part anywhere in the file resets everything. The stream goes back to the
// constructor's rate and channels with 0.1 s, and the build fields go to 0, 0, 0 s, 0 s and volume
// 1.0.
TEST(BuildOptions, AnyRefusalResetsEveryField) {
    const Bytes good_stream = stream_file(48000, 1, 0.5f);
    Bytes short_file = build_file(good_stream, 1, 2, 30.5f, 4.0f, 0.75f);
    short_file.b.pop_back();
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"short", short_file},
        {"play time NaN", build_file(good_stream, 1, 2, k_nan, 4.0f, 0.75f)},
        {"fade-out infinite", build_file(good_stream, 1, 2, 30.5f, k_inf, 0.75f)},
        {"volume NaN", build_file(good_stream, 1, 2, 30.5f, 4.0f, k_nan)},
        {"3 channels inside", build_file(stream_file(48000, 3, 0.5f), 1, 2, 30.5f, 4.0f, 0.75f)},
        {"rate 0 inside", build_file(stream_file(0, 1, 0.5f), 1, 2, 30.5f, 4.0f, 0.75f)},
        {"1e9 s inside", build_file(stream_file(48000, 1, 1e9f), 1, 2, 30.5f, 4.0f, 0.75f)},
        {"NaN s inside", build_file(stream_file(48000, 1, k_nan), 1, 2, 30.5f, 4.0f, 0.75f)},
        {"stream code", code("rzConfig_Build_20120321")
                            .raw(code("rzConfig_Stream_20160817"))
                            .i32(48000)
                            .i32(1)
                            .f32(0.5f)
                            .u8(1)
                            .i32(2)
                            .f32(30.5f)
                            .f32(4.0f)
                            .f32(0.75f)},
        {"build code", code("rzConfig_Build_20120322").raw(good_stream).u8(1).i32(2).f32(1).f32(1).f32(1)},
    };
    for (const auto& c : cases) {
        // All fields start away from their defaults, so each check below detects a field the
        // refusal did not reset.
        rzConfig_Build b(22050, 1);
        b.units_mute = 1;
        b.scope = 5;
        b.play_sec = 9;
        b.fadeout_sec = 9;
        b.volume = 9;
        b.stream.sps = 48000;
        EXPECT_FALSE(read_bytes(&b, c.file)) << c.what;
        EXPECT_EQ(b.stream.sps, 22050) << c.what;
        EXPECT_EQ(b.stream.ch_num, 1) << c.what;
        EXPECT_EQ(b.stream.buffer_sec, 0.1f) << c.what;
        EXPECT_EQ(b.units_mute, 0) << c.what;
        EXPECT_EQ(b.scope, 0) << c.what;
        EXPECT_EQ(b.play_sec, 0.0f) << c.what;
        EXPECT_EQ(b.fadeout_sec, 0.0f) << c.what;
        EXPECT_EQ(b.volume, 1.0f) << c.what;
    }
}

// ---- files on a settings folder -------------------------------------------------------------

// A program folder found through RZ_BASE_DIR, with its temp folder as the settings folder.
class SettingsFolder : public ::testing::Test {
  protected:
    // The previous RZ_BASE_DIR is saved so TearDown can restore it or unset it. The folder is then
    // initialised against the temp directory.
    void SetUp() override {
        const char* old = std::getenv("RZ_BASE_DIR");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("RZ_BASE_DIR", dir_.str().c_str(), 1);
        ASSERT_TRUE(folder_.init(u"temp_rzk", true));
    }
    // Disarming any failure first keeps an armed one from reaching later tests when an assertion
    // ends a test early.
    void TearDown() override {
        rzp_fault_clear();
        if (had_)
            setenv("RZ_BASE_DIR", old_.c_str(), 1);
        else
            unsetenv("RZ_BASE_DIR");
    }
    // The device settings files live in the rezona-config sub-folder. The build file sits directly
    // in temp_rzk.
    std::filesystem::path config(const char* name) const {
        return dir_ / "temp_rzk" / "rezona-config" / name;
    }
    void put(const char* name, const Bytes& b) {
        // The sub-folder may have been removed by an earlier case, so it is created before each
        // write.
        std::filesystem::create_directories(config(name).parent_path());
        rztest::write_file(config(name), std::string(b.vec().begin(), b.vec().end()));
    }
    std::string get(const std::filesystem::path& p) const { return rztest::read_file(p); }
    static std::string str(const Bytes& b) { return std::string(b.vec().begin(), b.vec().end()); }

    TempDir dir_;
    qoFile2 folder_;
    bool had_ = false;
    std::string old_;
};

TEST_F(SettingsFolder, SavesAndLoadsTheThreeFiles) {
    rzDeviceConfig c(&folder_, 44100, 2, 0.1f);
    c.stream.sps = 22050;
    c.stream.ch_num = 1;
    c.stream.buffer_sec = 0.03f;
    std::u16string face = u"IPAGothic";
    std::copy(face.begin(), face.end(), c.font.name);
    std::u16string dev = u"USB Keyboard";
    std::copy(dev.begin(), dev.end(), c.midi.device_name);
    c.midi.use_velocity = 0;
    c.midi.key_tuning = 0.5f;
    // The sub-folder does not exist yet, so the save must create it. The three files must match
    // the same byte layouts checked above.
    ASSERT_TRUE(c.save_all()) << "the sub-folder is made";
    EXPECT_EQ(get(config("strm_operate.conf")), str(stream_file(22050, 1, 0.03f)));
    EXPECT_EQ(get(config("font.conf")), str(font_file(face)));
    EXPECT_EQ(get(config("midi.conf")), str(midi_file(dev, 0, 0.5f)));

    rzDeviceConfig d(&folder_, 44100, 2, 0.1f);
    ASSERT_TRUE(d.load_all());
    EXPECT_EQ(d.stream.sps, 22050);
    EXPECT_EQ(d.stream.buffer_sec, 0.03f);
    EXPECT_EQ(name_of(d.font.name), face);
    EXPECT_EQ(name_of(d.midi.device_name), dev);
    EXPECT_EQ(d.midi.key_tuning, 0.5f);

    // Reset returns each block to its defaults: the constructor's rate, empty names, velocity use
    // 1 and tuning 1.0.
    d.reset_all();
    EXPECT_EQ(d.stream.sps, 44100);
    EXPECT_EQ(d.font.name[0], 0);
    EXPECT_EQ(d.midi.device_name[0], 0);
    EXPECT_EQ(d.midi.use_velocity, 1);
    EXPECT_EQ(d.midi.key_tuning, 1.0f);
}

// Files load in the order stream, font, MIDI, and loading stops at the first failure. A file that
// opens but is refused resets its block. A missing file leaves the block untouched. Later blocks
// keep their values either way.
TEST_F(SettingsFolder, LoadStopsAtTheFirstFailureAndLeavesLaterBlocks) {
    Bytes stream43 = stream_file(22050, 1, 0.25f);
    stream43.b.pop_back();
    const struct {
        const char* what;
        bool stream_file_present, stream_ok, font_present;
        bool font_read, midi_read;
    } cases[] = {
        {"43-byte stream", true, false, true, false, false},
        {"no stream file", false, false, true, false, false},
        {"no font file", true, true, false, false, false},
        {"all three", true, true, true, true, true},
    };
    for (const auto& c : cases) {
        // Removing the sub-folder gives each case a fresh start. midi.conf is written every time,
        // so the result reflects only whether loading reached it.
        std::filesystem::remove_all(config("x").parent_path());
        if (c.stream_file_present)
            put("strm_operate.conf", c.stream_ok ? stream_file(22050, 1, 0.25f) : stream43);
        if (c.font_present) put("font.conf", font_file(u"Face"));
        put("midi.conf", midi_file(u"Dev", 0, 2.0f));

        rzDeviceConfig d(&folder_, 44100, 2, 0.1f);
        // Marks set in each block tell "reset", "read" and "never reached" apart.
        d.stream.sps = 11025; // as a dialog would leave it
        d.font.name[0] = u'f';
        d.midi.device_name[0] = u'm';
        EXPECT_EQ(d.load_all(), c.midi_read) << c.what;
        if (c.stream_ok)
            EXPECT_EQ(d.stream.sps, 22050) << c.what;
        else if (c.stream_file_present)
            EXPECT_EQ(d.stream.sps, 44100) << c.what << ": the rejected block resets";
        else
            EXPECT_EQ(d.stream.sps, 11025) << c.what << ": a file that did not open changes nothing";
        EXPECT_EQ(name_of(d.font.name), c.font_read ? u"Face" : u"f") << c.what;
        EXPECT_EQ(name_of(d.midi.device_name), c.midi_read ? u"Dev" : u"m") << c.what;
    }
}

TEST_F(SettingsFolder, AFailedSaveKeepsTheOldFile) {
    const Bytes old_stream = stream_file(11025, 1, 0.5f);
    const Bytes old_build = build_file(old_stream, 1, 1, 1.0f, 1.0f, 1.0f);
    // One failure per step of a save, from writing the data through to renaming the result into
    // place.
    for (rzpFault fault :
         {rzpFault::write, rzpFault::flush, rzpFault::sync, rzpFault::close, rzpFault::rename}) {
        const int n = static_cast<int>(fault);
        put("strm_operate.conf", old_stream);
        rzDeviceConfig c(&folder_, 44100, 2, 0.1f);
        rzp_fault_arm(fault);
        EXPECT_FALSE(c.save_all()) << "fault " << n;
        // Disarmed right after the failing save, so the following reads and saves run normally.
        rzp_fault_clear();
        EXPECT_EQ(get(config("strm_operate.conf")), str(old_stream)) << "fault " << n;
        // The failure hits the first file, and save_all returns without writing font.conf.
        EXPECT_FALSE(std::filesystem::exists(config("font.conf"))) << "fault " << n << ": the save stopped";

        rztest::write_file(dir_ / "temp_rzk" / "bld_cfg.bin", str(old_build));
        rzConfig_Build b(44100, 2);
        rzp_fault_arm(fault);
        EXPECT_FALSE(b.save(&folder_)) << "fault " << n;
        rzp_fault_clear();
        EXPECT_EQ(get(dir_ / "temp_rzk" / "bld_cfg.bin"), str(old_build)) << "fault " << n;

        std::vector<std::string> left;
        // Walks the whole temp directory. Any leftover temporary file from a failed save would
        // appear as an extra name.
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path))
            if (e.is_regular_file()) left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"bld_cfg.bin", "strm_operate.conf"}))
            << "fault " << n << ": no temporary file stays";
    }
    // With nothing armed, the same save succeeds. The load into a block built with 22050 Hz gets
    // 44100 back, which proves the stream came from the file.
    rzConfig_Build b(44100, 2);
    b.scope = 3;
    ASSERT_TRUE(b.save(&folder_));
    rzConfig_Build back(22050, 1);
    ASSERT_TRUE(back.load(&folder_));
    EXPECT_EQ(back.scope, 3);
    EXPECT_EQ(back.stream.sps, 44100);
    EXPECT_EQ(get(dir_ / "temp_rzk" / "bld_cfg.bin").size(), 93u);
}

// ---- volume mixer ---------------------------------------------------------------------------

struct Launches {
    // calls records each launch as the program name plus its argument, if any. succeed_at is the
    // index of the call reported as started, and -1 means none starts.
    std::vector<std::string> calls;
    int succeed_at = -1;
};

bool record_launch(const char* program, const char* argument, void* user) {
    auto* l = static_cast<Launches*>(user);
    l->calls.push_back(std::string(program) + (argument ? std::string(" ") + argument : std::string()));
    // After the push, size minus one is the index of the call just made.
    return static_cast<int>(l->calls.size()) - 1 == l->succeed_at;
}

// The mixers are tried in a fixed order and stop at the first that starts: pavucontrol,
// pwvucontrol, then gnome-control-center with the argument "sound". When none starts, all three
// are tried and false is returned.
TEST(VolumeMixer, TriesEachMixerUntilOneStarts) {
    const struct {
        int succeed_at;
        bool ok;
        size_t calls;
    } cases[] = {{0, true, 1}, {1, true, 2}, {2, true, 3}, {-1, false, 3}};
    for (const auto& c : cases) {
        Launches l;
        l.succeed_at = c.succeed_at;
        open_volume_mixer_set_launcher(record_launch, &l);
        EXPECT_EQ(open_volume_mixer(nullptr), c.ok);
        const std::vector<std::string> all = {"pavucontrol", "pwvucontrol", "gnome-control-center sound"};
        EXPECT_EQ(l.calls, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(c.calls)));
    }
    // The recording launcher is removed so later tests start real processes.
    open_volume_mixer_set_launcher(nullptr, nullptr);
}

TEST(VolumeMixer, StartsTheFirstInstalledMixerWithoutArguments) {
    // A PATH holding only a stand-in for the second mixer: the first does not start.
    TempDir bin;
    const auto marker = bin / "ran";
    const auto script = bin / "pwvucontrol";
    // The script writes its argument count to a temporary name and then moves it into place. The
    // marker therefore only ever appears complete.
    rztest::write_file(script, "#!/bin/sh\necho \"$#\" > '" + marker.string() + ".tmp' && /bin/mv '" +
                                   marker.string() + ".tmp' '" + marker.string() + "'\n");
    // owner_all includes execute permission, which the launch needs.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    setenv("PATH", bin.str().c_str(), 1);
    const bool ok = open_volume_mixer(nullptr);
    // PATH is restored right after the call, before any assertion can end the test.
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(ok);
    // The mixer runs on its own, so the test polls until the marker exists rather than checking at
    // once.
    rztest::eventually([&] { return std::filesystem::exists(marker); }, 10000);
    // "0" is the script's $#, the number of arguments it received.
    EXPECT_EQ(rztest::read_file(marker), "0\n") << "no argument reached the mixer";
}

} // namespace
