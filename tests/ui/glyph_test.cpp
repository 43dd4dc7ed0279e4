// Glyph surfaces over IPAGothic: what a character leaves in the texture, where, and what
// comes back after the surfaces are rebuilt. Skipped where the font is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/dxdraw.h"
#include "framework/ui/glyph.h"
#include "ui_fixture.h"

using namespace rzui_test;

namespace {

constexpr int surface = 30;
// The word is built with bytes in R, G, B, A order. colour_texel is how a mode 1 texel holds the
// same colour.
constexpr uint32_t colour = rgba(0x20, 0x40, 0x60, 0xFF); // bytes R, G, B, A
constexpr uint32_t colour_texel = 0xFF204060u;
// Shift-JIS codes: a kanji, a half-width katakana, a full black square.
constexpr int kanji = 0x8ABF;   // U+6F22
constexpr int half_kana = 0xB1; // U+FF71
constexpr int black_square = 0x81A1;

// The test looks for IPAGothic at the two paths checked here and skips when neither exists.
bool have_ipagothic() {
    return std::filesystem::exists("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf") ||
           std::filesystem::exists("/usr/share/fonts/truetype/fonts-japanese-gothic.ttf");
}

qowGlyphFontDesc desc_of(uint32_t mode, int capacity_cell = 32) {
    qowGlyphFontDesc d;
    // Both cell sides take capacity_cell, the largest glyph box the surface will accept.
    d.cell_width = d.cell_height = static_cast<uint32_t>(capacity_cell);
    d.mode = mode;
    const char16_t face[] = u"MS Gothic";
    // sizeof covers the terminating zero too, so the face is copied with its terminator.
    for (size_t i = 0; i < sizeof face / sizeof face[0]; i++)
        d.face[i] = face[i];
    d.height = 12;
    d.colour = colour;
    return d;
}

class Glyphs : public ::testing::Test {
  protected:
    // start_qt runs once for the whole suite and rzp_qt_stop once after it.
    static void SetUpTestSuite() { start_qt(); }
    static void TearDownTestSuite() { rzp_qt_stop(); }
    void SetUp() override {
        if (!have_ipagothic()) GTEST_SKIP() << "IPAGothic is not installed";
        target_.reset(rzpOffscreenTarget_create(64, 64));
        draw_ = std::make_unique<qowDxDraw>(program_.folder());
        ASSERT_TRUE(draw_->init(target_.get()));
    }
    void make(uint32_t mode, int capacity = 1024, int width = 112, int height = 32) {
        // A blank surface must exist in the slot before create_glyph_surface turns it into a glyph
        // surface. The false argument selects byte codes rather than the UTF-16 codes
        // WideCodesAreUtf16 uses.
        ASSERT_EQ(draw_->create_blank_surface(width, height, 0, surface), surface);
        const qowGlyphFontDesc d = desc_of(mode);
        ASSERT_TRUE(draw_->create_glyph_surface(surface, &d, capacity, false));
    }
    const rzpImage* tex() const { return draw_->get_surface(surface)->texture; }
    // Inked texels inside [x0, x1) × [y0, y1).
    int ink(int x0, int y0, int x1, int y1) const {
        // A texel counts as ink when it is nonzero.
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                n += rzpImage_pixel(tex(), x, y) ? 1 : 0;
        return n;
    }
    std::vector<uint32_t> texels() const {
        // The texels are returned in rows, top to bottom, so two calls compare texel for texel.
        std::vector<uint32_t> out;
        for (int y = 0; y < rzpImage_height(tex()); y++)
            for (int x = 0; x < rzpImage_width(tex()); x++)
                out.push_back(rzpImage_pixel(tex(), x, y));
        return out;
    }

    ProgramFolder program_;
    std::unique_ptr<rzpDrawTarget, TargetDelete> target_;
    std::unique_ptr<qowDxDraw> draw_;
};

TEST_F(Glyphs, ModeOneTexelsAreEmptyOrTheColourWord) {
    make(1);
    const qoFRect line{0, 0, 112, 32};
    // "Ab", a kanji, a half-width kana.
    const char text[] = {'A', 'b', static_cast<char>(0x8A), static_cast<char>(0xBF), static_cast<char>(0xB1),
                         0};
    // The kanji takes two bytes and the half-width kana one, so the string holds four characters
    // and four cells.
    ASSERT_TRUE(draw_->put_text(surface, text, &line, 1.0f));
    EXPECT_EQ(draw_->get_surface(surface)->cell_count, 4);
    int inked = 0;
    for (uint32_t t : texels()) {
        // Mode 1 has no partial coverage: each texel is either empty or the full colour word.
        ASSERT_TRUE(t == 0 || t == colour_texel) << std::hex << t;
        inked += t ? 1 : 0;
    }
    EXPECT_GT(inked, 40);
    // Characters advance by their black box and the spacing: they do not pile up.
    const qowGlyphCell* cells = draw_->get_surface(surface)->cells;
    for (int i = 1; i < 4; i++)
        EXPECT_GT(cells[i].x, cells[i - 1].x);
}

// How many 8-connected pieces the ink of [0, side) × [0, side) falls into.
int glyph_ink_pieces(const rzpImage* texture, int side) {
    // seen holds one flag per texel, stored row by row.
    std::vector<int> seen(static_cast<size_t>(side) * side, 0);
    int pieces = 0;
    for (int y0 = 0; y0 < side; y0++)
        for (int x0 = 0; x0 < side; x0++) {
            if (!rzpImage_pixel(texture, x0, y0) || seen[static_cast<size_t>(y0) * side + x0]) continue;
            pieces++;
            // An explicit stack floods each new piece across all eight neighbours and marks texels
            // as it pushes them, so each texel is pushed at most once.
            std::vector<std::pair<int, int>> stack{{x0, y0}};
            seen[static_cast<size_t>(y0) * side + x0] = 1;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= side || ny >= side) continue;
                        int& s = seen[static_cast<size_t>(ny) * side + nx];
                        if (s || !rzpImage_pixel(texture, nx, ny)) continue;
                        s = 1;
                        stack.push_back({nx, ny});
                    }
            }
        }
    return pieces;
}

// One bit a dot at the names' 12-dot cell: a letter drawn in one stroke keeps every stroke
// whole. Cutting antialiased coverage at half lost the thin ones ("r" without its stem, "a"
// and "s" in pieces).
TEST_F(Glyphs, ModeOneLettersKeepTheirStrokes) {
    const qoFPoint at{0, 0};
    for (const char c : std::string("abcdefghklmnopqrstuvwxyzACGRS3568")) {
        // Each letter gets a fresh surface, so ink from the previous letter can't join this one's
        // pieces.
        make(1, 1024, 32, 32);
        ASSERT_TRUE(draw_->put_glyph(surface, static_cast<unsigned char>(c), &at, nullptr)) << c;
        EXPECT_EQ(glyph_ink_pieces(tex(), 32), 1) << "'" << c << "' falls apart";
    }
    // The stem of "r" runs from its shoulder to the baseline: a column inked in every row.
    make(1, 1024, 32, 32);
    qoFPoint box{0, 0};
    ASSERT_TRUE(draw_->put_glyph(surface, 'r', &at, &box));
    // top and bottom bound the inked rows. longest is the most inked texels in any one column
    // between them.
    int top = 32, bottom = -1, longest = 0;
    for (int y = 0; y < 32; y++)
        if (ink(0, y, 32, y + 1)) {
            top = std::min(top, y);
            bottom = y;
        }
    for (int x = 0; x < 32; x++)
        longest = std::max(longest, ink(x, top, x + 1, bottom + 1));
    EXPECT_GE(bottom - top + 1, 5) << "an x-height of 12-dot text";
    // A column inked in every row from top to bottom is the unbroken stem.
    EXPECT_EQ(longest, bottom - top + 1);
}

TEST_F(Glyphs, AKanjiAndAHalfWidthKanaInkTheirCells) {
    make(1);
    qoFPoint adv{0, 0};
    const qoFPoint at_kanji{0, 0}, at_kana{40, 0};
    ASSERT_TRUE(draw_->put_glyph(surface, kanji, &at_kanji, &adv));
    // The advance of a 12-high kanji is more than 6 and no more than the 32-dot cell.
    EXPECT_GT(adv.x, 6.0f);
    EXPECT_LE(adv.x, 32.0f);
    EXPECT_GT(adv.y, 6.0f);
    EXPECT_LE(adv.y, 32.0f);
    ASSERT_TRUE(draw_->put_glyph(surface, half_kana, &at_kana, nullptr));
    // The kanji cell is 0..32 and the kana cell is 40..72. Everything else on the 112-wide line
    // must stay empty.
    const int kanji_ink = ink(0, 0, 32, 32), kana_ink = ink(40, 0, 72, 32);
    EXPECT_GT(kanji_ink, 20);
    EXPECT_GT(kana_ink, 5);
    EXPECT_LT(kana_ink, kanji_ink) << "the half-width kana is the smaller glyph";
    EXPECT_EQ(ink(32, 0, 40, 32) + ink(72, 0, 112, 32), 0) << "nothing outside the two cells";
    EXPECT_EQ(draw_->get_surface(surface)->cells[1].code, half_kana) << "a one-byte character keeps its byte";
}

TEST_F(Glyphs, TextEdgeCases) {
    make(1, 1024);
    const qoFRect line{0, 0, 112, 32};
    const char trailing_lead[] = {'A', 'B', static_cast<char>(0x8A), 0};
    // The lone lead byte 0x8A has no second byte, so put_text fails after recording A and B.
    EXPECT_FALSE(draw_->put_text(surface, trailing_lead, &line, 0));
    EXPECT_EQ(draw_->get_surface(surface)->cell_count, 2) << "the characters before the lead byte stay";

    draw_->reset_glyph_cells(surface);
    // The rectangle has zero width, so even one letter fails and no cell is recorded.
    const qoFRect no_room{20, 0, 20, 32};
    EXPECT_FALSE(draw_->put_text(surface, "A", &no_room, 0));
    EXPECT_EQ(draw_->get_surface(surface)->cell_count, 0);

    const char kana[] = {static_cast<char>(0xB1), static_cast<char>(0xB2), 0};
    EXPECT_TRUE(draw_->put_text(surface, kana, &line, 0));
    EXPECT_EQ(draw_->get_surface(surface)->cell_count, 2) << "half-width katakana are one byte each";
}

TEST_F(Glyphs, AFullCellListRefusesUntilReset) {
    make(1, 1024);
    const qoFPoint at{0, 0};
    // The capacity is 1024 cells. The 1025th put is refused until the cell list is reset.
    for (int i = 0; i < 1024; i++)
        ASSERT_TRUE(draw_->put_glyph(surface, 'A', &at, nullptr)) << i;
    EXPECT_FALSE(draw_->put_glyph(surface, 'A', &at, nullptr));
    draw_->reset_glyph_cells(surface);
    EXPECT_TRUE(draw_->put_glyph(surface, 'A', &at, nullptr));
}

TEST_F(Glyphs, AGlyphPastTheTexturesEdgeWritesOnlyInside) {
    make(1);
    // At (100, 20) the kanji's cell runs past the texture's 112 × 32 edge on both axes. Only the
    // part inside is inked.
    const qoFPoint at{100, 20};
    ASSERT_TRUE(draw_->put_glyph(surface, kanji, &at, nullptr));
    EXPECT_GT(ink(100, 20, 112, 32), 0);
    EXPECT_EQ(draw_->get_surface(surface)->cell_count, 1) << "the cell is recorded all the same";
    const qoFPoint before{-6, -6};
    // A position above and to the left of the texture is still accepted.
    EXPECT_TRUE(draw_->put_glyph(surface, kanji, &before, nullptr));
}

TEST_F(Glyphs, ModeTwoFullCoverageIsAlpha251) {
    make(2);
    const qoFPoint at{0, 0};
    ASSERT_TRUE(draw_->put_glyph(surface, black_square, &at, nullptr));
    uint32_t top = 0;
    // Only the red channel is checked against alpha. The highest alpha is expected to be 251 for a
    // full black square in mode 2.
    for (uint32_t t : texels()) {
        if ((t >> 24) > top) top = t >> 24;
        // Premultiplied: no channel above alpha.
        ASSERT_LE((t >> 16) & 0xFF, t >> 24);
    }
    EXPECT_EQ(top, 251u);
}

TEST_F(Glyphs, RestoreGivesTheSameTexture) {
    make(1);
    const qoFRect line{0, 0, 112, 32};
    const char text[] = {'r', 'z', static_cast<char>(0x8A), static_cast<char>(0xBF), 0};
    // Three cells go into the list: 'r', 'z' and the two-byte kanji.
    ASSERT_TRUE(draw_->put_text(surface, text, &line, 2.0f));
    const std::vector<uint32_t> before = texels();
    draw_->mark_device_lost();
    draw_->set_view(0, 0, 64, 64, 0, 0);
    bool reset = false;
    ASSERT_TRUE(draw_->begin_frame(&reset));
    // The lost device is rebuilt in begin_frame. The glyph texture must come back texel for texel
    // with its three cells.
    EXPECT_TRUE(reset);
    draw_->end_frame();
    EXPECT_EQ(texels(), before);
    EXPECT_EQ(draw_->get_surface(surface)->cell_count, 3) << "restoring does not extend the cell list";
}

TEST_F(Glyphs, DescriptionsAreChecked) {
    ASSERT_EQ(draw_->create_blank_surface(32, 32, 0, surface), surface);
    qowGlyphFontDesc d = desc_of(1);
    // Filling every element with 'M' leaves the face without a terminating zero.
    for (char16_t& c : d.face)
        c = u'M';
    EXPECT_FALSE(draw_->create_glyph_surface(surface, &d, 4, false)) << "a face without its terminator";
    d = desc_of(3);
    EXPECT_FALSE(draw_->create_glyph_surface(surface, &d, 4, false)) << "mode 3";
    d = desc_of(1);
    d.cell_width = 0;
    EXPECT_FALSE(draw_->create_glyph_surface(surface, &d, 4, false));
    d = desc_of(1);
    ASSERT_TRUE(draw_->create_glyph_surface(surface, &d, 4, false));
    // A 64-character face is refused, as are slot 64 and slot -1. A negative height and a true
    // last argument are accepted.
    EXPECT_FALSE(draw_->set_glyph_font(surface, std::u16string(64, u'M').c_str(), 12, false));
    EXPECT_TRUE(draw_->set_glyph_font(surface, u"MS UI Gothic", -16, true));
    EXPECT_FALSE(draw_->set_glyph_font(64, u"MS Gothic", 12, false));
    EXPECT_FALSE(draw_->set_glyph_color(-1, colour));
    // A glyph larger than the cell is refused.
    d = desc_of(1, 4);
    ASSERT_TRUE(draw_->create_glyph_surface(surface, &d, 4, false));
    const qoFPoint at{0, 0};
    EXPECT_FALSE(draw_->put_glyph(surface, kanji, &at, nullptr));
}

TEST_F(Glyphs, WideCodesAreUtf16) {
    ASSERT_EQ(draw_->create_blank_surface(64, 32, 0, surface), surface);
    const qowGlyphFontDesc d = desc_of(1);
    // With the last argument true, codes are UTF-16 units, so 0x6F22 is the kanji itself.
    ASSERT_TRUE(draw_->create_glyph_surface(surface, &d, 8, true));
    const qoFPoint at{0, 0};
    EXPECT_TRUE(draw_->put_glyph(surface, 0x6F22, &at, nullptr));
    EXPECT_FALSE(draw_->put_glyph(surface, 0xD800, &at, nullptr)) << "a lone surrogate";
    // An inkless character is a 1 × 1 box at the pen: it advances by one dot.
    qoFPoint adv{0, 0};
    EXPECT_TRUE(draw_->put_glyph(surface, ' ', &at, &adv));
    // The space has no ink, so its box is 1 × 1 and the advance is one dot.
    EXPECT_EQ(adv.x, 1.0f);
}

} // namespace
