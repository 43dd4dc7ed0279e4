// The look the program ships, for screen tests that draw with it: a staged installation (its
// data folders, RZ_BASE_DIR pointing there), the colour table read from "colors.png", and the
// four sheets loaded onto their surfaces.
#pragma once

#include <gtest/gtest.h>

#include "composer/ui/interface.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/media/image.h"
#include "framework/ui/dxdraw.h"
#include "staged_base.h"

namespace rztest {

struct ShippedLook {
    StagedBase base;
    qoFile2 data, common;
    qoImage colors;

    void read_colours() {
        ASSERT_TRUE(data.init(u"data_rzk", false));
        ASSERT_TRUE(common.init(u"data_common", false));
        qoDesc* desc = nullptr;
        ASSERT_TRUE(common.open_r(&desc, u"img", u"colors", u"png"));
        const bool read = colors.read_png(desc, 0, 0, nullptr);
        desc->close_and_delete();
        ASSERT_TRUE(read);
        ASSERT_NE(colors.get_palette(), nullptr);
    }
    const qoPalette* palette() const { return colors.get_palette(); }
    // Entry index as the drawer's 0xAARRGGBB.
    uint32_t colour(int index) const {
        uint32_t argb = 0;
        EXPECT_TRUE(if_GetColour(palette(), index, &argb));
        return argb;
    }
    void load_sheets(qowDxDraw* draw) {
        for (auto [file, surface] : {std::pair{u"fields", if_surface_fields},
                                     {u"menus", if_surface_menus},
                                     {u"dialogs", if_surface_dialogs},
                                     {u"tables", if_surface_tables}})
            ASSERT_EQ(draw->load_surface(u"img", file, surface), surface);
    }
};

} // namespace rztest
