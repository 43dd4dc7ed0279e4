// The composer's views (tabs, unit and voice lists, value track) on the screen fixture: the name
// glyph surfaces start-up makes, songs read from bytes the test builds, and filters over the
// drawing log.
#pragma once

#include <string>
#include <vector>

#include "composer/ui/name_glyphs.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/value_track.h"
#include "composer/ui/woice_list.h"
#include "framework/ui/sheet_cells.h"
#include "project_builder.h"
#include "screen_fixture.h"

namespace rztest {

// The glyph surfaces of the unit and voice names, made as start-up makes them.
inline void make_name_surfaces(qowDxDraw* draw, uint32_t rgba) {
    ASSERT_TRUE(if_Names_CreateSurfaces(draw, u"MS Gothic", rgba, nullptr));
}

// A put as the log records it: where, from which surface, which cell.
struct Put {
    float x, y;
    int surface;
    qoFRect cell;
};

inline bool operator==(const Put& a, const Put& b) {
    return a.x == b.x && a.y == b.y && a.surface == b.surface && same(a.cell, b.cell);
}

inline std::ostream& operator<<(std::ostream& o, const Put& p) {
    return o << "(" << p.x << ", " << p.y << ") s" << p.surface << " {" << p.cell.left << ", " << p.cell.top
             << ", " << p.cell.right << ", " << p.cell.bottom << "}";
}

// A fill as the log records it: the rectangle and the palette entry its colour names.
struct Fill {
    qoFRect rect;
    int entry;
};

inline bool operator==(const Fill& a, const Fill& b) {
    return same(a.rect, b.rect) && a.entry == b.entry;
}

inline std::ostream& operator<<(std::ostream& o, const Fill& f) {
    return o << "{" << f.rect.left << ", " << f.rect.top << ", " << f.rect.right << ", " << f.rect.bottom
             << "} entry " << f.entry;
}

class ViewsTest : public ScreenTest {
  protected:
    void TearDown() override {
        if_Tab_SetKeyboardOption(false);
        if_KindSelect_SetKind(0);
        ScreenTest::TearDown();
    }
    // The interface on a drawer of that size, the name surfaces made.
    void open_views(int width, int height, int mode, bool track) {
        if_Tab_SetMode(mode);
        if_KindSelect_ShowTrack(track);
        open(width, height);
        make_name_surfaces(draw_.get(), 0xFFFFFFFFu);
        layout();
    }
    // A song read from the bytes of a project file, the views reset as after a load.
    void load(const std::vector<uint8_t>& bytes) {
        MemStream m(bytes);
        service_->clear();
        ASSERT_EQ(service_->read_project(&m), 0);
    }
    // The puts of the log, those from one surface, those clipped to a rectangle.
    std::vector<Put> puts() const {
        std::vector<Put> out;
        for (const DrawCall& c : log_.calls)
            if (c.kind == 'p') out.push_back({c.x, c.y, c.surface, c.rect});
        return out;
    }
    std::vector<Put> puts_from(int surface) const {
        std::vector<Put> out;
        for (const Put& p : puts())
            if (p.surface == surface) out.push_back(p);
        return out;
    }
    std::vector<Put> puts_except(int surface) const {
        std::vector<Put> out;
        for (const Put& p : puts())
            if (p.surface != surface) out.push_back(p);
        return out;
    }
    std::vector<Fill> fills() const {
        std::vector<Fill> out;
        for (const DrawCall& c : log_.calls)
            if (c.kind == 'f') out.push_back({c.rect, entry_of(c.argb)});
        return out;
    }
    // The digits drawn (the sheet's digit cells on the digits surface), as one number per run of
    // cells on one line.
    std::vector<std::string> digit_runs() const {
        std::vector<std::string> out;
        float last_x = -1e9f, last_y = -1e9f;
        for (const Put& p : puts_from(if_surface_dialogs)) {
            char c = '?';
            for (int d = 0; d < 10; ++d)
                if (same(p.cell, qoCell_digit(d))) c = static_cast<char>('0' + d);
            if (same(p.cell, qoCell_minus)) c = '-';
            if (same(p.cell, qoCell_point)) c = '.';
            if (out.empty() || p.y != last_y || p.x != last_x + 8) out.emplace_back();
            out.back() += c;
            last_x = p.x;
            last_y = p.y;
        }
        return out;
    }
    // Turns the player panel's unit-mute switch as a click on the panel does.
    void set_unit_mute(bool on) {
        if (if_Player_IsUnitMute() == on) return;
        const bool visible = if_Player_IsVisible();
        if (!visible) if_Player_Toggle();
        float x = 0, y = 0;
        if_Player_GetPosition(&x, &y);
        ASSERT_TRUE(if_Player_ClickOption(x + 20, y + 55));
        if (!visible) if_Player_Toggle();
        ASSERT_EQ(if_Player_IsUnitMute(), on);
    }
};

// A PCM sample's bytes: frames of silence at the channels and bits given.
inline std::vector<uint8_t> pcm_bytes(int channels, int bits, int frames) {
    return std::vector<uint8_t>(static_cast<size_t>(channels * bits / 8 * frames), bits == 8 ? 0x80 : 0);
}

} // namespace rztest
