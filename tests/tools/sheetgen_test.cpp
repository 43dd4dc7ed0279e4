// The image sheets: drawn the same on every run, committed as drawn, and within the rules the
// views rely on (cells inside their sheets, no overlaps between groups, sprites fully opaque or
// fully transparent, opaque backgrounds, a colour table of at least 128 entries).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "built_paths.h"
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
    // slurp returns an empty string for a file that is missing or unreadable, so this check fails
    // a missing sheet as well as an empty one.
    std::string bytes = slurp(p);
    if (bytes.empty()) return false;
    qoDesc desc;
    // The descriptor reads straight from the local string's buffer, and that string stays alive
    // until read_png below has finished with it.
    if (!desc.set_memory_r(bytes.data(), static_cast<int>(bytes.size()))) return false;
    return image->read_png(&desc, 0, 0, nullptr);
}

// Sameness is checked twice. Each sheet is encoded twice in memory and the bytes compared. Then
// the whole tool is run into two fresh directories and every written file is compared.
TEST(Sheetgen, TwoRunsGiveTheSameBytes) {
    for (int s = 0; s < qoSheetId_count; s++) {
        SCOPED_TRACE(qoSheets[s].file);
        std::vector<uint8_t> a, b;
        std::string error;
        // An ASSERT inside the loop ends the whole test at the first sheet that fails to encode,
        // and the error text is printed with it.
        ASSERT_TRUE(sheetgen_encode(s, &a, &error)) << error;
        ASSERT_TRUE(sheetgen_encode(s, &b, &error)) << error;
        EXPECT_EQ(a, b);
    }
    // Two separate temporary directories, so the second run cannot find or overwrite the first
    // run's files.
    rztest::TempDir one, two;
    std::string out, err;
    const std::string dir1 = one.str(), dir2 = two.str();
    // argc 2: the program name and the output directory.
    const char* argv1[] = {"sheetgen", dir1.c_str()};
    const char* argv2[] = {"sheetgen", dir2.c_str()};
    ASSERT_EQ(sheetgen_run(2, argv1, &out, &err), 0) << err;
    ASSERT_EQ(sheetgen_run(2, argv2, &out, &err), 0) << err;
    for (const qoSheet& s : qoSheets) {
        const std::string a = slurp(one.path / s.folder / "img" / s.file);
        // If neither run wrote the file, both reads are empty and would compare equal, so
        // emptiness is checked on its own.
        EXPECT_FALSE(a.empty()) << s.file;
        EXPECT_EQ(a, slurp(two.path / s.folder / "img" / s.file)) << s.file;
    }
    // With no output directory given, the run returns 2 rather than 0.
    const char* usage[] = {"sheetgen"};
    EXPECT_EQ(sheetgen_run(1, usage, &out, &err), 2);
}

// Each committed PNG must match what the generator draws now, at the sheet's declared size. A
// mismatch means resources/ holds older drawings, which is why the failure message says to run the
// tool.
TEST(Sheetgen, CommittedSheetsAreTheDrawnOnes) {
    for (int s = 0; s < qoSheetId_count; s++) {
        SCOPED_TRACE(qoSheets[s].file);
        qoImage image;
        ASSERT_TRUE(read_committed(s, &image)) << "run tools/sheetgen into resources/";
        int w = 0, h = 0;
        image.get_size(&w, &h);
        ASSERT_EQ(w, qoSheets[s].width);
        ASSERT_EQ(h, qoSheets[s].height);
        if (s == qoSheetId_colors) {
            // Its translucent entries are read premultiplied: the table is compared by entry.
            ASSERT_NE(image.get_palette(), nullptr);
            for (int i = 0; i < qoColors_entries; i++) {
                uint8_t r = 0, g = 0, b = 0, a = 0;
                ASSERT_TRUE(image.get_palette()->get_rgba(i, &r, &g, &b, &a));
                // Each entry is packed with r in the low byte and a in the high byte: r=0x11,
                // g=0x22, b=0x33, a=0xFF gives 0xFF332211. It is then compared with the
                // generator's table entry at the same index.
                EXPECT_EQ(static_cast<uint32_t>(r | g << 8 | b << 16 | a << 24), sheetgen_palette()[i]) << i;
            }
            continue;
        }
        // The rendered dots are packed w per row with no padding. The decoded image's stride is in
        // bytes, so stride/4 gives its dots per row.
        std::vector<uint32_t> drawn;
        std::string error;
        ASSERT_TRUE(sheetgen_render(s, &drawn, &error)) << error;
        // Mismatches are counted instead of stopping at the first one, so a single EXPECT reports
        // the whole sheet.
        int differ = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                differ += image.get_dots()[static_cast<size_t>(y) * (image.get_stride() / 4) + x] !=
                          drawn[static_cast<size_t>(y) * w + x];
        EXPECT_EQ(differ, 0);
        // A sheet declared as palette format must decode with a palette, not only with matching
        // dots.
        if (qoSheets[s].format == qoSheet_palette) {
            EXPECT_NE(image.get_palette(), nullptr) << "a palette sheet is written as one";
        }
    }
}

// Every cell must name a valid sheet, have at least one frame, have a non-empty rectangle starting
// at non-negative coordinates, and end inside its sheet. Then, frame by frame, each cell is
// compared with every other cell on the same sheet that belongs to a different group.
TEST(Sheetgen, CellsLieInsideTheirSheetsAndGroupsDoNotOverlap) {
    for (int i = 0; i < qoSheetCell_count; i++) {
        const qoSheetCell& c = qoSheetCells[i];
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.sheet, 0);
        ASSERT_LT(c.sheet, qoSheetId_count);
        ASSERT_GE(c.count, 1);
        const qoSheet& s = qoSheets[c.sheet];
        // The right and bottom bounds are checked on the last frame only. The left and top bounds
        // are checked on the cell's own fields.
        const qoFRect last = qoSheetCell_rect(c, c.count - 1);
        EXPECT_LT(c.left, c.right);
        EXPECT_LT(c.top, c.bottom);
        EXPECT_GE(c.left, 0);
        EXPECT_GE(c.top, 0);
        EXPECT_LE(last.right, s.width);
        EXPECT_LE(last.bottom, s.height);
        for (int j = 0; j < qoSheetCell_count; j++) {
            const qoSheetCell& o = qoSheetCells[j];
            // The cell itself, cells on other sheets and cells of its own group are skipped: only
            // different groups must stay apart.
            if (j == i || o.sheet != c.sheet || o.group == c.group) continue;
            for (int d = 0; d < c.count; d++)
                for (int e = 0; e < o.count; e++) {
                    const qoFRect a = qoSheetCell_rect(c, d), b = qoSheetCell_rect(o, e);
                    // The comparisons are strict, so rectangles that only share an edge (a.right
                    // == b.left) do not count as overlapping.
                    const bool overlap =
                        a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
                    EXPECT_FALSE(overlap) << c.name << " " << d << " and " << o.name << " " << e;
                }
        }
    }
    // The cells the framework draws are the table's.
    const qoSheetCell& digit = qoSheetCells[0];
    // This relies on entry 0 of the table being the digit strip. Frame 7's left edge must equal
    // what the framework's qoCell_digit(7) uses.
    EXPECT_EQ(qoSheetCell_rect(digit, 7).left, qoCell_digit(7).left);
}

// For every sheet but the colour table, each dot's alpha must be 0 or 255, and a transparent dot
// must be zero in all bits. Then each cell frame is checked: a background must be opaque
// throughout, and any other cell must have at least one opaque dot.
TEST(Sheetgen, DotsKeepTheAlphaRules) {
    for (int s = 0; s < qoSheetId_count; s++) {
        // The colour table is no sprite sheet: its dots are its entries, some translucent.
        if (s == qoSheetId_colors) continue;
        SCOPED_TRACE(qoSheets[s].file);
        std::vector<uint32_t> dots;
        std::string error;
        ASSERT_TRUE(sheetgen_render(s, &dots, &error)) << error;
        const int w = qoSheets[s].width;
        for (size_t i = 0; i < dots.size(); i++) {
            const uint32_t a = dots[i] >> 24;
            // The message turns the flat index back into x, y: with w=512, i=1030 reports dot 6,
            // 2.
            ASSERT_TRUE(a == 0 || a == 255) << "dot " << i % w << ", " << i / w;
            if (a == 0) {
                // The colour bits must be zero too, not only alpha.
                ASSERT_EQ(dots[i], 0u) << "colour 0 under alpha 0";
            }
        }
        for (const qoSheetCell& c : qoSheetCells) {
            if (c.sheet != s) continue;
            for (int d = 0; d < c.count; d++) {
                const qoFRect r = qoSheetCell_rect(c, d);
                int opaque = 0, all = 0;
                // The float frame coordinates are truncated to ints for the loop. Staying inside
                // dots relies on the bounds that the cell test checks.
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

// The committed colour table must hold at least 128 entries, with entry 0 transparent and entry
// 127 opaque.
TEST(Sheetgen, TheColourTableHoldsEnoughEntries) {
    qoImage image;
    ASSERT_TRUE(read_committed(qoSheetId_colors, &image));
    ASSERT_NE(image.get_palette(), nullptr);
    EXPECT_GE(image.get_palette()->get_count(), 128) << "the composer reads index 127";
    // a starts at 255, so the zero check below passes only if get_rgba writes it. After that a is
    // 0, so the 255 check for entry 127 also needs a write.
    uint8_t a = 255;
    // The null r, g and b pointers mean only alpha is requested.
    ASSERT_TRUE(image.get_palette()->get_rgba(0, nullptr, nullptr, nullptr, &a));
    EXPECT_EQ(a, 0) << "entry 0 is the transparent one";
    ASSERT_TRUE(image.get_palette()->get_rgba(127, nullptr, nullptr, nullptr, &a));
    EXPECT_EQ(a, 255);
}

// The composer's colour table: an 8-bit palette file; the entries its views read, with the
// row stripes and unit rows translucent (the grid drawn before them shows) and the text and
// line colours opaque.
TEST(Sheetgen, TheComposersColourTableAndItsTranslucentEntries) {
    // The raw file is read again so its PNG header can be checked byte by byte.
    const std::string bytes =
        slurp(std::filesystem::path(RZ_SOURCE_DIR) / "resources" / "data_common" / "img" / "colors.png");
    // The file must be at least 26 bytes long so that byte 25 exists.
    ASSERT_GT(bytes.size(), 26u);
    // In a PNG, the 8-byte signature is followed by the IHDR chunk's length (4), type (4), width
    // (4), height (4) and bit depth (1). That puts the colour type at offset 25, and 3 there means
    // indexed colour.
    EXPECT_EQ(static_cast<uint8_t>(bytes[25]), 3) << "colour type 3: palette";
    qoImage image;
    ASSERT_TRUE(read_committed(qoSheetId_colors, &image));
    const qoPalette* p = image.get_palette();
    ASSERT_NE(p, nullptr);
    // The table is written out to the full 256 entries.
    EXPECT_EQ(p->get_count(), 256);
    struct Case {
        int index;
        bool translucent;
    };
    // Entries 96, 97, 112 and 113 must have alpha strictly between 0 and 255. Every other listed
    // entry must be fully opaque.
    const Case cases[] = {{96, true},   {97, true},   {112, true},  {113, true},  {11, false},  {16, false},
                          {17, false},  {18, false},  {19, false},  {20, false},  {21, false},  {99, false},
                          {100, false}, {101, false}, {102, false}, {103, false}, {107, false}, {110, false},
                          {111, false}, {119, false}, {120, false}, {126, false}, {127, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        uint8_t a = 0;
        ASSERT_TRUE(p->get_rgba(c.index, nullptr, nullptr, nullptr, &a));
        if (c.translucent) {
            EXPECT_GT(a, 0);
            EXPECT_LT(a, 255);
        } else {
            EXPECT_EQ(a, 255);
        }
    }
}

// Returns the first cell with this name on one of the four rzk sheets, or nullptr. Same-named
// cells on other sheets are never matched.
const qoSheetCell* find_cell(const char* name) {
    for (const qoSheetCell& c : qoSheetCells)
        if (std::string(c.name) == name &&
            (c.sheet == qoSheetId_rzk_fields || c.sheet == qoSheetId_rzk_menus ||
             c.sheet == qoSheetId_rzk_dialogs || c.sheet == qoSheetId_rzk_tables))
            return &c;
    return nullptr;
}

TEST(Sheetgen, ComposerCellsKeepTheirContract) {
    // The views draw from the table's rectangles.
    const qoSheetCell* plate = find_cell("plate");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->sheet, qoSheetId_rzk_fields);
    // The table's frame 0 and the framework's qoCell_rzk_plate must agree on the left edge.
    EXPECT_EQ(qoSheetCell_rect(*plate, 0).left, qoCell_rzk_plate.left);
    // The current-row highlight leaves its first 16 columns clear for the mute column.
    const qoSheetCell* highlight = find_cell("row_highlight");
    ASSERT_NE(highlight, nullptr);
    std::vector<uint32_t> dots;
    std::string error;
    ASSERT_TRUE(sheetgen_render(qoSheetId_rzk_fields, &dots, &error)) << error;
    int inked_left = 0, inked_rest = 0;
    // Rows are indexed at 512 dots each, the width this check takes the fields sheet to have. Any
    // dot with non-zero alpha counts as ink.
    for (int y = highlight->top; y < highlight->bottom; y++)
        for (int x = highlight->left; x < highlight->right; x++)
            (x < highlight->left + 16 ? inked_left : inked_rest) +=
                (dots[static_cast<size_t>(y) * 512 + x] >> 24) != 0;
    EXPECT_EQ(inked_left, 0);
    EXPECT_GT(inked_rest, 0);
    // Overlaps on purpose: the velocity mark over the portamento caps, the marks in their lists.
    const char* const pairs[][2] = {
        {"velocity_mark", "portament_cap"}, {"zoom_mark", "zoom_popup"}, {"division_mark", "division_popup"}};
    // For each pair, the mark must share its container's group, because only the group exempts
    // cells from the overlap check. It must also lie within the container's left, top and bottom
    // edges; its right edge is not checked.
    for (const auto& pair : pairs) {
        const qoSheetCell* a = find_cell(pair[0]);
        const qoSheetCell* b = find_cell(pair[1]);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->group, b->group) << pair[0];
        EXPECT_TRUE(a->left >= b->left && a->top >= b->top && a->bottom <= b->bottom) << pair[0];
    }
}

// Looks only on the rzv_parts sheet and returns nullptr when no cell there has the name.
const qoSheetCell* find_voice_cell(const char* name) {
    for (const qoSheetCell& c : qoSheetCells)
        if (c.sheet == qoSheetId_rzv_parts && std::string(c.name) == name) return &c;
    return nullptr;
}

bool same_rect(const qoSheetCell* c, const qoFRect& r) {
    // A null cell gives false, so a missing name fails its EXPECT instead of crashing.
    return c && c->left == r.left && c->top == r.top && c->right == r.right && c->bottom == r.bottom;
}

TEST(Sheetgen, VoiceCellsKeepTheirContract) {
    std::vector<uint32_t> dots;
    std::string error;
    ASSERT_TRUE(sheetgen_render(qoSheetId_rzv_parts, &dots, &error)) << error;
    const int w = qoSheets[qoSheetId_rzv_parts].width;
    // Alpha is the top byte of a dot.
    auto alpha = [&](int x, int y) { return dots[static_cast<size_t>(y) * w + x] >> 24; };
    // The sum of the three low bytes, 0 to 765. The octave check below reads a sum under 200 as
    // dark.
    auto grey = [&](int x, int y) {
        const uint32_t d = dots[static_cast<size_t>(y) * w + x];
        return (d & 0xFF) + ((d >> 8) & 0xFF) + ((d >> 16) & 0xFF);
    };

    // The panels draw from the table's rectangles.
    EXPECT_TRUE(same_rect(find_voice_cell("rzv_rack_full"), qoCell_rzv_rack_full));
    EXPECT_TRUE(same_rect(find_voice_cell("rzv_rack_half"), qoCell_rzv_rack_half));
    EXPECT_TRUE(same_rect(find_voice_cell("rzv_organ_octave"), qoCell_rzv_organ_octave));
    EXPECT_TRUE(same_rect(find_voice_cell("rzv_header_tile"), qoCell_rzv_header_tile));
    EXPECT_TRUE(same_rect(find_voice_cell("rzv_sines_tile"), qoCell_rzv_sines_tile));
    EXPECT_TRUE(same_rect(find_voice_cell("rzv_velocity_back"), qoCell_rzv_velocity_back));
    EXPECT_TRUE(same_rect(find_voice_cell("rzv_work_back"), qoCell_rzv_work_back));
    EXPECT_TRUE(same_rect(find_voice_cell("fps_label"), qoCell_fps_label));
    const qoSheetCell* knobs = find_voice_cell("rzv_knob_h");
    ASSERT_NE(knobs, nullptr);
    // All three knob looks must start at the same left edge in the table and in the framework.
    for (int look = 0; look < 3; look++)
        EXPECT_EQ(qoSheetCell_rect(*knobs, look).left, qoCell_rzv_knob_h(look).left) << look;
    const qoSheetCell* marked = find_voice_cell("rzv_slot_recall_2");
    ASSERT_NE(marked, nullptr);
    // Frame 1 of the cell must sit where qoCell_rzv_slot_recall(1, 32) puts it.
    EXPECT_EQ(qoSheetCell_rect(*marked, 1).top, qoCell_rzv_slot_recall(1, 32).top);
    EXPECT_EQ(qoSheetCell_rect(*marked, 1).left, qoCell_rzv_slot_recall(1, 32).left);

    // Both racks leave their last 16 columns clear, for the organ under them, and are inked
    // in every other column of every row.
    for (const qoFRect& rack : {qoCell_rzv_rack_full, qoCell_rzv_rack_half}) {
        const int right = static_cast<int>(rack.right);
        int clear_inked = 0, body_clear = 0;
        for (int y = static_cast<int>(rack.top); y < static_cast<int>(rack.bottom); y++) {
            for (int x = right - qoRzv_rack_clear_columns; x < right; x++)
                clear_inked += alpha(x, y) != 0;
            for (int x = static_cast<int>(rack.left); x < right - qoRzv_rack_clear_columns; x++)
                body_clear += alpha(x, y) == 0;
        }
        EXPECT_EQ(clear_inked, 0) << rack.top;
        EXPECT_EQ(body_clear, 0) << rack.top;
    }
    // The bar of a unit left out is the full rack's top 24 and bottom 8 rows, in one group.
    const qoSheetCell* full = find_voice_cell("rzv_rack_full");
    const qoSheetCell* top = find_voice_cell("rzv_rack_bar_top");
    const qoSheetCell* bottom = find_voice_cell("rzv_rack_bar_bottom");
    ASSERT_TRUE(full && top && bottom);
    EXPECT_EQ(top->group, full->group);
    EXPECT_EQ(bottom->group, full->group);
    EXPECT_EQ(top->top, full->top);
    EXPECT_EQ(top->bottom - top->top, 24);
    EXPECT_EQ(bottom->bottom, full->bottom);
    EXPECT_EQ(bottom->bottom - bottom->top, 8);
    // The top bar ends where the clear columns begin, matching the racks' inked width.
    EXPECT_EQ(top->right, full->right - qoRzv_rack_clear_columns);

    // The octave's rows run C, B, A#, ... C# down: a black key reads dark at the keys' left,
    // a white one light; the lit overlay lights a black row's left part only.
    const qoFRect octave = qoCell_rzv_organ_octave;
    for (int row = 0; row < 12; row++) {
        SCOPED_TRACE(row);
        // Each key row is 8 dots tall, and +4 samples its middle: row 3 is read at octave.top +
        // 28.
        const int y = static_cast<int>(octave.top) + 8 * row + 4;
        const bool black = qoRzv_organ_row_is_black(row);
        EXPECT_EQ(grey(static_cast<int>(octave.left) + 40, y) < 200, black);
        const qoFRect lit = qoCell_rzv_organ_lit(row);
        // The overlay is inked near its left edge on every row. At left + 35 it is inked only on
        // white-key rows.
        EXPECT_NE(alpha(static_cast<int>(lit.left) + 4, y), 0u);
        EXPECT_EQ(alpha(static_cast<int>(lit.left) + 35, y) != 0, !black);
    }
    // Going from C down the rows: C, B, A#, A, G#, G, F#, F, E, D#, D, C#. The sharps fall on rows
    // 2, 4, 6, 9 and 11.
    EXPECT_EQ(
        std::vector<bool>({false, false, true, false, true, false, true, false, false, true, false, true}),
        std::vector<bool>(
            {qoRzv_organ_row_is_black(0), qoRzv_organ_row_is_black(1), qoRzv_organ_row_is_black(2),
             qoRzv_organ_row_is_black(3), qoRzv_organ_row_is_black(4), qoRzv_organ_row_is_black(5),
             qoRzv_organ_row_is_black(6), qoRzv_organ_row_is_black(7), qoRzv_organ_row_is_black(8),
             qoRzv_organ_row_is_black(9), qoRzv_organ_row_is_black(10), qoRzv_organ_row_is_black(11)}));

    // The 32 PC keys span 256 rows: two whole strips and the third's top 64 rows.
    for (int strip = 0; strip < 3; strip++) {
        // Each strip is 96 rows, and 256 rows = 96 + 96 + 64 (8 rows per key). So strip 2 must be
        // inked in rows 0 to 63 and blank in rows 64 to 95.
        const qoFRect r = qoCell_rzv_organ_pc_range(strip);
        for (int row = 0; row < 96; row++) {
            int inked = 0;
            for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); x++)
                inked += alpha(x, static_cast<int>(r.top) + row) != 0;
            EXPECT_EQ(inked > 0, strip < 2 || row < 64) << "strip " << strip << " row " << row;
        }
    }
}

// The debug image of each of these two sheets must be a valid PNG. Its dot at a known cell's
// top-left corner must be the outline colour 0xFFFF00FF.
TEST(Sheetgen, DebugImagesOutlineEveryCell) {
    for (int s : {static_cast<int>(qoSheetId_rzk_fields), static_cast<int>(qoSheetId_rzk_tables)}) {
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(sheetgen_debug_image(s, &png, &error)) << error;
        qoImage image;
        qoDesc desc;
        // The PNG is decoded from the bytes just produced, through the same descriptor path used
        // for committed sheets.
        ASSERT_TRUE(desc.set_memory_r(png.data(), static_cast<int>(png.size())));
        ASSERT_TRUE(image.read_png(&desc, 0, 0, nullptr));
        const qoSheetCell* c = find_cell(s == qoSheetId_rzk_fields ? "plate" : "kind_list");
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(image.get_dots()[static_cast<size_t>(c->top) * (image.get_stride() / 4) + c->left],
                  0xFFFF00FFu);
    }
}

} // namespace
