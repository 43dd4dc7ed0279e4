// The files the panels and the scale panel keep in the temp folder: "copier.status",
// "projector.status" and "effector.status" (f32 x, f32 y, u32 flags) and "scales.bin" (two
// i32): defaults for a missing, short or unplaceable file, the round trip, the copier's boxes
// ticked whatever was read, scale indexes outside their tables, and saves that fail on the
// way leaving the old file whole.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "composer/ui/copier.h"
#include "composer/ui/effector.h"
#include "composer/ui/floating.h"
#include "composer/ui/interface.h"
#include "composer/ui/projector.h"
#include "composer/ui/ruler.h"
#include "composer/ui/scale.h"
#include "engine/bytes_le.h"
#include "engine/numeric.h"
#include "framework/base/file2.h"
#include "framework/platform/os/files.h"
#include "temp_folder_fixture.h"

namespace {

namespace fs = std::filesystem;

// Builds the twelve bytes of a status file: the little-endian bit patterns of x and y, then the
// flags. For example, status_bytes(10, 20, 0x1000) gives x in bytes 0–3, y in 4–7 and 0x1000 in
// 8–11.
std::string status_bytes(float x, float y, uint32_t flags) {
    uint8_t b[12];
    put_le32(b, rzna_float_bits(x));
    put_le32(b + 4, rzna_float_bits(y));
    put_le32(b + 8, flags);
    return std::string(reinterpret_cast<const char*>(b), 12);
}

// Packs each value as four little-endian bytes in the given order, so ints({5, 2}) is eight bytes
// and ints({8}) is four. The tests cut these with substr to make files that end early.
std::string ints(std::initializer_list<int32_t> values) {
    std::string out;
    for (const int32_t v : values) {
        uint8_t b[4];
        put_le32(b, static_cast<uint32_t>(v));
        out.append(reinterpret_cast<const char*>(b), 4);
    }
    return out;
}

// One row per panel lets each test run the same steps over all three panels. default_x and
// default_y are the position a panel must report when its file can't be used.
struct PanelRecord {
    const char* name;
    bool (*init)(qoFile2*);
    bool (*save)();
    void (*get)(float*, float*);
    uint32_t (*flags)();
    void (*set_rect)(const qoFRect*);
    float default_x, default_y;
    // Bits the panel sets at every start.
    uint32_t set_at_start;
};

// 0x1FF is the copier's nine box bits, the low nine bits that the copier test also masks with. The
// projector and effector set no bits at start.
const PanelRecord k_panel_records[] = {
    {"copier", if_Copier_Init, if_Copier_Save, if_Copier_GetPosition, if_Copier_GetFlags, if_Copier_SetRect,
     496, 240, 0x1FF},
    {"projector", if_Projector_Initialize, if_Projector_Save, if_Projector_GetPosition, if_Projector_GetFlags,
     if_Projector_SetRect, 252, 240, 0},
    {"effector", if_Effector_Init, if_Effector_Save, if_Effector_GetPosition, if_Effector_GetFlags,
     if_Effector_SetRect, 252, 368, 0},
};

class PanelFiles : public rztest::TempFolderFixture {
  protected:
    // The panel read from the folder and placed in a client large enough for any position.
    void load(const PanelRecord& p) {
        // The panels are released before each init, so every case starts over from the file just
        // written.
        if_Floating_Release();
        ASSERT_TRUE(p.init(&folder_));
        const qoFRect client{0, 0, 4000, 4000};
        p.set_rect(&client);
    }
};

TEST_F(PanelFiles, MissingShortAndUnplaceableFilesGiveTheDefaultsHidden) {
    const struct {
        const char* what;
        bool exists;
        std::string bytes;
    } cases[] = {
        {"missing", false, ""},
        {"empty", true, ""},
        {"short", true, status_bytes(10, 20, 0x1000).substr(0, 11)},
        {"x not a number", true, status_bytes(NAN, 20, 0x1000)},
        {"y infinite", true, status_bytes(10, -INFINITY, 0x1000)},
    };
    for (const PanelRecord& p : k_panel_records) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(p.name) + ": " + c.what);
            // The file is removed before each case so the missing case finds none, and each other
            // case writes its bytes from scratch.
            fs::remove(file(std::string(p.name) + ".status"));
            if (c.exists) put_file(std::string(p.name) + ".status", c.bytes);
            load(p);
            float x = 0, y = 0;
            p.get(&x, &y);
            EXPECT_EQ(x, p.default_x);
            EXPECT_EQ(y, p.default_y);
            // The 0x1000 bit that the bad files carry is not kept; only the panel's start bits
            // remain.
            EXPECT_EQ(p.flags(), p.set_at_start) << "hidden";
        }
    }
}

TEST_F(PanelFiles, TheTwelveBytesRoundTripWithTheFlagsTheyHeld) {
    for (const PanelRecord& p : k_panel_records) {
        SCOPED_TRACE(p.name);
        const std::string name = std::string(p.name) + ".status";
        // Unknown bits come back as they were; the copier's boxes were saved all unticked.
        put_file(name, status_bytes(100.5f, 200.25f, 0xA0001000u));
        load(p);
        float x = 0, y = 0;
        p.get(&x, &y);
        EXPECT_EQ(x, 100.5f);
        EXPECT_EQ(y, 200.25f);
        // Read flags are ORed with the start bits. For the copier, 0xA0001000 | 0x1FF =
        // 0xA00011FF, and the save writes exactly that back.
        EXPECT_EQ(p.flags(), 0xA0001000u | p.set_at_start);
        ASSERT_TRUE(p.save());
        EXPECT_EQ(get_file(name), status_bytes(100.5f, 200.25f, 0xA0001000u | p.set_at_start));
        // Longer files are read for their first twelve bytes.
        put_file(name, status_bytes(30, 40, 0) + "more");
        load(p);
        p.get(&x, &y);
        EXPECT_EQ(x, 30.0f);
        EXPECT_EQ(y, 40.0f);
    }
}

TEST_F(PanelFiles, TheCopierTicksEveryBoxWhateverItsFileSaved) {
    // Of the nine box bits, the file holds only 0x101: the first box and the ninth.
    put_file("copier.status", status_bytes(300, 200, 0x1000 | 0x101));
    load(k_panel_records[0]);
    EXPECT_TRUE(if_Copier_IsVisible());
    // All nine box bits are set after the load, not just the two the file held.
    EXPECT_EQ(if_Copier_GetFlags() & 0x1FF, 0x1FFu);
    // The kind mask has 16 entries. Kinds 0 and 7 through 11 are expected to stay 0 and the other
    // ten to be 1.
    const uint8_t* mask = if_Copier_GetKindMask();
    for (int kind = 0; kind < 16; ++kind)
        EXPECT_EQ(mask[kind], kind == 0 || (kind >= 7 && kind <= 11) ? 0 : 1) << kind;
}

TEST_F(PanelFiles, AFailedSaveReportsFalseAndLeavesTheOldFileWhole) {
    // The faults cover each stage of a save, from the write to the final rename. Each must make
    // the save return false and leave the old twelve bytes as they were.
    const rzpFault faults[] = {rzpFault::write, rzpFault::flush, rzpFault::sync, rzpFault::close,
                               rzpFault::rename};
    for (const PanelRecord& p : k_panel_records) {
        SCOPED_TRACE(p.name);
        const std::string name = std::string(p.name) + ".status";
        const std::string old = status_bytes(30, 40, 0x1000);
        put_file(name, old);
        load(p);
        // All three panels are moved because the loop body serves whichever panel is current. The
        // new position makes the final successful save differ from the old file.
        if_Copier_Move(300, 400);
        if_Projector_Move(300, 400);
        if_Effector_Move(300, 400);
        for (const rzpFault f : faults) {
            rzp_fault_arm(f);
            EXPECT_FALSE(p.save()) << static_cast<int>(f);
            rzp_fault_clear();
            EXPECT_EQ(get_file(name), old) << static_cast<int>(f);
        }
        ASSERT_TRUE(p.save());
        // Only x and y are compared, because the saved flags depend on the panel's start bits.
        EXPECT_EQ(get_file(name).substr(0, 8), status_bytes(300, 400, 0).substr(0, 8));
    }
}

TEST_F(PanelFiles, AMissingFolderFailsTheSaves) {
    ASSERT_TRUE(if_Copier_Init(nullptr));
    if_Floating_Release();
    // No folder given and no settings folder: nothing to write into.
    EXPECT_FALSE(if_Copier_Save());
}

// ---- scales.bin -------------------------------------------------------------------------------

TEST_F(PanelFiles, TheScalesTakeTheirDefaultsForIndexesOutsideTheirTables) {
    const struct {
        const char* what;
        bool exists;
        std::string bytes;
        int division, zoom;
    } cases[] = {
        {"missing", false, "", 3, 1},
        {"both read", true, ints({5, 2}), 5, 2},
        {"division 12", true, ints({12, 2}), 3, 2},
        {"division -1", true, ints({-1, 0}), 3, 0},
        {"zoom 4", true, ints({0, 4}), 0, 1},
        {"zoom -7", true, ints({9, -7}), 9, 1},
        {"the division alone", true, ints({8}), 8, 1},
        {"short of the division", true, ints({8}).substr(0, 3), 3, 1},
    };
    if_Scale_SetFolder(&folder_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file("scales.bin"));
        if (c.exists) put_file("scales.bin", c.bytes);
        // The indexes are preset before each load so that the expected values come from the load
        // and not from the previous case.
        if_Scale_SetZoomIndex(3);
        if_Scale_SetDivideIndex(0);
        if_Scale_Load();
        EXPECT_EQ(if_Scale_GetDivideIndex(), c.division);
        EXPECT_EQ(if_Scale_GetZoomIndex(), c.zoom);
        // The time axis takes both.
        EXPECT_EQ(if_Ruler_GetBeatWidth(), if_Scale_zoom_table[c.zoom]);
        EXPECT_EQ(if_Ruler_GetDivisions(), if_Scale_division_table[c.division]);
    }
    // The folder is cleared and the ruler reset to 48 and 4 so that later tests start without this
    // test's folder or zoom.
    if_Scale_SetFolder(nullptr);
    if_Ruler_SetZoom(48, 4);
}

TEST_F(PanelFiles, TheScalesRoundTripAndAFailedSaveKeepsTheOldFile) {
    if_Scale_SetFolder(&folder_);
    if_Scale_SetDivideIndex(7);
    if_Scale_SetZoomIndex(3);
    ASSERT_TRUE(if_Scale_Save());
    EXPECT_EQ(get_file("scales.bin"), ints({7, 3}));
    // The division is changed before the failing saves, so a save that wrote anyway would leave
    // ints({1, 3}) in the file.
    if_Scale_SetDivideIndex(1);
    for (const rzpFault f : {rzpFault::write, rzpFault::sync, rzpFault::rename}) {
        rzp_fault_arm(f);
        EXPECT_FALSE(if_Scale_Save()) << static_cast<int>(f);
        rzp_fault_clear();
        EXPECT_EQ(get_file("scales.bin"), ints({7, 3})) << static_cast<int>(f);
    }
    // Loading from the untouched file brings back 7 and 3 over the division of 1 set above.
    if_Scale_Load();
    EXPECT_EQ(if_Scale_GetDivideIndex(), 7);
    EXPECT_EQ(if_Scale_GetZoomIndex(), 3);
    if_Scale_SetFolder(nullptr);
    if_Ruler_SetZoom(48, 4);
}

TEST_F(PanelFiles, AReleaseWithoutAnInitialisationWritesNoScalesAndForgetsTheFolder) {
    // A start that failed before the interface was made still releases it; the folder given to
    // an earlier interface may be gone by then.
    if_Scale_SetFolder(&folder_);
    if_Interface_Release();
    EXPECT_FALSE(fs::exists(file("scales.bin")));
    // The save fails because the release dropped the folder set above, and it still writes no
    // file.
    EXPECT_FALSE(if_Scale_Save());
    EXPECT_FALSE(fs::exists(file("scales.bin")));
}

} // namespace
