// The views fixture drawn with the look the program ships (its colour table and sheets), and
// the presented frame read at named pixels.
#pragma once

#include "shipped_look.h"
#include "views_fixture.h"

namespace rztest {

class ShippedViews : public ViewsTest {
  protected:
    void SetUp() override {
        ViewsTest::SetUp();
        look_.read_colours();
    }
    uint32_t colour(int index) const { return look_.colour(index); }
    // Entry index as the palette's word (bytes red, green, blue, alpha).
    uint32_t rgba(int index) const {
        uint32_t word = 0;
        EXPECT_TRUE(look_.palette()->get_color(index, &word));
        return word;
    }
    uint32_t pixel(int x, int y) const { return rzpImage_pixel(target_->get_presented(), x, y); }
    // Whether any pixel of the rectangle has the colour.
    bool shows(int x0, int y0, int x1, int y1, uint32_t c) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (pixel(x, y) == c) return true;
        return false;
    }

    ShippedLook look_;
};

} // namespace rztest
