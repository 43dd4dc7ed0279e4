// Where the parts of the composer's composite pictures lie, from each picture's top left: the
// sheets are drawn to these places and the views hit-test the same ones, so a button moved here
// moves in both. Rectangles include their left and top and exclude their right and bottom.
#pragma once

#include "framework/ui/dxdraw.h"
#include "framework/ui/sheet_cells.h"

// The player panel (160 × 72).
inline constexpr qoFRect qoGeo_player_play{120, 48, 152, 64};
inline constexpr qoFRect qoGeo_player_volume{80, 30, 152, 38};
inline constexpr qoFRect qoGeo_player_loop{16, 18, 32, 30};
inline constexpr qoFRect qoGeo_player_follow{16, 34, 32, 46};
inline constexpr qoFRect qoGeo_player_mute{16, 50, 32, 62};
inline constexpr qoFRect qoGeo_player_close{144, 0, 160, 16};

// The copier panel (120 × 140): box i of nine, 12 dots apart.
inline constexpr qoFRect qoGeo_copier_box(int i) {
    return {16, 24.0f + 12 * i, 28, 36.0f + 12 * i};
}
constexpr int qoGeo_copier_boxes = 9;
inline constexpr qoFRect qoGeo_copier_close{104, 0, 120, 16};

// The effector panel (272 × 152): four delay rows from y 32 and two overdrive rows from y 108,
// 16 dots each; a row's switch and text.
inline constexpr float qoGeo_effector_delay_top = 32;
inline constexpr float qoGeo_effector_overdrive_top = 108;
inline constexpr float qoGeo_effector_row = 16;
inline constexpr float qoGeo_effector_switch_left = 56, qoGeo_effector_text_left = 72,
                       qoGeo_effector_text_right = 256;
inline constexpr qoFRect qoGeo_effector_close{256, 0, 272, 16};

// The projector panel (208 × 116): the close box, the properties button (taken strictly inside),
// the name label (which spills past the panel's right edge) and the three numbers.
inline constexpr qoFRect qoGeo_projector_close{192, 0, 208, 16};
inline constexpr qoFRect qoGeo_projector_option{176, 88, 192, 104};
inline constexpr qoFRect qoGeo_projector_name{74, 24, 226, 40};
inline constexpr qoFPoint qoGeo_projector_beats{68, 52};
inline constexpr qoFPoint qoGeo_projector_tempo{68, 72};
inline constexpr qoFPoint qoGeo_projector_measures{68, 92};

// The tuning keypad (88 × 96): keys 0..9, clear (10) and enter (11), 24 × 16 each.
inline constexpr qoFPoint qoGeo_keypad_key[12] = {{8, 72},  {8, 56}, {32, 56}, {56, 56}, {8, 40},  {32, 40},
                                                  {56, 40}, {8, 24}, {32, 24}, {56, 24}, {32, 72}, {56, 72}};
// Where key k's pressed look lies in the keypad sheet's pressed column.
inline constexpr qoFRect qoGeo_keypad_pressed(int k) {
    return k < 6    ? qoFRect{88, 80.0f - 16 * k, 112, 96.0f - 16 * k}
           : k < 10 ? qoFRect{112, 80.0f - 16 * (k - 6), 136, 96.0f - 16 * (k - 6)}
                    : qoFRect{112, 16.0f - 16 * (k - 10), 136, 32.0f - 16 * (k - 10)};
}
// Where key k takes presses: its picture less a 2-dot rim.
inline constexpr qoFRect qoGeo_keypad_hit(int k) {
    return {qoGeo_keypad_key[k].x + 2, qoGeo_keypad_key[k].y + 2, qoGeo_keypad_key[k].x + 22,
            qoGeo_keypad_key[k].y + 14};
}
constexpr int qoGeo_keypad_keys = 12;
inline constexpr qoFPoint qoGeo_keypad_entry{11, 10};

// The view tabs (144 × 48): the tab row and the button row.
inline constexpr float qoGeo_tab_row_top = 0, qoGeo_tab_row_bottom = 16;
inline constexpr float qoGeo_tab_button_top = 24, qoGeo_tab_button_bottom = 40;
inline constexpr float qoGeo_tab_woices[2] = {0, 44};
inline constexpr float qoGeo_tab_units[2] = {44, 83};
inline constexpr float qoGeo_tab_keyboard[2] = {83, 144};
// The button row's four places, x from and to: the first holds add (voice tab, unit tab) and the
// keyboard option off, the second the option on, the third solo and previous unit, the fourth
// all units and next unit.
inline constexpr float qoGeo_tab_button[4][2] = {{16, 32}, {40, 56}, {88, 104}, {112, 128}};

// The kind list (112 × 128): eight rows of 12 dots from (24, 8), 88 wide.
inline constexpr qoFRect qoGeo_kind_row(int i) {
    return {24, 8.0f + 12 * i, 112, 20.0f + 12 * i};
}
constexpr int qoGeo_kind_rows = 8;
// The toggle of the kind list's button (144 × 16), taken strictly inside.
inline constexpr qoFRect qoGeo_kind_toggle{16, 2, 32, 14};

// The scale panel (224 × 24): the zoom and division buttons, the boxes that show the values
// and the marks put in them.
inline constexpr qoFRect qoGeo_scale_zoom_button{80, 4, 96, 20};
inline constexpr qoFRect qoGeo_scale_division_button{192, 4, 208, 20};
inline constexpr qoFRect qoGeo_scale_zoom_value{44, 4, 76, 20};
inline constexpr qoFRect qoGeo_scale_division_value{156, 4, 188, 20};
inline constexpr qoFPoint qoGeo_scale_zoom_mark{48, 8};
inline constexpr qoFPoint qoGeo_scale_division_mark{160, 8};

// The comment button (136 × 24), taken strictly inside, and where the comment mark goes.
inline constexpr qoFRect qoGeo_comment_button{16, 4, 112, 20};
inline constexpr float qoGeo_comment_mark_left = 24;

// The panel switch bar (472 × 24): the four panels' buttons, y 4 to 20.
inline constexpr qoFRect qoGeo_switch_player{16, 4, 104, 20};
inline constexpr qoFRect qoGeo_switch_projector{112, 4, 208, 20};
inline constexpr qoFRect qoGeo_switch_effector{216, 4, 320, 20};
inline constexpr qoFRect qoGeo_switch_copier{328, 4, 448, 20};
// The copier's face is drawn narrower than the button takes the mouse: the bar's right end
// holds the frame rate's readout, and the face stops 4 dots before its label.
inline constexpr qoFRect qoGeo_switch_copier_face{
    328, 4, qoCell_rzk_switch_bar.right - qoFps_label_from_right - 4, 20};

// Popups: item rows 16 dots apart from (8, 8); the division and zoom lists from (0, 20).
inline constexpr float qoGeo_popup_row_left = 8, qoGeo_popup_row_top = 8, qoGeo_popup_row = 16;
inline constexpr float qoGeo_list_row_top = 20;

// The key column's octave (144 × 192): rows of 16 dots from the top, these the black keys, whose
// black part is this wide.
inline constexpr bool qoGeo_key_is_black(int row) {
    const int r = ((row % 12) + 12) % 12;
    return r == 2 || r == 4 || r == 6 || r == 9 || r == 11;
}
inline constexpr float qoGeo_black_key_width = 88;
