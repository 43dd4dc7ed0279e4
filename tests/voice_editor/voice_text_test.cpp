// The voice's text form through the document: the lines the default document writes, texts that
// read back to the voice that wrote them, texts refused whole (the document byte for byte as it
// was), numbers in the "C" form under a comma locale, and writes that fail keeping the old file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/desc.h"
#include "framework/platform/os/files.h"
#include "numeric_locale.h"
#include "voice_fixtures.h"

namespace {

namespace fs = std::filesystem;
using rztest::DocBench;
using rztest::shot_of;

// Writes the document's text through WoiceText_Write and returns the file's bytes. On failure it
// returns a marker that no expected text contains, so a failed write shows up as a mismatch with
// the written text in the message rather than as an empty string.
std::string vtext_write(const WoiceEdit& doc, const fs::path& at) {
    if (!doc.WoiceText_Write(at.u16string().c_str())) return "<write failed>";
    return rztest::read_file(at);
}

// WoiceText_Read takes only a path, so the text is put on disk first at the same place. The
// document's answer is returned unchanged.
bool vtext_read(WoiceEdit& doc, const std::string& text, const fs::path& at) {
    rztest::write_file(at, text);
    return doc.WoiceText_Read(at.u16string().c_str());
}

// Splits on '\n' alone, so a '\r' stays inside its line. A final '\n' yields no empty last
// element: "a\nb\n" and "a\nb" both give {"a", "b"}.
std::vector<std::string> vtext_lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\n') continue;
        out.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

// Zeroes all 31 slots before copying, so no slot past the count keeps an old point. It then makes
// the unit a coordinate wave of exactly points.size() points. The caller must pass at most
// k_wave_points points.
void vtext_set_wave(rznaVoiceUnit* u, const std::vector<rznaPoint>& points) {
    for (int i = 0; i < WoiceEdit::k_wave_points; i++)
        u->wave_points[i] = {0, 0};
    for (size_t i = 0; i < points.size(); i++)
        u->wave_points[i] = points[i];
    u->wave_type = rznaWAVE_COORDINATE;
    u->wave_num = static_cast<int32_t>(points.size());
}

TEST(VoiceText, TheDefaultDocumentWritesUnitAInThirteenLines) {
    DocBench b;
    rztest::TempDir dir;
    // Unit A of the default document: the header rows, its fields, the three coordinate points
    // right-aligned four wide, and one envelope point. No row for unit B appears.
    const std::vector<std::string> want = {"rzvoice",   "version,0800",    "channel,0",   "volume,64",
                                           "pan,64",    "tuning,1.000000", "coodinate,3", "   0,   0",
                                           "  64,  64", " 192, -64",       "envelope,1",  "   0,  96"};
    const std::string text = vtext_write(b.doc, dir / "v.txt");
    EXPECT_EQ(vtext_lines(text), want) << text;
    // Checked apart from the lines because vtext_lines drops the empty piece after the last '\n'
    // and so cannot tell whether the text ends with one.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(rztest::names_in(dir.path), std::vector<std::string>{"v.txt"}) << "no temporary file left";
}

TEST(VoiceText, ReadingTheDefaultTextChangesUnitAAloneAndKeepsWhatTheTextDoesNotName) {
    DocBench writer;
    rztest::TempDir dir;
    // A default document writes the text. A second document, changed first, reads it, so every
    // field that comes back to the default value was set by the read.
    const std::string text = vtext_write(writer.doc, dir / "v.txt");

    DocBench b;
    rznaVoiceUnit* a = b.doc.unit(0);
    rznaVoiceUnit* ub = b.doc.unit(1);
    a->volume = 10;
    a->pan = 3;
    a->tuning = 2.0f;
    // The basic key, the voice flags and the release point have no row in the text, so they must
    // keep these hand-set values.
    a->basic_key = 0x3000;
    a->voice_flags = 1;
    a->envelope_points[WoiceEdit::k_release_index] = {321, 0};
    vtext_set_wave(a, {{0, 5}, {7, 9}});
    ub->volume = 40;
    // Unit B gets a volume and a wave of its own. A text that names only channel 0 must leave it
    // exactly as it is.
    vtext_set_wave(ub, {{0, 0}, {100, 100}});
    const rztest::UnitShot b_before = shot_of(*ub);

    ASSERT_TRUE(vtext_read(b.doc, text, dir / "v.txt"));
    const rztest::UnitShot sa = shot_of(*a);
    EXPECT_EQ(sa.volume, 64);
    EXPECT_EQ(sa.pan, 64);
    EXPECT_EQ(a->tuning, 1.0f);
    EXPECT_EQ(sa.wave, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {64, 64}, {192, -64}}));
    EXPECT_EQ(sa.envelope[0], (std::pair<int32_t, int32_t>{0, 96}));
    // The default text has one envelope point, so the slot after it comes back zero even though it
    // was the default before.
    EXPECT_EQ(sa.envelope[1], (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_EQ(sa.basic_key, 0x3000) << "the text carries no basic key";
    EXPECT_EQ(sa.voice_flags, 1u);
    EXPECT_EQ(sa.envelope[WoiceEdit::k_release_index], (std::pair<int32_t, int32_t>{321, 0}))
        << "nor the release";
    EXPECT_EQ(shot_of(*ub), b_before);
    EXPECT_EQ(b.doc.get_dirty() & ~0x0Fu, 0u) << "reading marks nothing beyond init's bits";
}

// Voices the editor itself makes, written and read back into a fresh document: the units come
// back as they were.
TEST(VoiceText, WaveAndEnvelopeTheEditorMakesComeBackUnchanged) {
    struct Case {
        const char* name;
        std::vector<rznaPoint> wave;
    };
    // 31 points with x 0, 8, …, 240 and y alternating 127 and -127: every slot is used and y sits
    // at both extremes.
    std::vector<rznaPoint> full;
    for (int i = 0; i < WoiceEdit::k_wave_points; i++)
        full.push_back({i * 8, (i % 2) ? -127 : 127});
    const Case cases[] = {
        {"y -127 (the lowest a drag gives)", {{0, 0}, {64, -127}, {192, 127}}},
        {"y -128 (an inverted 128)", {{0, -128}, {100, 20}}},
        // Presets 2 and 3: a vertical step at x 0 and at x 128.
        {"preset 2", {{0, 0}, {0, 32}, {255, -32}}},
        {"preset 3", {{0, 0}, {0, 32}, {128, 32}, {128, -32}, {255, -32}}},
        {"31 points", full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocBench b;
        rztest::TempDir dir;
        rznaVoiceUnit* a = b.doc.unit(0);
        vtext_set_wave(a, c.wave);
        a->volume = 37;
        a->pan = 100;
        a->tuning = 1.0128f;
        a->envelope_points[0] = {0, 0};
        // An x near INT32_MAX and a y of 128 test that the widest envelope numbers survive the
        // text.
        a->envelope_points[1] = {2147483000, 128};
        a->envelope_points[2] = {5, 1};
        // Unit B gets a volume and a wave point off zero so that it is written too, and the round
        // trip covers both channels.
        b.doc.unit(1)->volume = 20;
        vtext_set_wave(b.doc.unit(1), {{0, 0}, {10, -1}});
        const std::string text = vtext_write(b.doc, dir / "v.txt");

        // Read into a fresh document, so a field that the text lost would show up as the default
        // value and break the comparison of whole documents.
        DocBench c2;
        ASSERT_TRUE(vtext_read(c2.doc, text, dir / "v.txt")) << text;
        EXPECT_EQ(shot_of(c2.doc), shot_of(b.doc)) << text;
    }
}

TEST(VoiceText, AnOvertoneUnitKeepsItsWaveKeyFlagsAndReleaseThroughAText) {
    DocBench b;
    rztest::TempDir dir;
    rznaVoiceUnit* a = b.doc.unit(0);
    WoiceEdit::reset_overtone_points(a, false);
    a->wave_type = rznaWAVE_OVERTONE;
    a->wave_points[4].y = -77;
    a->volume = 32;
    const std::string text = vtext_write(b.doc, dir / "v.txt");
    // The overtone rows give the harmonic number and its level. After the reset only the first
    // harmonic has a level (128) and the second is 0.
    EXPECT_NE(text.find("overtone,31\n   1, 128\n   2,   0\n"), std::string::npos) << text;
    // The default's 12 lines with the 3 coordinate rows replaced by 31 overtone rows: 12 + 31 - 3
    // = 40.
    EXPECT_EQ(vtext_lines(text).size(), 12u + 31u - 3u);

    const rztest::DocShot before = shot_of(b.doc);
    ASSERT_TRUE(vtext_read(b.doc, text, dir / "v.txt"));
    // Read back into the same document, so the key, flags and release that the text omits stay as
    // they are. Wave, volume and envelope must equal what was written.
    EXPECT_EQ(shot_of(b.doc), before);
}

TEST(VoiceText, AUnitIsWrittenOnlyWithVolumeAndAWavePointOffZero) {
    struct Case {
        const char* name;
        int volume;
        std::vector<rznaPoint> wave;
        bool written;
    };
    const Case cases[] = {
        {"volume 0", 0, {{0, 0}, {64, 64}}, false},
        {"a flat wave", 64, {{0, 0}, {64, 0}, {128, 0}}, false},
        {"one point off zero", 1, {{0, 0}, {64, 0}, {128, 1}}, true},
        // Points beyond the count are not the wave.
        {"off zero only beyond the count", 64, {{0, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocBench b;
        rztest::TempDir dir;
        vtext_set_wave(b.doc.unit(1), c.wave);
        // A stray point past the count in every case. Only the last case depends on it, and it
        // shows that a point outside the count does not make the unit count as written.
        b.doc.unit(1)->wave_points[5] = {9, 9};
        b.doc.unit(1)->volume = c.volume;
        const std::string text = vtext_write(b.doc, dir / "v.txt");
        // The "channel,1" row stands for unit B being written at all.
        EXPECT_EQ(text.find("channel,1") != std::string::npos, c.written) << text;
    }
}

// A text refused anywhere leaves both units as they were, although rows before the refused one
// named changes.
TEST(VoiceText, ARefusedTextLeavesTheDocumentAsItWas) {
    // A valid prefix that changes volume, pan, tuning, envelope and wave of unit A. Refusing a
    // later row must still undo all of it, so the read is all or nothing.
    const std::string good_start = "rzvoice\nversion,0800\nchannel,0\nvolume,3\npan,9\ntuning,2.5\n"
                                   "envelope,1\n0,10\ncoodinate,2\n0,0\n10,10\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // The limits these cases pin: counts 0 to 31, wave x 0 to 255 and never falling, wave y -128
    // to 127, envelope y at most 128 and envelope x at least 0, every cell present, and a channel
    // row before any field.
    const Case cases[] = {
        {"volume before any channel", "rzvoice\nvolume,3\nchannel,0\n"},
        {"a bad header", "rzvoicex\nchannel,0\nvolume,3\n"},
        {"an empty file", ""},
        {"channel 2", good_start + "channel,2\n"},
        {"a channel without its cell", good_start + "channel\n"},
        {"a volume without its cell", good_start + "volume\n"},
        {"wave count 32", good_start + "coodinate,32\n"},
        {"wave count -1", good_start + "coodinate,-1\n"},
        {"envelope count 32", good_start + "envelope,32\n"},
        {"wave y 128", good_start + "coodinate,2\n0,0\n10,128\n"},
        {"wave y -129", good_start + "coodinate,1\n0,-129\n"},
        {"wave x 256", good_start + "coodinate,1\n256,0\n"},
        {"wave x decreasing", good_start + "coodinate,3\n0,0\n20,5\n19,5\n"},
        {"a point missing its y", good_start + "coodinate,2\n0,0\n10\n"},
        {"fewer points than counted", good_start + "coodinate,3\n0,0\n10,5\n"},
        {"envelope y 129", good_start + "envelope,1\n0,129\n"},
        {"envelope x below 0", good_start + "envelope,2\n0,1\n-1,5\n"},
        {"an undecodable byte", good_start + "channel,1\nvolume,\xff\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocBench b;
        rztest::TempDir dir;
        // Unit B is moved off the defaults, so a refusal that reset the document would differ from
        // the snapshot.
        b.doc.unit(1)->volume = 50;
        b.doc.unit(1)->tuning = 0.5f;
        const rztest::DocShot before = shot_of(b.doc);
        EXPECT_FALSE(vtext_read(b.doc, c.text, dir / "v.txt"));
        EXPECT_EQ(shot_of(b.doc), before);
    }
}

// A voice text holds two units of at most 31 wave and 31 envelope points, a few kilobytes: a
// file beyond 64 KB is refused unread (a sparse file of 50 MB of zeros, or line ends behind a
// good text, which the table would hold whole), while the longest text the editor writes reads.
TEST(VoiceText, ATextBeyondItsSizeLimitIsRefusedUnread) {
    constexpr size_t k_limit = 64 * 1024;
    const std::string good = "rzvoice\nversion,0800\nchannel,0\nvolume,3\n";
    struct Case {
        const char* name;
        size_t padding; // line ends behind the good text, up to this size
        int64_t sparse; // or a sparse file of this size behind it
        bool ok;
    };
    const Case cases[] = {
        {"line ends up to the limit", k_limit, 0, true},
        {"a line end more", k_limit + 1, 0, false},
        {"a sparse file of 50 MB", 0, 50 * 1000 * 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocBench b;
        rztest::TempDir dir;
        const fs::path at = dir / "v.txt";
        std::string text = good;
        // The padded text is exactly `padding` bytes long: good.size() + (padding - good.size()).
        // So 65536 bytes pass and 65537 are refused.
        if (c.padding) text.append(c.padding - good.size(), '\n');
        rztest::write_file(at, text);
        // resize_file extends the file with zeros to 50,000,000 bytes, far over the limit, and the
        // read must refuse it.
        if (c.sparse) fs::resize_file(at, static_cast<uintmax_t>(c.sparse));
        const rztest::DocShot before = shot_of(b.doc);
        EXPECT_EQ(b.doc.WoiceText_Read(at.u16string().c_str()), c.ok);
        // Volume 3 comes from the good text, which shows that the padded file was parsed and its
        // trailing empty lines were passed over.
        if (c.ok)
            EXPECT_EQ(b.doc.unit(0)->volume, 3);
        else
            EXPECT_EQ(shot_of(b.doc), before);
    }
    // Both units with every point and the widest numbers the editor keeps.
    DocBench b;
    rztest::TempDir dir;
    // Every field at its widest decimal form: INT32_MIN takes 11 characters, and -3e38 printed as
    // a fixed float has 39 digits before the point.
    for (int u = 0; u < WoiceEdit::k_unit_num; u++) {
        rznaVoiceUnit* unit = b.doc.unit(u);
        unit->volume = INT32_MIN;
        unit->pan = INT32_MIN;
        unit->tuning = -3.0e38f;
        unit->wave_type = rznaWAVE_OVERTONE;
        unit->wave_num = WoiceEdit::k_wave_points;
        for (int i = 0; i < WoiceEdit::k_wave_points; i++) {
            unit->wave_points[i] = {INT32_MIN, INT32_MIN};
            unit->envelope_points[i] = {INT32_MIN, INT32_MIN};
        }
    }
    const std::string widest = vtext_write(b.doc, dir / "w.txt");
    // The longest text stays under 16 KB, a quarter of the read limit, so anything the editor
    // writes can be read back.
    EXPECT_LT(widest.size(), k_limit / 4) << widest.size();
}

TEST(VoiceText, ReadingFollowsTheRowsItNames) {
    struct Case {
        const char* name;
        std::string rows;
        std::vector<std::pair<int32_t, int32_t>> wave;
        std::vector<std::pair<int32_t, int32_t>> envelope_head;
    };
    using P = std::vector<std::pair<int32_t, int32_t>>;
    const Case cases[] = {
        // A vertical step at the start, which the editor's presets make.
        {"a second point at x 0", "coodinate,2\n0,0\n0,10\n", P{{0, 0}, {0, 10}}, P{{0, 96}}},
        {"envelope,0 gives the default envelope", "envelope,0\n", P{{0, 0}, {64, 64}, {192, -64}},
         P{{0, 96}}},
        {"empty envelope points after the first take no slot", "envelope,4\n0,0\n0,0\n10,20\n0,0\n",
         P{{0, 0}, {64, 64}, {192, -64}}, P{{0, 0}, {10, 20}}},
        {"cells are trimmed and CR LF ends lines", "coodinate , 2\r\n 0 , 1 \r\n  5,\t-3\r\n",
         P{{0, 1}, {5, -3}}, P{{0, 96}}},
        {"unknown rows and overtone points are skipped", "overtone,2\n1,128\n2,3\nfoo,1\n",
         P{{0, 0}, {64, 64}, {192, -64}}, P{{0, 96}}},
        {"a count of 0 empties the wave", "coodinate,0\n", P{}, P{{0, 96}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocBench b;
        rztest::TempDir dir;
        // No version row is given: the header and a channel row are enough for the rows under
        // test.
        ASSERT_TRUE(vtext_read(b.doc, "rzvoice\nchannel,0\n" + c.rows, dir / "v.txt"));
        const rztest::UnitShot a = shot_of(*b.doc.unit(0));
        EXPECT_EQ(a.wave, c.wave);
        // The envelope's head is compared up to the expected count. The next slot must be zero,
        // and the release slot must keep the default document's tail of {1, 0}.
        P head(a.envelope.begin(), a.envelope.begin() + static_cast<long>(c.envelope_head.size()));
        EXPECT_EQ(head, c.envelope_head);
        EXPECT_EQ(a.envelope[c.envelope_head.size()], (std::pair<int32_t, int32_t>{0, 0}));
        EXPECT_EQ(a.envelope[WoiceEdit::k_release_index], (std::pair<int32_t, int32_t>{1, 0}));
    }
}

TEST(VoiceText, NumbersKeepTheCFormUnderACommaLocale) {
    rztest::NumericLocale locale;
    // Without a comma locale the test cannot show anything, so it is skipped instead of passing
    // trivially.
    if (!locale.use_comma_locale()) GTEST_SKIP() << "no locale with a decimal comma could be made";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%f", 0.5);
    // Proves that the process locale really writes a comma, so a writer that follows the locale
    // would fail the find below.
    ASSERT_STREQ(probe, "0,500000") << "the process locale writes a comma";

    DocBench b;
    rztest::TempDir dir;
    b.doc.unit(0)->tuning = 1.0128f;
    const std::string text = vtext_write(b.doc, dir / "v.txt");
    EXPECT_NE(text.find("\ntuning,1.012800\n"), std::string::npos) << text;
    // Reset before reading, so getting 1.0128f back proves that "1.012800" was parsed with a
    // point.
    b.doc.unit(0)->tuning = 1.0f;
    ASSERT_TRUE(vtext_read(b.doc, text, dir / "v.txt"));
    EXPECT_EQ(b.doc.unit(0)->tuning, 1.0128f);
}

TEST(VoiceText, AFailedWriteKeepsTheOldFileAndAnswersFalse) {
    const rzpFault faults[] = {rzpFault::write, rzpFault::flush, rzpFault::sync, rzpFault::close,
                               rzpFault::rename};
    // Each fault is armed for one write. The write must answer false, the old bytes must stay, and
    // no temporary file may be left beside the target.
    for (rzpFault fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault));
        DocBench b;
        rztest::TempDir dir;
        const fs::path target = dir / "kept.txt";
        rztest::write_file(target, "the user's old file");
        rzp_fault_arm(fault);
        EXPECT_FALSE(b.doc.WoiceText_Write(target.u16string().c_str()));
        // Disarmed at once, so each case's fault reaches only its own write.
        rzp_fault_clear();
        EXPECT_EQ(rztest::read_file(target), "the user's old file");
        EXPECT_EQ(rztest::names_in(dir.path), std::vector<std::string>{"kept.txt"});
    }
    DocBench b;
    rztest::TempDir dir;
    // A folder that does not exist also makes the write answer false.
    EXPECT_FALSE(b.doc.WoiceText_Write((dir / "no_folder" / "v.txt").u16string().c_str()));
}

TEST(VoiceText, AnUninitialisedDocumentNeitherWritesNorReads) {
    // Never given a player through init: writing and reading must both answer false, and writing
    // creates no file.
    WoiceEdit doc;
    rztest::TempDir dir;
    rztest::write_file(dir / "v.txt", "rzvoice\n");
    EXPECT_FALSE(doc.WoiceText_Write((dir / "w.txt").u16string().c_str()));
    EXPECT_FALSE(doc.WoiceText_Read((dir / "v.txt").u16string().c_str()));
    EXPECT_FALSE(fs::exists(dir / "w.txt"));
}

} // namespace
