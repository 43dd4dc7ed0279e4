// Sprite digits and tiles against the drawing log (the puts they make, in order), and the
// splash against the pixels it presents.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "framework/base/clock.h"
#include "framework/ui/digits.h"
#include "ui_fixture.h"

using namespace rzui_test;

namespace {

class Digits : public BoundSheetTest<2> {
  protected:
    // The log as text: each put as its cell ("7", "-", ".", or the source's left edge) @ x.
    std::string cells() {
        std::ostringstream out;
        for (const LoggedCall& c : log_.calls) {
            if (c.kind != 'p') continue;
            if (out.tellp() > 0) out << ' ';
            if (c.rect.top == 96 && c.rect.bottom == 104 && c.rect.left < 80)
                out << static_cast<int>(c.rect.left) / 8;
            else if (c.rect.left == 80 && c.rect.top == 96)
                out << '-';
            else if (c.rect.left == 88 && c.rect.top == 96)
                out << '.';
            else
                out << '[' << c.rect.left << ']';
            out << '@' << c.x;
        }
        log_.calls.clear();
        return out.str();
    }
};

// The field has one 8-unit cell per width step, starting at x 100, so width 3 covers 100, 108 and
// 116, and the value ends in the last cell.
TEST_F(Digits, IntegersFillTheirFieldFromTheRight) {
    struct Case {
        int value, flags;
        const char* cells;
    };
    // A value too wide for its field prints as all nines. For a negative value that overflows, the
    // sign goes one cell left of the field: -5000 in two cells gives nines at 100 and 108 with the
    // sign at 92. A negative value that fits puts its sign inside the field, as -5 in three shows.
    // Zero still prints one digit, and width 0 prints nothing.
    const Case cases[] = {
        {7, 3, "7@116"},
        {1234, 3, "9@100 9@108 9@116"},
        {-5, 3, "-@108 5@116"},
        {-5000, 2, "-@92 9@100 9@108"},
        {0, 2, "0@108"},
        {42, 0, ""},
        {7, 7, "7@140"}, // widths past the table's six take six
        {-1234567, 15, "-@92 9@100 9@108 9@116 9@124 9@132 9@140"},
        {305, 0x13, "3@100 0@108 5@116"}, // only the low four bits are the width
    };
    // Each case runs on the same fixture, and cells() empties the log, so the puts of one case
    // never reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.flags);
        digits_put_int(100, 10, c.value, c.flags);
        EXPECT_EQ(cells(), c.cells);
    }
}

// The fixed form always puts one integer digit, the point and five decimals, seven cells from x
// 100. 1.234567 rounds its last place to 7. 12.5 needs two integer digits, so every digit becomes
// 9. A negative value prints as zeros.
TEST_F(Digits, FixedAndFloatForms) {
    digits_put_fixed5(100, 10, 1.234567f, nullptr);
    EXPECT_EQ(cells(), "1@100 .@108 2@116 3@124 4@132 5@140 7@148");
    digits_put_fixed5(100, 10, 12.5f, nullptr);
    EXPECT_EQ(cells(), "9@100 .@108 9@116 9@124 9@132 9@140 9@148");
    digits_put_fixed5(100, 10, -0.1f, nullptr);
    EXPECT_EQ(cells(), "0@100 .@108 0@116 0@124 0@132 0@140 0@148");

    struct Case {
        float value;
        int decimals;
        const char* cells;
        float end;
    };
    // The fourth field is the x just past the last cell, which is what digits_put_float returns:
    // four cells from 100 end at 132. Rounding can add a digit, so 9.999 at two places becomes
    // "10.00". Negatives print as zero. 5e6 keeps six integer nines before the point.
    const Case cases[] = {
        {3.14159f, 2, "3@100 .@108 1@116 4@124", 132},
        {0.05f, 1, "0@100 .@108 1@116", 124},
        {120.0f, 0, "1@100 2@108 0@116", 124},
        {1.96f, 1, "2@100 .@108 0@116", 124}, // the rounded fraction carries
        {0.96f, 1, "1@100 .@108 0@116", 124},
        {9.999f, 2, "1@100 0@108 .@116 0@124 0@132", 140},
        {-2.5f, 1, "0@100 .@108 0@116", 124},
        {5e6f, 1, "9@100 9@108 9@116 9@124 9@132 9@140 .@148 9@156", 164},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(digits_put_float(100, 10, c.value, c.decimals), c.end);
        EXPECT_EQ(cells(), c.cells);
    }
    // The width form right-aligns the integer part in a field of that many cells. For 7.5 in three
    // cells the 7 lands at 116, then the point and the 5 follow, ending at 140. 1234.5 is too wide
    // for three cells, so it prints as nines.
    EXPECT_EQ(digits_put_float_width(100, 10, 7.5f, 3, 1), 140.0f);
    EXPECT_EQ(cells(), "7@116 .@124 5@132");
    EXPECT_EQ(digits_put_float_width(100, 10, 1234.5f, 3, 2), 148.0f);
    EXPECT_EQ(cells(), "9@100 9@108 9@116 .@124 9@132 9@140");
    digits_put_float_width(100, 10, 1.96f, 2, 1);
    EXPECT_EQ(cells(), "2@108 .@116 0@124");
}

// set_view's last two arguments are the view origin (30, 20). The plain put adds that origin to x
// and y and clips to the view rectangle. The _clip form draws at the raw position and passes the
// caller's clip through as given.
TEST_F(Digits, ClipDrawsWithoutTheViewOrigin) {
    draw_->set_view(0, 0, 200, 100, 30, 20);
    digits_put_int(100, 10, 5, 1);
    ASSERT_EQ(log_.calls.size(), 1u);
    EXPECT_EQ(log_.calls[0].x, 130.0f) << "without a clip the view origin is added";
    EXPECT_EQ(log_.calls[0].y, 30.0f);
    EXPECT_EQ(log_.calls[0].clip.left, 30.0f) << "and the view rectangle clips";
    log_.calls.clear();
    const qoFRect clip{0, 0, 105, 50};
    digits_put_int_clip(100, 10, 5, 1, &clip);
    ASSERT_EQ(log_.calls.size(), 1u);
    EXPECT_EQ(log_.calls[0].x, 100.0f);
    EXPECT_EQ(log_.calls[0].clip.right, 105.0f);
}

TEST_F(Digits, TilesRepeatTheirCells) {
    // Three 10-wide cells tile a 30-wide rectangle. An offset of 25 is two whole cells plus 5, so
    // drawing starts at x -5 with the third cell and steps by 10 until the rectangle is covered,
    // which takes four puts.
    const qoFRect cells3[3] = {{0, 0, 10, 4}, {10, 0, 20, 4}, {20, 0, 30, 4}};
    const qoFRect rect{0, 50, 30, 54};
    EXPECT_EQ(tile_put_horizontal(&rect, cells3, 3, 25, sheet), 0);
    EXPECT_EQ(cells(), "[20]@-5 [0]@5 [10]@15 [20]@25");
    // Negative offsets wrap the other way: −25 starts 5 units in, at cell −3 mod 3.
    tile_put_horizontal(&rect, cells3, 3, -25, sheet);
    EXPECT_EQ(cells(), "[0]@-5 [10]@5 [20]@15 [0]@25");
    EXPECT_EQ(tile_put_horizontal(&rect, cells3, 0, 0, sheet), 0);
    // Each of these has a zero or inverted width or height, or a count below one, and none of them
    // adds a put to the log.
    const qoFRect zero[1] = {{5, 0, 5, 4}}, narrow[1] = {{10, 0, 6, 4}}, low[1] = {{0, 10, 4, 6}};
    tile_put_horizontal(&rect, zero, 1, 0, sheet);
    tile_put_horizontal(&rect, narrow, 1, 0, sheet);
    tile_put_vertical(&rect, low, 1, 0, sheet);
    tile_put_vertical(&rect, cells3, -1, 0, sheet);
    EXPECT_EQ(cells(), "") << "no count, or a cell under one unit, draws nothing";

    const qoFRect column{40, 0, 44, 12};
    const qoFRect tall[2] = {{0, 0, 4, 5}, {4, 0, 8, 5}};
    // An offset of 7 over 5-high cells is one cell plus 2, so the first put is at y -2 with the
    // second cell (left 4). Puts follow at 3 and 8, and the 12-high column ends there, giving
    // three puts.
    tile_put_vertical(&column, tall, 2, 7, sheet);
    ASSERT_EQ(log_.calls.size(), 3u);
    EXPECT_EQ(log_.calls[0].y, -2.0f);
    EXPECT_EQ(log_.calls[0].rect.left, 4.0f);
    EXPECT_EQ(log_.calls[2].y, 8.0f);
    for (const LoggedCall& c : log_.calls)
        EXPECT_EQ(c.clip.top, 0.0f) << "each is clipped to the rectangle";
}

class Splash : public ::testing::Test {
  protected:
    // The manual clock is installed for each test and removed afterwards, so the splash timing
    // reads it and later tests don't.
    void SetUp() override { qoClock_set(&clock_); }
    void TearDown() override { qoClock_set(nullptr); }
    qoManualClock clock_{0, 5000};
};

TEST_F(Splash, ShowsTheLogoAtTwiceItsSizeCentredOnBlack) {
    ProgramFolder program;
    // The logo's left half red, right half green.
    std::vector<uint32_t> logo;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 80; x++)
            logo.push_back(x < 40 ? rgba(255, 0, 0, 255) : rgba(0, 255, 0, 255));
    // The logo is 80 × 16, left half red and right half green. Scaled by 2.0 it becomes 160 × 32,
    // which puts the red/green boundary at x 200 on the 400-wide target.
    program.write_png("logo.png", 80, 16, logo);
    std::unique_ptr<rzpDrawTarget, TargetDelete> target(rzpOffscreenTarget_create(400, 300));
    qowDxDraw draw(program.folder());
    ASSERT_TRUE(draw.init(target.get()));
    ASSERT_TRUE(splash_put_logo(nullptr, &draw, 1, 2.0f));
    ASSERT_EQ(target->get_present_count(), 1) << "presented at once";
    const rzpImage* shown = target->get_presented();
    struct Dot {
        int x, y;
        uint32_t want;
    };
    // 160 × 32 at ((400 − 160) / 2, (300 − 32) / 2) = (120, 134).
    const Dot dots[] = {
        {0, 0, 0xFF000000u},     {119, 150, 0xFF000000u}, {120, 134, 0xFFFF0000u}, {199, 165, 0xFFFF0000u},
        {200, 134, 0xFF00FF00u}, {279, 165, 0xFF00FF00u}, {280, 150, 0xFF000000u}, {200, 133, 0xFF000000u},
        {200, 166, 0xFF000000u}, {399, 299, 0xFF000000u},
    };
    for (const Dot& d : dots)
        EXPECT_EQ(rzpImage_pixel(shown, d.x, d.y), d.want) << d.x << ", " << d.y;
    // The clock hasn't moved since the logo was shown, so elapsed time is 0. After 600 ms it is
    // 600, which is more than the 500 handed to splash_wait.
    EXPECT_EQ(splash_elapsed_ms(), 0u);
    clock_.advance_ms(600);
    EXPECT_EQ(splash_elapsed_ms(), 600u);
    splash_wait(500); // already past: returns at once
}

} // namespace
