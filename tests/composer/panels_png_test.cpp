// The panels and popups drawn with the sheets, colour table and fonts the program ships, at
// 640 x 480 with all four panels shown and one popup open at a time, checked at named pixels of
// the presented frame. RZ_SCREEN_PNG_DIR, when set, keeps the frames as PNG files to look at.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "composer/ui/copier.h"
#include "composer/ui/effector.h"
#include "composer/ui/group_popup.h"
#include "composer/ui/keypad.h"
#include "composer/ui/name_glyphs.h"
#include "composer/ui/popups.h"
#include "composer/ui/projector.h"
#include "composer/ui/scale.h"
#include "composer/ui/mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/selection.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/woice_list.h"
#include "engine/service.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_geometry_composer.h"
#include "framework/ui/win_messages.h"
#include "shipped_views.h"

namespace rztest {
namespace {

// The panels' places: the effector and the projector side by side under the top bar, the
// copier at the right, the player at the bottom left.
constexpr float k_effector_x = 8, k_effector_y = 56;
constexpr float k_projector_x = 290, k_projector_y = 56;
constexpr float k_copier_x = 510, k_copier_y = 56;
constexpr float k_player_x = 8, k_player_y = 300;

// Ink entries of the colour table the sheets are drawn with.
constexpr int k_face = 98, k_rim = 99, k_frame = 100, k_title = 101, k_lit = 18, k_pressed = 21, k_button = 8;

struct Pixel {
    const char* what;
    int x, y;
    int entry;
};

class PanelsPng : public ShippedViews {
  protected:
    // The shipped look at 640 x 480, a song of three voices, the four panels shown and placed.
    void start(int mode) {
        if_Tab_SetMode(mode);
        open(640, 480, &look_.data, look_.palette());
        look_.load_sheets(draw_.get());
        make_name_surfaces(draw_.get(), rgba(107));
        ASSERT_TRUE(if_NameLabel_CreateSurface(draw_.get(), u"MS Gothic", rgba(11), nullptr));
        ProjectBuilder b = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
        for (int i = 0; i < 3; ++i)
            b.mate_pcm(0x6000, 0, 1, 16, 44100, 1.0f, pcm_bytes(1, 16, 100));
        b.delay(0, 2, 33.0f, 4.0f);
        b.num_unit(2);
        b.assi_unit(0, "Lead").assi_unit(1, "Bass");
        b.assi_woice(0, "Piano").assi_woice(1, "Strings").assi_woice(2, "Drum");
        b.text_name("Panels");
        b.event_v5({{7679, 0, rznaEVENTKIND_VELOCITY, 100}});
        load(b.end().bytes());
        if_UnitName_RenderAll(nullptr);
        if_WoiceName_RenderAll(nullptr);
        if_NameLabel_Redraw(nullptr);
        layout();
        struct Shown {
            bool (*visible)();
            void (*toggle)();
            void (*move)(float, float);
            float x, y;
        };
        for (const Shown& p :
             {Shown{if_Effector_IsVisible, if_Effector_Toggle, if_Effector_Move, k_effector_x, k_effector_y},
              Shown{if_Projector_IsVisible, if_Projector_Toggle, if_Projector_Move, k_projector_x,
                    k_projector_y},
              Shown{if_Copier_IsVisible, if_Copier_Toggle, if_Copier_Move, k_copier_x, k_copier_y},
              Shown{if_Player_IsVisible, if_Player_Toggle, if_Player_Move, k_player_x, k_player_y}}) {
            if (!p.visible()) p.toggle();
            p.move(p.x, p.y);
        }
        // Box 1 (keys) unticked.
        if_Copier_CheckAll();
        ASSERT_TRUE(if_Copier_HitBox(k_copier_x + 20, k_copier_y + 24 + 12 + 4, nullptr));
    }
    // A frame with the pointer there (a popup under it stays open); kept as a PNG when asked.
    void draw(const std::string& name, float x, float y) {
        input_cursor_record(static_cast<int>(x), static_cast<int>(y));
        frame();
        if (const char* dir = std::getenv("RZ_SCREEN_PNG_DIR")) {
            const std::string file = (std::filesystem::path(dir) / ("panels_" + name + ".png")).string();
            EXPECT_TRUE(target_->write_png(file.c_str()));
        }
    }
    void expect(std::initializer_list<Pixel> pixels) const {
        for (const Pixel& p : pixels)
            EXPECT_EQ(pixel(p.x, p.y), colour(p.entry)) << p.what << " at " << p.x << "," << p.y;
    }
};

TEST_F(PanelsPng, TheFourPanelsAtNamedPixels) {
    start(2);
    // The pointer on the effector's second delay row lights it.
    draw("panels", k_effector_x + 100, k_effector_y + 48 + 8);
    const int ex = static_cast<int>(k_effector_x), ey = static_cast<int>(k_effector_y);
    const int px = static_cast<int>(k_projector_x), py = static_cast<int>(k_projector_y);
    const int cx = static_cast<int>(k_copier_x), cy = static_cast<int>(k_copier_y);
    expect({
        {"effector's title bar", ex + 120, ey + 3, k_title},
        {"effector's close box", ex + 256 + 3, ey + 3, k_rim},
        {"the lit row's frame", ex + 72, ey + 48, k_lit},
        {"projector's close box", px + 192 + 3, py + 3, k_rim},
        {"projector's properties button", px + 176, py + 88, k_frame},
        {"projector's face", px + 150, py + 60, k_face},
        {"copier's title bar", cx + 60, cy + 3, k_title},
        {"player's title bar", static_cast<int>(k_player_x) + 80, static_cast<int>(k_player_y) + 3, k_title},
    });
    // The delay plays: its switch is ticked; the overdrive rows are empty.
    EXPECT_TRUE(shows(ex + 56, ey + 32, ex + 72, ey + 48, colour(k_lit)));
    EXPECT_FALSE(shows(ex + 58, ey + 110, ex + 70, ey + 122, colour(k_lit)));
    // The project's name in the label's ink, inside the panel's part of the label.
    EXPECT_TRUE(shows(px + 74, py + 24, px + 200, py + 40, colour(11)));
    // Box 0 ticked, box 1 not, box 8 ticked.
    EXPECT_TRUE(shows(cx + 16, cy + 24, cx + 28, cy + 36, colour(k_lit)));
    EXPECT_FALSE(shows(cx + 16, cy + 36, cx + 28, cy + 48, colour(k_lit)));
    EXPECT_TRUE(shows(cx + 16, cy + 120, cx + 28, cy + 132, colour(k_lit)));
    if_Interface_Release();
}

struct PopupFrame {
    const char* name;
    int mode;
    std::function<void()> open;
    float x, y; // the pointer
    std::vector<Pixel> pixels;
};

TEST_F(PanelsPng, EachPopupOverThePanelsAtNamedPixels) {
    const PopupFrame frames[] = {
        {"measure",
         2,
         [] { if_MeasMenu_Open(300, 250, false); },
         330,
         250 + 24 + 8,
         {{"body's rim", 300, 250, k_rim},
          {"face", 384, 250 + 40, k_face},
          {"item 2 lit", 308, 250 + 24, k_lit}}},
        {"edit",
         2,
         [] {
             if_Selection_Set(0, 960);
             if_EditMenu_Open(300, 250, false);
         },
         330,
         250 + 56 + 8,
         {{"body's rim", 300, 250, k_rim},
          {"delete lit", 308, 250 + 56, k_lit},
          {"face", 384, 250 + 100, k_face}}},
        {"unit",
         2,
         [] { if_UnitMenu_Open(16, 440, 1); },
         40,
         392 + 24 + 8,
         {{"body's rim", 16, 392, k_rim},
          {"remove lit", 24, 392 + 24, k_lit},
          {"tab under it", 16 + 12, 440 + 8, k_rim}}},
        {"zoom_list",
         2,
         [] { if_ZoomPopup_Open(); },
         304 + 40 + 20,
         24 + 20 + 32 + 8,
         {{"body's rim", 304 + 40, 24, k_rim}, {"row 2 lit", 304 + 40, 24 + 20 + 32, k_lit}}},
        {"division_list",
         2,
         [] { if_ListMenu_Open(); },
         304 + 152 + 20,
         24 + 20 + 80 + 8,
         {{"body's rim", 304 + 152, 24, k_rim}, {"row 5 lit", 304 + 152, 24 + 20 + 80, k_lit}}},
        {"keypad",
         2,
         [] {
             if_TuneKeypad_Open(320, 240, 0, 0);
             for (const int k : {1, 2}) {
                 if_TuneKeypad_Press(276 + qoGeo_keypad_key[k].x + 12, 192 + qoGeo_keypad_key[k].y + 8);
                 if_TuneKeypad_Release();
             }
             if_TuneKeypad_Press(276 + qoGeo_keypad_key[5].x + 12, 192 + qoGeo_keypad_key[5].y + 8);
         },
         320,
         240,
         {{"key 5 pressed", 276 + 32 + 3, 192 + 40 + 3, k_pressed},
          {"key 4 not", 276 + 8 + 3, 192 + 40 + 3, k_button}}},
        {"group_and_chooser",
         2,
         [] {
             if_GroupPopup_Open(400, 470);
             if_GroupPopup_Hover(470 - 40);
             if_WoiceChooser_Open(500, 470);
             if_WoiceChooser_Hover(510, 470 - 20);
         },
         600,
         470,
         {{"group row 2 chosen", 400 + 3, 470 - 48 + 3, k_pressed},
          {"group row 1 not", 400 + 3, 470 - 32 + 3, k_face},
          {"voice 1 lit", 500 + 16, 470 - 32, k_lit}}},
        {"voice",
         0,
         [] { if_WoiceMenu_Open(16, 96, 0); },
         40,
         112 + 40 + 8,
         {{"body's rim", 16, 112, k_rim},
          {"remove lit", 24, 112 + 40, k_lit},
          {"tab above it", 16 + 12, 96 + 8, k_rim}}},
    };
    for (const PopupFrame& f : frames) {
        SCOPED_TRACE(f.name);
        start(f.mode);
        f.open();
        draw(f.name, f.x, f.y);
        for (const Pixel& p : f.pixels)
            EXPECT_EQ(pixel(p.x, p.y), colour(p.entry)) << p.what << " at " << p.x << "," << p.y;
        if_WoiceChooser_Close();
        if_GroupPopup_Close(0);
        if_TuneKeypad_Reset();
        if_Interface_Release();
    }
}

} // namespace
} // namespace rztest
