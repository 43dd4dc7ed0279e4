// The image sheets: drawn the same on every run, committed as drawn, and within the rules the
// views rely on (cells inside their sheets, no overlaps between groups, sprites fully opaque or
// fully transparent, opaque backgrounds, a colour table of at least 128 entries).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/media/image.h"
#include "framework/ui/sheet_cells.h"
#include "sheetgen.h"
#include "tests/framework/temp_dir.h"

namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A committed sheet read the way the drawer reads it (its own palette for a palette sheet).
bool read_committed(int sheet, qoImage* image) {
    const std::filesystem::path p = std::filesystem::path(RZ_SOURCE_DIR) / "resources" /
                                    qoSheets[sheet].folder / "img" / qoSheets[sheet].file;
    std::string bytes = slurp(p);
    if (bytes.empty()) return false;
    qoDesc desc;
    if (!desc.set_memory_r(bytes.data(), static_cast<int>(bytes.size()))) return false;
    return image->read_png(&desc, 0, 0, nullptr);
}

TEST(Sheetgen, TwoRunsGiveTheSameBytes) {
    for (int s = 0; s < qoSheetId_count; s++) {
        SCOPED_TRACE(qoSheets[s].file);
        std::vector<uint8_t> a, b;
        std::string error;
        ASSERT_TRUE(sheetgen_encode(s, &a, &error)) << error;
        ASSERT_TRUE(sheetgen_encode(s, &b, &error)) << error;
        EXPECT_EQ(a, b);
    }
    rztest::TempDir one, two;
    std::string out, err;
    const std::string dir1 = one.str(), dir2 = two.str();
    const char* argv1[] = {"sheetgen", dir1.c_str()};
    const char* argv2[] = {"sheetgen", dir2.c_str()};
    ASSERT_EQ(sheetgen_run(2, argv1, &out, &err), 0) << err;
    ASSERT_EQ(sheetgen_run(2, argv2, &out, &err), 0) << err;
    for (const qoSheet& s : qoSheets) {
        const std::string a = slurp(one.path / s.folder / "img" / s.file);
        EXPECT_FALSE(a.empty()) << s.file;
        EXPECT_EQ(a, slurp(two.path / s.folder / "img" / s.file)) << s.file;
    }
    const char* usage[] = {"sheetgen"};
    EXPECT_EQ(sheetgen_run(1, usage, &out, &err), 2);
}

TEST(Sheetgen, CommittedSheetsAreTheDrawnOnes) {
    for (int s = 0; s < qoSheetId_count; s++) {
        SCOPED_TRACE(qoSheets[s].file);
        qoImage image;
        ASSERT_TRUE(read_committed(s, &image)) << "run tools/sheetgen into resources/";
        int w = 0, h = 0;
        image.get_size(&w, &h);
        ASSERT_EQ(w, qoSheets[s].width);
        ASSERT_EQ(h, qoSheets[s].height);
        std::vector<uint32_t> drawn;
        std::string error;
        ASSERT_TRUE(sheetgen_render(s, &drawn, &error)) << error;
        int differ = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                differ += image.get_dots()[static_cast<size_t>(y) * (image.get_stride() / 4) + x] !=
                          drawn[static_cast<size_t>(y) * w + x];
        EXPECT_EQ(differ, 0);
        if (qoSheets[s].format == qoSheet_palette) {
            EXPECT_NE(image.get_palette(), nullptr) << "a palette sheet is written as one";
        }
    }
}

TEST(Sheetgen, CellsLieInsideTheirSheetsAndGroupsDoNotOverlap) {
    for (int i = 0; i < qoSheetCell_count; i++) {
        const qoSheetCell& c = qoSheetCells[i];
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.sheet, 0);
        ASSERT_LT(c.sheet, qoSheetId_count);
        ASSERT_GE(c.count, 1);
        const qoSheet& s = qoSheets[c.sheet];
        const qoFRect last = qoSheetCell_rect(c, c.count - 1);
        EXPECT_LT(c.left, c.right);
        EXPECT_LT(c.top, c.bottom);
        EXPECT_GE(c.left, 0);
        EXPECT_GE(c.top, 0);
        EXPECT_LE(last.right, s.width);
        EXPECT_LE(last.bottom, s.height);
        for (int j = 0; j < qoSheetCell_count; j++) {
            const qoSheetCell& o = qoSheetCells[j];
            if (j == i || o.sheet != c.sheet || o.group == c.group) continue;
            for (int d = 0; d < c.count; d++)
                for (int e = 0; e < o.count; e++) {
                    const qoFRect a = qoSheetCell_rect(c, d), b = qoSheetCell_rect(o, e);
                    const bool overlap =
                        a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
                    EXPECT_FALSE(overlap) << c.name << " " << d << " and " << o.name << " " << e;
                }
        }
    }
    // The cells the framework draws are the table's.
    const qoSheetCell& digit = qoSheetCells[0];
    EXPECT_EQ(qoSheetCell_rect(digit, 7).left, qoCell_digit(7).left);
}

TEST(Sheetgen, DotsKeepTheAlphaRules) {
    for (int s = 0; s < qoSheetId_count; s++) {
        SCOPED_TRACE(qoSheets[s].file);
        std::vector<uint32_t> dots;
        std::string error;
        ASSERT_TRUE(sheetgen_render(s, &dots, &error)) << error;
        const int w = qoSheets[s].width;
        for (size_t i = 0; i < dots.size(); i++) {
            const uint32_t a = dots[i] >> 24;
            ASSERT_TRUE(a == 0 || a == 255) << "dot " << i % w << ", " << i / w;
            if (a == 0) {
                ASSERT_EQ(dots[i], 0u) << "colour 0 under alpha 0";
            }
        }
        for (const qoSheetCell& c : qoSheetCells) {
            if (c.sheet != s) continue;
            for (int d = 0; d < c.count; d++) {
                const qoFRect r = qoSheetCell_rect(c, d);
                int opaque = 0, all = 0;
                for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); y++)
                    for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); x++) {
                        opaque += (dots[static_cast<size_t>(y) * w + x] >> 24) == 255;
                        all++;
                    }
                if (c.kind == qoCell_background)
                    EXPECT_EQ(opaque, all) << c.name << " is a background";
                else
                    EXPECT_GT(opaque, 0) << c.name << " " << d << " has no ink";
            }
        }
    }
}

TEST(Sheetgen, TheColourTableHoldsEnoughEntries) {
    qoImage image;
    ASSERT_TRUE(read_committed(qoSheetId_colors, &image));
    ASSERT_NE(image.get_palette(), nullptr);
    EXPECT_GE(image.get_palette()->get_count(), 128) << "the composer reads index 127";
    uint8_t a = 255;
    ASSERT_TRUE(image.get_palette()->get_rgba(0, nullptr, nullptr, nullptr, &a));
    EXPECT_EQ(a, 0) << "entry 0 is the transparent one";
    ASSERT_TRUE(image.get_palette()->get_rgba(127, nullptr, nullptr, nullptr, &a));
    EXPECT_EQ(a, 255);
}

} // namespace
