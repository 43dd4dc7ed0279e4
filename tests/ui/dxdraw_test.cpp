// The drawer on an offscreen target: surface bookkeeping, view and clip arithmetic, and the
// pixels a frame leaves, checked at named dots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "framework/base/text.h"
#include "framework/ui/dxdraw.h"
#include "ui_fixture.h"

using namespace rzui_test;

namespace {

// A 16 × 16 sheet whose dot (x, y) is (16x, 16y, 0), and a 4 × 1 sheet of a red, a transparent,
// a translucent and a green dot.
constexpr uint32_t red = rgba(255, 0, 0, 255);
// rgba() takes straight, non-premultiplied channels. Alpha 128 here makes the drawer's
// premultiplied texel roughly half of each channel.
constexpr uint32_t translucent = rgba(200, 100, 50, 128);
constexpr uint32_t green = rgba(0, 255, 0, 255);

// Each test gets a 200 × 100 offscreen target and a drawer reading from a program folder that
// holds grad.png and dots.png. The surfaces are loaded by the tests themselves.
class Drawer : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<uint32_t> grad;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                grad.push_back(rgba(16 * x, 16 * y, 0, 255));
        program_.write_png("grad.png", 16, 16, grad);
        program_.write_png("dots.png", 4, 1, {red, 0, translucent, green});
        target_.reset(rzpOffscreenTarget_create(200, 100));
        draw_ = std::make_unique<qowDxDraw>(program_.folder());
        ASSERT_TRUE(draw_->init(target_.get()));
    }

    // The view covers the whole 200 × 100 target. begin_frame clears the back buffer, which the
    // tests expect to read as opaque black 0xFF000000.
    void frame_begin(float ox = 0, float oy = 0) {
        draw_->set_view(0, 0, 200, 100, ox, oy);
        ASSERT_TRUE(draw_->begin_frame());
    }
    // at() reads the back buffer while a frame is still open. shown() reads the image that
    // end_frame last presented.
    uint32_t at(int x, int y) const { return rzpImage_pixel(draw_->get_back_buffer(), x, y); }
    uint32_t shown(int x, int y) const { return rzpImage_pixel(target_->get_presented(), x, y); }

    ProgramFolder program_;
    std::unique_ptr<rzpDrawTarget, TargetDelete> target_;
    std::unique_ptr<qowDxDraw> draw_;
};

// Each channel of src + dst × (255 − a) / 255, within one step.
void expect_over(uint32_t got, uint32_t src, uint32_t dst) {
    // The source is taken as premultiplied, so it is added whole while the destination is scaled
    // by the source's remaining coverage. For alpha 128 over blue 255 the blue channel wants 255 ×
    // 127 / 255 = 127, allowing one step for rounding.
    const uint32_t a = src >> 24;
    for (int shift = 0; shift < 32; shift += 8) {
        const int s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        const int want = s + d * (255 - static_cast<int>(a)) / 255;
        EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), want, 1) << "channel at bit " << shift;
    }
}

TEST_F(Drawer, SlotsAndSizesFollowTheTable) {
    EXPECT_EQ(draw_->load_surface(u"img", u"grad", 5), 5);
    int w = 0, h = 0;
    EXPECT_TRUE(draw_->get_surface_size(5, &w, &h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(draw_->get_surface(5)->kind, qowDxDraw_kind_png);

    // A negative index takes the first free slot from 1; slot 0 is never taken for it.
    EXPECT_EQ(draw_->create_blank_surface(8, 8, 0xFF00FF00u, -1), 1);
    EXPECT_EQ(draw_->create_blank_surface(8, 8, 0xFF00FF00u, -1), 2);
    for (int i = 3; i < 64; i++)
        if (i != 5) {
            ASSERT_EQ(draw_->create_blank_surface(1, 1, 0, i), i);
        }
    EXPECT_EQ(draw_->create_blank_surface(1, 1, 0, -1), 0) << "slots 1..63 are all in use";
}

TEST_F(Drawer, RefusesIndexesOutsideTheTableAndBadSizes) {
    ASSERT_EQ(draw_->create_blank_surface(4, 4, 0xFFFFFFFFu, 3), 3);
    const uint32_t texels[4] = {};
    // -1, 64 and 1000 all lie outside the 64-slot table. Each accessor must refuse them before
    // touching a slot. get_surface_size is given a null height to show it still fails cleanly.
    for (int index : {-1, 64, 1000}) {
        SCOPED_TRACE(index);
        int w = 0;
        EXPECT_FALSE(draw_->get_surface_size(index, &w, nullptr));
        EXPECT_FALSE(draw_->write_texels(index, texels, 2, 2));
        EXPECT_FALSE(draw_->clear_surface(index));
        EXPECT_FALSE(draw_->release_surface(index));
    }
    EXPECT_EQ(draw_->create_blank_surface(1, 1, 0, 64), 0);
    // A put on a bad index draws nothing and reads nothing before or after the table.
    frame_begin();
    const qoFRect src{0, 0, 4, 4};
    draw_->put(0, 0, &src, -1, nullptr);
    draw_->put(0, 0, &src, 64, nullptr);
    // The refused puts leave the cleared back buffer black.
    EXPECT_EQ(at(0, 0), 0xFF000000u);

    struct Size {
        int w, h;
    };
    // Zero and negative sides are refused, and so are sides past 16384. Each refusal returns 0 and
    // leaves slot 7 without a texture. The same sizes are refused by write_texels on the existing
    // 4 × 4 surface.
    for (Size s : {Size{0, 4}, Size{4, 0}, Size{-1, 4}, Size{4, -1}, Size{20000, 4}, Size{4, 20000}}) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        EXPECT_EQ(draw_->create_blank_surface(s.w, s.h, 0, 7), 0);
        EXPECT_EQ(draw_->get_surface(7)->texture, nullptr);
        EXPECT_FALSE(draw_->write_texels(3, texels, s.w, s.h));
    }
    EXPECT_EQ(draw_->create_blank_surface(16384, 1, 0, 7), 7) << "16384 a side is the largest";
}

TEST_F(Drawer, ScalesBelowOneAndOtherDrawerScalesAreRefused) {
    // A PNG scale below one is refused, and so is a missing file; both return 0. set_windowed
    // accepts a drawer scale of 0 or 1 but refuses 2.
    EXPECT_EQ(draw_->load_surface_png(u"img", u"grad", 4, 0.5f, false), 0);
    EXPECT_EQ(draw_->get_surface(4)->texture, nullptr);
    EXPECT_EQ(draw_->load_surface_png(u"img", u"missing", 4, 1.0f, false), 0);
    EXPECT_FALSE(draw_->set_windowed(2.0f, 200, 100));
    EXPECT_TRUE(draw_->set_windowed(0.0f, 200, 100));
    EXPECT_TRUE(draw_->set_windowed(1.0f, 200, 100));
    // An own scale of 2 makes every dot a 2 × 2 block.
    ASSERT_EQ(draw_->load_surface_scaled(u"img", u"dots", 4, 2.0f), 4);
    int w = 0, h = 0;
    EXPECT_TRUE(draw_->get_surface_scaled_size(4, &w, &h));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 2);
    const rzpImage* tex = draw_->get_surface(4)->texture;
    EXPECT_EQ(rzpImage_pixel(tex, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(rzpImage_pixel(tex, 7, 0), 0xFF00FF00u);
}

TEST_F(Drawer, CentredViewAndClippedFillArithmetic) {
    rzpOffscreenTarget_resize(target_.get(), 800, 600);
    ASSERT_TRUE(draw_->set_windowed(0, 800, 600));
    // An x origin of -1 centres the 400 × 300 view in the 800 × 600 client: (800 − 400) / 2 = 200
    // and (600 − 300) / 2 = 150, so the view rectangle runs from 200 to 600 by 150 to 450.
    draw_->set_view(0, 0, 400, 300, -1, 0);
    float ox = 0, oy = 0;
    draw_->get_view_origin(&ox, &oy);
    EXPECT_EQ(ox, 200.0f);
    EXPECT_EQ(oy, 150.0f);
    qoFRect v{};
    draw_->get_view_rect(&v);
    EXPECT_EQ(v.left, 200.0f);
    EXPECT_EQ(v.top, 150.0f);
    EXPECT_EQ(v.right, 600.0f);
    EXPECT_EQ(v.bottom, 450.0f);

    draw_->set_view(0, 0, 800, 600, 0, 0);
    ASSERT_TRUE(draw_->begin_frame());
    const qoFRect r{10, 10, 50, 50}, clip{0, 0, 20, 100};
    // The fill is the intersection of 10..50 with the clip's 0..20, so columns 10..19 and rows
    // 10..49 are white.
    draw_->fill_rect(&r, 0xFFFFFFFFu, &clip);
    EXPECT_EQ(at(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(at(19, 49), 0xFFFFFFFFu);
    EXPECT_EQ(at(20, 10), 0xFF000000u) << "the clip's right edge";
    EXPECT_EQ(at(10, 50), 0xFF000000u);
    EXPECT_EQ(at(9, 10), 0xFF000000u);
    // Fractional edges cover the dots whose centres they hold: ceil(l) .. ceil(r) - 1.
    const qoFRect frac{30.5f, 30.2f, 33.5f, 31.6f};
    draw_->fill_rect(&frac, 0xFFFFFFFFu, nullptr);
    EXPECT_EQ(at(30, 31), 0xFF000000u);
    EXPECT_EQ(at(31, 31), 0xFFFFFFFFu);
    EXPECT_EQ(at(33, 31), 0xFFFFFFFFu);
    EXPECT_EQ(at(34, 31), 0xFF000000u);
    EXPECT_EQ(at(31, 30), 0xFF000000u);
    EXPECT_EQ(at(31, 32), 0xFF000000u);
}

TEST_F(Drawer, InvertedFillsDrawNothing) {
    frame_begin();
    struct Case {
        qoFRect rect, clip;
    };
    // In every case the clipped rectangle has zero or negative width or height.
    const Case cases[] = {
        {{50, 10, 10, 50}, {0, 0, 200, 100}}, // inside out as given
        {{30, 10, 60, 50}, {0, 0, 20, 100}},  // left past the clip's right
        {{10, 60, 50, 90}, {0, 0, 200, 40}},  // top past the clip's bottom
        {{10, 10, 10, 50}, {0, 0, 200, 100}}, // no width
    };
    for (const Case& c : cases)
        draw_->fill_rect(&c.rect, 0xFFFFFFFFu, &c.clip);
    const rzpImage* back = draw_->get_back_buffer();
    // ASSERT stops at the first inked dot instead of reporting all 20000.
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 200; x++)
            ASSERT_EQ(rzpImage_pixel(back, x, y), 0xFF000000u) << x << ", " << y;
}

TEST_F(Drawer, PutClipsAgainstTheViewAndRoundsToTheNearestDot) {
    ASSERT_EQ(draw_->load_surface(u"img", u"grad", 2), 2);
    frame_begin();
    const qoFRect src{0, 0, 16, 16};
    // The 16-wide gradient starts at x -4, so its first four columns fall outside the view and
    // column 4 (red 64) lands at x 0. The last column, 15, lands at x 11, and x 12 stays black.
    draw_->put_in_view(-4, 0, &src, 2);
    EXPECT_TRUE(draw_->is_batch_open());
    EXPECT_EQ(at(0, 0), texel_of(rgba(64, 0, 0, 255))) << "column 4 lands at x 0";
    EXPECT_EQ(at(11, 3), texel_of(rgba(240, 48, 0, 255)));
    EXPECT_EQ(at(12, 0), 0xFF000000u);

    // A put whose clipped width is 0 draws nothing and opens no batch.
    const qoFRect fill{0, 0, 1, 1};
    // After the put, a fill closes the open batch.
    draw_->fill_rect(&fill, 0xFF000000u, nullptr);
    EXPECT_FALSE(draw_->is_batch_open());
    const qoFRect clip{50, 50, 60, 60};
    // Against the clip 50..60, a put at 60 starts on the clip's right edge. One at 34 ends at 50,
    // on its left edge. Both clip to zero width, so neither reopens a batch.
    draw_->put(60, 50, &src, 2, &clip);
    draw_->put(34, 50, &src, 2, &clip);
    EXPECT_FALSE(draw_->is_batch_open());

    // Half a dot or more goes to the next dot; less stays.
    struct Case {
        float x;
        int dot;
    };
    for (Case c : {Case{100.4f, 100}, Case{100.5f, 100}, Case{100.6f, 101}, Case{99.5f, 99}}) {
        SCOPED_TRACE(c.x);
        // The source is the gradient's dot (15, 15), red and green 240.
        const qoFRect one{15, 15, 16, 16};
        const qoFRect wipe{90, 80, 110, 90};
        // The wipe blackens the area each time, so the dot from the previous case can't satisfy
        // this one's checks.
        draw_->fill_rect(&wipe, 0xFF000000u, nullptr);
        draw_->put(c.x, 80, &one, 2, nullptr);
        EXPECT_EQ(at(c.dot, 80), texel_of(rgba(240, 240, 0, 255)));
        EXPECT_EQ(at(c.dot - 1, 80), 0xFF000000u);
        EXPECT_EQ(at(c.dot + 1, 80), 0xFF000000u);
    }
    draw_->end_frame();
}

TEST_F(Drawer, PositionsFarOffTheBufferDrawNothing) {
    ASSERT_EQ(draw_->load_surface(u"img", u"grad", 2), 2);
    frame_begin();
    // The clip is far larger than the buffer, so only the buffer's own bounds limit these puts.
    // The positions lie beyond the range of a 32-bit int.
    const qoFRect src{0, 0, 16, 16}, huge{-1e30f, -1e30f, 1e30f, 1e30f};
    for (float v : {3e9f, -3e9f, 1e30f, -1e30f}) {
        draw_->put(v, 10, &src, 2, &huge);
        draw_->put(10, v, &src, 2, &huge);
        // This source rectangle spans from v to -v, so its width is enormous.
        const qoFRect wide{v, 0, -v, 16};
        draw_->put(0, 50, &wide, 2, &huge);
    }
    const rzpImage* back = draw_->get_back_buffer();
    int drawn = 0;
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 200; x++)
            drawn += rzpImage_pixel(back, x, y) != 0xFF000000u;
    // Only the wide sources reach the buffer, and only inside it.
    EXPECT_LE(drawn, 200 * 16);
}

TEST_F(Drawer, DotsBlendOverFillsOnceInCallOrder) {
    ASSERT_EQ(draw_->load_surface(u"img", u"dots", 3), 3);
    frame_begin();
    const uint32_t blue = 0xFF0000FFu;
    const qoFRect all{0, 0, 200, 100};
    // A blue ground makes a transparent dot visible as the fill showing through.
    draw_->fill_rect(&all, blue, nullptr);
    const qoFRect dots{0, 0, 4, 1};
    draw_->put(10, 10, &dots, 3, nullptr);
    EXPECT_EQ(at(10, 10), 0xFFFF0000u) << "a red PNG dot stays red";
    EXPECT_EQ(at(11, 10), blue) << "a transparent dot leaves the fill";
    expect_over(at(12, 10), texel_of(translucent), blue);
    EXPECT_EQ(at(13, 10), 0xFF00FF00u);

    // A translucent fill over the dots, then dots over a translucent fill: order decides.
    const qoFRect over{10, 20, 14, 21};
    // A half-white fill drawn after the dots blends over each of them: red at x 10 and blue
    // through the transparent dot at x 11.
    draw_->put(10, 20, &dots, 3, nullptr);
    draw_->fill_rect(&over, 0x80FFFFFFu, nullptr);
    const uint32_t white_half = qowDxDraw_premultiply(0x80FFFFFFu);
    expect_over(at(10, 20), white_half, 0xFFFF0000u);
    expect_over(at(11, 20), white_half, blue);
    const qoFRect under{10, 30, 14, 31};
    // Drawn before the dots, the same fill is covered by the opaque red dot. The transparent dot
    // leaves the fill at x 11 unchanged, and that pixel serves as the destination the translucent
    // dot blends over.
    draw_->fill_rect(&under, 0x80FFFFFFu, nullptr);
    draw_->put(10, 30, &dots, 3, nullptr);
    EXPECT_EQ(at(10, 30), 0xFFFF0000u);
    expect_over(at(12, 30), texel_of(translucent), at(11, 30));
    ASSERT_TRUE(draw_->end_frame());
    // end_frame presents the back buffer once.
    EXPECT_EQ(shown(10, 10), 0xFFFF0000u) << "the presented frame is the back buffer";
    EXPECT_EQ(target_->get_present_count(), 1);
}

TEST_F(Drawer, WriteTexelsPremultipliesAndClearEmpties) {
    ASSERT_EQ(draw_->create_blank_surface(4, 3, 0xFF808080u, 6), 6);
    // Wider rows than the surface: only its top-left part is written. The last row is opaque
    // within the surface and translucent beyond it.
    const uint32_t opaque = rgba(0x11, 0x22, 0x33, 255);
    // Each row is 6 wide but the surface is 4 wide. write_texels steps rows by the given width and
    // keeps the first 4 texels of each.
    const uint32_t rgba_rows[] = {red,    translucent, green,  0,      red,         red, //
                                  0,      green,       0,      0,      0,           0,   //
                                  opaque, red,         opaque, opaque, translucent, 0};
    ASSERT_TRUE(draw_->write_texels(6, rgba_rows, 6, 3));
    const rzpImage* tex = draw_->get_surface(6)->texture;
    EXPECT_EQ(rzpImage_pixel(tex, 0, 0), 0xFFFF0000u);
    // The translucent dot is stored premultiplied: 200 × 128 / 255 ≈ 100, 100 gives 50, and 50
    // gives 25.
    const uint32_t t = rzpImage_pixel(tex, 1, 0);
    EXPECT_EQ(t >> 24, 128u);
    EXPECT_NEAR(static_cast<int>((t >> 16) & 0xFF), 100, 1);
    EXPECT_NEAR(static_cast<int>((t >> 8) & 0xFF), 50, 1);
    EXPECT_NEAR(static_cast<int>(t & 0xFF), 25, 1);
    // A zero input stays zero and does not keep the surface's grey fill.
    EXPECT_EQ(rzpImage_pixel(tex, 3, 0), 0u);
    EXPECT_EQ(rzpImage_pixel(tex, 1, 1), 0xFF00FF00u);
    for (int x : {0, 2, 3})
        EXPECT_EQ(rzpImage_pixel(tex, x, 2), 0xFF112233u) << x;
    EXPECT_EQ(rzpImage_pixel(tex, 1, 2), 0xFFFF0000u);
    // clear_surface empties every texel to 0, transparent black, not the 0xFF808080 fill the
    // surface was created with.
    ASSERT_TRUE(draw_->clear_surface(6));
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(rzpImage_pixel(tex, x, y), 0u);
}

TEST_F(Drawer, RestoredSurfacesGiveTheSameFrame) {
    ASSERT_EQ(draw_->load_surface(u"img", u"grad", 2), 2);
    ASSERT_EQ(draw_->load_surface_png(u"img", u"dots", 9, 2.0f, true), 9);
    ASSERT_EQ(draw_->create_blank_surface(10, 10, 0x80FF8000u, 11), 11);
    // The frame draws a PNG, a scaled unscaled-flagged PNG and a translucent blank surface over an
    // opaque ground. This gives the restore path one surface of each kind to rebuild.
    auto frame = [&] {
        frame_begin();
        const qoFRect all{0, 0, 200, 100}, g{0, 0, 16, 16}, d{0, 0, 8, 2}, b{0, 0, 10, 10};
        draw_->fill_rect(&all, 0xFF203040u, nullptr);
        draw_->put(3, 4, &g, 2, nullptr);
        draw_->put(40, 4, &d, 9, nullptr);
        draw_->put(60, 4, &b, 11, nullptr);
        ASSERT_TRUE(draw_->end_frame());
    };
    frame();
    const rzpImage* first = target_->get_presented();
    std::vector<uint32_t> before;
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 200; x++)
            before.push_back(rzpImage_pixel(first, x, y));
    // The surfaces are restored first, then the device is marked lost so that the next begin_frame
    // runs the rebuild and reports it through reset.
    ASSERT_TRUE(draw_->restore_surfaces());
    draw_->mark_device_lost();
    bool reset = false;
    draw_->set_view(0, 0, 200, 100, 0, 0);
    ASSERT_TRUE(draw_->begin_frame(&reset));
    EXPECT_TRUE(reset) << "a lost device is rebuilt by the next frame";
    draw_->end_frame();
    frame();
    const rzpImage* second = target_->get_presented();
    size_t i = 0;
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 200; x++)
            ASSERT_EQ(rzpImage_pixel(second, x, y), before[i++]) << x << ", " << y;
    // Surface 9 was loaded with the last argument true, and its kind still carries both png and
    // unscaled after the rebuild.
    EXPECT_EQ(draw_->get_surface(9)->kind, qowDxDraw_kind_png | qowDxDraw_kind_unscaled);
}

TEST_F(Drawer, DrawsNothingOutsideAScene) {
    ASSERT_EQ(draw_->load_surface(u"img", u"grad", 2), 2);
    draw_->set_view(0, 0, 200, 100, 0, 0);
    const qoFRect src{0, 0, 16, 16}, all{0, 0, 200, 100};
    // No begin_frame has run, so the put and the fill are dropped. end_frame then fails, presents
    // nothing and counts no frame.
    draw_->put(0, 0, &src, 2, nullptr);
    draw_->fill_rect(&all, 0xFFFFFFFFu, nullptr);
    EXPECT_EQ(at(0, 0), 0xFF000000u);
    EXPECT_FALSE(draw_->end_frame());
    EXPECT_EQ(target_->get_present_count(), 0);
    EXPECT_EQ(draw_->get_frame_count(), 0u);
}

TEST_F(Drawer, ResetFollowsTheClientSize) {
    // The target is resized before set_windowed, which rebuilds the back buffer at the size it is
    // given.
    rzpOffscreenTarget_resize(target_.get(), 320, 240);
    ASSERT_TRUE(draw_->set_windowed(0, 320, 240));
    EXPECT_EQ(rzpImage_width(draw_->get_back_buffer()), 320);
    EXPECT_EQ(rzpImage_height(draw_->get_back_buffer()), 240);
}

TEST_F(Drawer, FullScreenIsRefusedTwiceAndPaintsItsGround) {
    start_qt();
    // A second request while already full-screen is refused.
    ASSERT_TRUE(draw_->set_fullscreen(0));
    EXPECT_FALSE(draw_->set_fullscreen(0));
    draw_->set_view(0, 0, 10, 10, 0, 0);
    ASSERT_TRUE(draw_->begin_frame());
    // begin_frame clears a full-screen frame to 0xFF202020 instead of black.
    EXPECT_EQ(at(0, 0), 0xFF202020u);
    draw_->end_frame();
    // The hint to leave full-screen is written over the first frames, in white by default.
    const rzpImage* shown = target_->get_presented();
    int light = 0;
    // Light dots are counted by their low byte in the top 24 rows of the presented frame, where
    // the leave-full-screen hint is drawn.
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 200; x++)
            light += (rzpImage_pixel(shown, x, y) & 0xFF) > 0x80;
    EXPECT_GT(light, 30);
    ASSERT_TRUE(draw_->set_windowed(0, 200, 100));
    EXPECT_FALSE(draw_->is_fullscreen());
    draw_->release();
    rzp_qt_stop();
}

} // namespace
