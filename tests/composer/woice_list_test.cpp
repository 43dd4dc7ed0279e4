// The voice list drawn: the format icons of each kind of voice (PCM by channels, bits and rate,
// Ogg Vorbis with its own rate cells, noise, voice files by their voice count, and a voice file
// without voices), the name rows with their numbers, names rendered in the colour of their type,
// and the header strip.
#include <map>

#include "ogg_encoder.h"
#include "views_fixture.h"
#include "composer/ui/woice_list.h"

namespace rztest {
namespace {

constexpr qoFRect k_type[4] = {{0, 320, 32, 336}, {0, 336, 32, 352}, {0, 352, 32, 368}, {0, 368, 32, 384}};
constexpr qoFRect k_channels[2] = {{120, 320, 144, 336}, {120, 336, 144, 352}};
constexpr qoFRect k_bits[2] = {{88, 320, 120, 336}, {88, 336, 120, 352}};
constexpr qoFRect k_voices[2] = {{144, 320, 160, 336}, {144, 336, 160, 352}};
constexpr qoFRect k_samples{88, 352, 120, 368};
constexpr qoFRect k_other_rate{200, 320, 208, 328};
inline qoFRect rate_cell(int i) {
    return {32, 320.0f + 16 * i, 88, 336.0f + 16 * i};
}

// One voice of the test song and the row it must show (cells left to right, the sample count).
struct Row {
    std::string what;
    std::vector<Put> cells; // x relative to the field's left, y 0
    std::string count;      // "" for no digits
};

class WoiceListTest : public ViewsTest {
  protected:
    static Put at(float x, const qoFRect& cell) { return {x, 0, if_surface_fields, cell}; }
    static Row pcm_row(int channels, int bits, int cell, const std::string& what) {
        return {what,
                {at(0, k_type[0]), at(32, k_channels[channels - 1]), at(56, k_bits[bits / 8 - 1]),
                 at(88, cell >= 0 ? rate_cell(cell) : k_other_rate), at(196, k_samples)},
                "16"};
    }
    static Row ogg_row(int channels, int cell, const std::string& what) {
        return {
            what,
            {at(0, k_type[3]), at(32, k_channels[channels - 1]), at(88, rate_cell(cell)), at(196, k_samples)},
            "5000"};
    }
};

TEST_F(WoiceListTest, EachVoiceShowsItsFormatAsIcons) {
    ProjectBuilder p = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    std::vector<Row> rows;
    // PCM: the four rates with cells of their own, and 32000 Hz, which PCM shows as "other".
    const int pcm_rates[] = {11025, 22050, 44100, 48000, 32000};
    for (int channels = 1; channels <= 2; ++channels)
        for (const int bits : {8, 16})
            for (int r = 0; r < 5; ++r) {
                p.mate_pcm(0x6000, 0, static_cast<uint16_t>(channels), static_cast<uint16_t>(bits),
                           static_cast<uint32_t>(pcm_rates[r]), 1.0f, pcm_bytes(channels, bits, 16));
                rows.push_back(pcm_row(channels, bits, r < 4 ? r : -1,
                                       "PCM " + std::to_string(channels) + " ch " + std::to_string(bits) +
                                           " bit " + std::to_string(pcm_rates[r])));
            }
    // Ogg Vorbis: 32000 Hz has its cell there, and so do 24000 and 8000.
    for (const auto& [channels, rate, cell] : {std::tuple{1, 32000, 5}, {2, 24000, 4}, {2, 8000, 6}}) {
        const std::vector<uint8_t> ogg = ogg_encode(ogg_tones(5000, channels, rate), channels, rate);
        ASSERT_FALSE(ogg.empty());
        p.mate_oggv(0x6000, 0, 1.0f, channels, rate, 5000, ogg);
        rows.push_back(
            ogg_row(channels, cell, "Ogg " + std::to_string(channels) + " ch " + std::to_string(rate)));
    }
    p.mate_rzn(0x6000, 0, 1.0f, noise_file(4410, {NoiseLayer{}}));
    rows.push_back({"noise", {at(0, k_type[2]), at(196, k_samples)}, "4410"});
    // Voice files: one voice, two, and three (the units sound the first two: "2").
    for (int voices = 1; voices <= 3; ++voices) {
        VoiceFileVoice v;
        v.wave = {{0, 0}, {128, 64}};
        p.mate_rzv(voice_file(std::vector<VoiceFileVoice>(static_cast<size_t>(voices), v)));
        rows.push_back({"voice file of " + std::to_string(voices),
                        {at(0, k_type[1]), at(32, k_voices[voices >= 2 ? 1 : 0])},
                        ""});
    }
    // A voice file holding no voices: nothing to read beyond its type.
    p.mate_rzv(voice_file({}));
    rows.push_back({"voice file without voices", {at(0, k_type[1])}, ""});
    load(p.end().bytes());
    ASSERT_EQ(service_->woice_num(), static_cast<int>(rows.size()));
    Woice_SetCurrent(0);
    open_views(1280, 800, 0, false);
    logged([] { if_WoiceField_Put(); });

    // The field's background first, then each row's cells at y = 96 + 16 i.
    const std::vector<Fill> f = fills();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0], (Fill{{144, 96, 1264, 784}, 102}));
    std::map<float, std::vector<Put>> by_row;
    for (const Put& put : puts_from(if_surface_fields))
        by_row[put.y].push_back({put.x - 144, 0, put.surface, put.cell});
    std::map<float, std::string> counts;
    for (const DrawCall& c : log_.calls)
        if (c.kind == 'p' && c.surface == if_surface_dialogs) {
            for (int d = 0; d < 10; ++d)
                if (same(c.rect, qoCell_digit(d))) counts[c.y - 4] += static_cast<char>('0' + d);
        }
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        const float y = 96.0f + 16.0f * static_cast<float>(i);
        EXPECT_EQ(by_row[y], rows[i].cells);
        EXPECT_EQ(counts[y], rows[i].count);
    }
    // The count's last digit ends at the samples cell: 6 digits from x + 148.
    for (const Put& put : puts_from(if_surface_dialogs))
        EXPECT_LE(put.x, 144 + 148 + 5 * 8);
    // Clipped to the field, all but the bar beside it.
    for (const DrawCall& c : log_.calls)
        if (c.surface != if_surface_tables) {
            EXPECT_TRUE(same(c.clip, if_WoiceField_GetRect()));
        }
}

TEST_F(WoiceListTest, NameRowsShowNumbersAndTheCurrentVoice) {
    ProjectBuilder p = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    for (int i = 0; i < 12; ++i)
        p.mate_pcm(0x6000, 0, 1, 8, 11025, 1.0f, pcm_bytes(1, 8, 16));
    load(p.end().bytes());
    Woice_SetCurrent(11);
    open_views(640, 480, 0, false);
    logged([] { if_WoiceName_Put(); });
    std::vector<Put> want;
    for (float y = 96; y <= 464; y += 160)
        want.push_back({0, y, if_surface_fields, {368, 0, 512, 160}});
    for (int i = 0; i < 12; ++i) {
        const float y = 96.0f + 16.0f * static_cast<float>(i);
        want.push_back({16, y, if_surface_fields, qoCell_rzk_woice_row});
        if (i == 11) want.push_back({16, y, if_surface_fields, qoCell_rzk_row_highlight});
        want.push_back(
            {40,
             y + 2,
             40 + i / 10,
             {0, 16.0f * static_cast<float>(i % 10), 112, 16.0f * static_cast<float>(i % 10) + 14}});
    }
    EXPECT_EQ(puts_except(if_surface_dialogs), want);
    std::vector<std::string> numbers;
    for (int i = 0; i < 12; ++i)
        numbers.push_back(std::to_string(i));
    EXPECT_EQ(digit_runs(), numbers);
    // One digit right-aligned in two places: "0" at x 28, "10" from x 20.
    EXPECT_EQ(puts_from(if_surface_dialogs).front().x, 28);
    for (const DrawCall& c : log_.calls)
        EXPECT_TRUE(same(c.clip, if_WoiceName_GetRect()));
}

TEST_F(WoiceListTest, NamesAreRenderedInTheColourOfTheirType) {
    ProjectBuilder p = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    p.mate_pcm(0x6000, 0, 1, 8, 11025, 1.0f, pcm_bytes(1, 8, 16));
    p.mate_oggv(0x6000, 0, 1.0f, 1, 22050, 1000, ogg_encode(ogg_tones(1000, 1, 22050), 1, 22050));
    p.mate_rzn(0x6000, 0, 1.0f, noise_file(100, {NoiseLayer{}}));
    VoiceFileVoice v;
    v.wave = {{0, 0}, {128, 64}};
    p.mate_rzv(voice_file({v}));
    p.mate_pcm(0x6000, 0, 1, 8, 11025, 1.0f, pcm_bytes(1, 8, 16));
    for (uint16_t i = 0; i < 5; ++i)
        p.assi_woice(i, "HM");
    load(p.end().bytes());
    open_views(640, 480, 0, false);
    if_WoiceName_RenderAll(nullptr);
    const struct { int row, entry; } cases[] = {{0, 103}, {1, 104}, {2, 106}, {3, 105}, {4, 103}};
    const rzpImage* texels = draw_->get_surface(40)->texture;
    ASSERT_NE(texels, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        int ink = 0;
        for (int y = 16 * c.row; y < 16 * c.row + 16; ++y)
            for (int x = 0; x < 112; ++x) {
                const uint32_t t = rzpImage_pixel(texels, x, y);
                if (!t) continue;
                ++ink;
                EXPECT_EQ(t, entry_argb(c.entry)) << x << ", " << y;
            }
        EXPECT_GT(ink, 10);
    }
}

TEST_F(WoiceListTest, TheHeaderStripHasItsEndsAndARepeatedMiddle) {
    open_views(640, 480, 0, false);
    logged([] { if_WoiceHeader_Put(); });
    const std::vector<Put> got = puts();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got.front(), (Put{144, 48, 52, {176, 88, 184, 136}}));
    EXPECT_EQ(got.back(), (Put{616, 48, 52, {264, 88, 272, 136}}));
    // The middle, 80 dots at a time from x 152, cut at x 616.
    for (size_t i = 1; i + 1 < got.size(); ++i) {
        EXPECT_EQ(got[i], (Put{152.0f + 80.0f * static_cast<float>(i - 1), 48, 52, {184, 88, 264, 136}}));
        EXPECT_TRUE(same(log_.calls[i].clip, {152, 48, 616, 96}));
    }
    EXPECT_EQ(got.size(), 2u + 6u);
}

} // namespace
} // namespace rztest
