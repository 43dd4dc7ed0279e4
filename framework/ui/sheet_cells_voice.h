// The voice editor's cells in its "parts.png" (surface 2): every cell its panels draw, in one
// block apart from the other programs'. A button is one cell per look (0 plain, 1 hover, 2
// pressed) with its columns side by side; the panels move the cell by column and look as the
// Part of each panel says. No text is drawn at run time: labels are part of the art. Included
// by sheet_cells.h only.
#pragma once

// ---- sliders, numbers and map points (all panels) ------------------------------------------

// A horizontal slider's knob by look; the vertical one's (no panel uses it) above it.
inline constexpr qoFRect qoCell_rzv_knob_h(int look) {
    return {16.0f * look, 464, 16.0f * look + 16, 477};
}
inline constexpr qoFRect qoCell_rzv_knob_v(int look) {
    return {16.0f * look, 448, 16.0f * look + 16, 464};
}
// Small digits 4 × 8 and their minus sign.
inline constexpr qoFRect qoCell_rzv_tiny_digit(int d) {
    return {32.0f + 4 * d, 488, 36.0f + 4 * d, 496};
}
inline constexpr qoFRect qoCell_rzv_tiny_minus{72, 488, 76, 496};
// Time labels: the mark at the label's time, digits, the point.
inline constexpr qoFRect qoCell_rzv_time_mark{44, 112, 48, 120};
inline constexpr qoFRect qoCell_rzv_time_digit(int d) {
    return {4.0f * d, 112, 4.0f * d + 4, 120};
}
inline constexpr qoFRect qoCell_rzv_time_point{40, 112, 44, 120};
// A point of a map by its part's look, and the ring of the focused point.
inline constexpr qoFRect qoCell_rzv_point_marker(int look) {
    return {8.0f * look, 488, 8.0f * look + 8, 496};
}
inline constexpr qoFRect qoCell_rzv_focus_ring{112, 480, 128, 496};

// ---- the wave and envelope pages -------------------------------------------------------------

// The map's frame: the header's left part (wave page, envelope page) and its right part, the two
// halves of the bottom strip and the side borders (each put twice, one under the other).
inline constexpr qoFRect qoCell_rzv_wave_header{512, 0, 792, 24};
inline constexpr qoFRect qoCell_rzv_enve_header{512, 24, 792, 48};
inline constexpr qoFRect qoCell_rzv_header_right{512, 48, 776, 72};
inline constexpr qoFRect qoCell_rzv_bottom_left{512, 72, 792, 88};
inline constexpr qoFRect qoCell_rzv_bottom_right{512, 88, 776, 104};
inline constexpr qoFRect qoCell_rzv_border_left{512, 104, 528, 232};
inline constexpr qoFRect qoCell_rzv_border_right{528, 104, 544, 232};
// The envelope header's zoom buttons (columns 0.1, 0.5, 1.0), the wave header's mode buttons
// (columns coordinate, overtone), and the button back to the overview.
inline constexpr qoFRect qoCell_rzv_zoom_button{280, 208, 320, 224};
inline constexpr qoFRect qoCell_rzv_wave_mode_button{280, 160, 320, 176};
inline constexpr qoFRect qoCell_rzv_page_back{136, 48, 216, 64};
inline constexpr qoFRect qoCell_rzv_release_back{0, 264, 232, 288};
// The six wave presets (columns) and their panel.
inline constexpr qoFRect qoCell_rzv_preset_button{280, 64, 296, 80};
inline constexpr qoFRect qoCell_rzv_preset_back{280, 112, 464, 144};
// The overtone list: two rows of 24 tiled down, its foot, and a knob (look 1 the hovered one).
inline constexpr qoFRect qoCell_rzv_sines_tile{0, 728, 344, 776};
inline constexpr qoFRect qoCell_rzv_sines_foot{0, 248, 232, 264};
inline constexpr qoFRect qoCell_rzv_sines_knob(int look) {
    return look == 1 ? qoFRect{88, 448, 128, 464} : qoFRect{48, 448, 88, 464};
}

// ---- the organ keyboard and the velocity -----------------------------------------------------

// One octave, rows C, B, A#, ... C# from the top, 8 dots each; the lit key of row r; the mark
// of the basic key; the three strips of the PC keys' range (the third only 64 dots long); the
// hovered octave button.
inline constexpr qoFRect qoCell_rzv_organ_octave{256, 256, 336, 352};
inline constexpr qoFRect qoCell_rzv_organ_lit(int row) {
    return {336, 256.0f + 8 * (row % 12), 380, 264.0f + 8 * (row % 12)};
}
inline constexpr qoFRect qoCell_rzv_organ_basic_key{384, 256, 392, 264};
inline constexpr qoFRect qoCell_rzv_organ_pc_range(int strip) {
    return {392.0f + 8 * strip, 256, 400.0f + 8 * strip, 352};
}
inline constexpr qoFRect qoCell_rzv_organ_octave_hover{416, 256, 432, 352};
inline constexpr qoFRect qoCell_rzv_velocity_back{256, 352, 352, 400};

// ---- racks, header and work slots --------------------------------------------------------------

// Buttons of a rack: the mute switch (column 1 muted), the page buttons, the bring-in button.
inline constexpr qoFRect qoCell_rzv_mute_button{200, 0, 224, 16};
inline constexpr qoFRect qoCell_rzv_page_button{136, 0, 160, 16};
inline constexpr qoFRect qoCell_rzv_bring_in_button{160, 0, 184, 16};
inline constexpr qoFRect qoCell_rzv_unit_label(int unit) {
    return {136, 144.0f + 16 * unit, 208, 160.0f + 16 * unit};
}
inline constexpr qoFRect qoCell_rzv_clip_mark(bool clipped) {
    return clipped ? qoFRect{16, 480, 32, 488} : qoFRect{0, 480, 16, 488};
}
// The full rack; its top 24 and bottom 8 rows are the bar of a unit B left out. The racks'
// last 16 columns are clear: the organ lies under them.
inline constexpr qoFRect qoCell_rzv_rack_full{0, 512, 576, 656};
inline constexpr qoFRect qoCell_rzv_rack_bar_top{0, 512, 560, 536};
inline constexpr qoFRect qoCell_rzv_rack_bar_bottom{0, 648, 560, 656};
inline constexpr qoFRect qoCell_rzv_rack_half{0, 656, 576, 728};
inline constexpr int qoRzv_rack_clear_columns = 16;
// The short rack's page label: wave page, and below it the envelope page.
inline constexpr qoFRect qoCell_rzv_page_label(int page) {
    return {16, page == 2 ? 800.0f : 776.0f, 296, page == 2 ? 824.0f : 800.0f};
}
inline constexpr qoFRect qoCell_rzv_header_tile{520, 256, 736, 304};
inline constexpr qoFRect qoCell_rzv_header_left{512, 256, 520, 304};
inline constexpr qoFRect qoCell_rzv_header_right_cap{736, 256, 744, 304};
inline constexpr qoFRect qoCell_rzv_work_back{0, 352, 232, 400};
// A slot's recall button by look and row (0 empty, 16 holding a voice, 32 the marked slot),
// and its store button.
inline constexpr qoFRect qoCell_rzv_slot_recall(int look, int row) {
    return {184.0f + 16 * look, 464.0f + row, 200.0f + 16 * look, 480.0f + row};
}
inline constexpr qoFRect qoCell_rzv_slot_store(int look) {
    return {184.0f + 16 * look, 448, 200.0f + 16 * look, 464};
}

// The organ octave's rows that are black keys (A#, G#, F#, D#, C#).
inline constexpr bool qoRzv_organ_row_is_black(int row) {
    const int r = row % 12;
    return r == 2 || r == 4 || r == 6 || r == 9 || r == 11;
}

// Every voice editor cell has a group of its own, but the rack's bar, which is the full rack's
// top and bottom rows.
enum : int32_t {
    qoCellGroup_rzv_rack = 200,
    qoCellGroup_rzv_first_own = 201,
};

#define RZ_RZV_LOOKS(sheet, name, l, t, r, b, count, group)                                                  \
    {sheet, name "_0", l, t, r, b, count, qoCell_sprite, group},                                             \
        {sheet, name "_1", l, t + (b - t), r, b + (b - t), count, qoCell_sprite, group + 1}, {               \
        sheet, name "_2", l, t + 2 * (b - t), r, b + 2 * (b - t), count, qoCell_sprite, group + 2            \
    }

#define RZ_RZV_PARTS_CELLS(sheet)                                                                            \
    {sheet, "rzv_knob_h", 0, 464, 16, 477, 3, qoCell_sprite, 201},                                           \
        {sheet, "rzv_knob_v", 0, 448, 16, 464, 3, qoCell_sprite, 202},                                       \
        {sheet, "rzv_tiny_digit", 32, 488, 36, 496, 10, qoCell_sprite, 203},                                 \
        {sheet, "rzv_tiny_minus", 72, 488, 76, 496, 1, qoCell_sprite, 204},                                  \
        {sheet, "rzv_time_digit", 0, 112, 4, 120, 10, qoCell_sprite, 205},                                   \
        {sheet, "rzv_time_point", 40, 112, 44, 120, 1, qoCell_sprite, 206},                                  \
        {sheet, "rzv_time_mark", 44, 112, 48, 120, 1, qoCell_sprite, 207},                                   \
        {sheet, "rzv_point_marker", 0, 488, 8, 496, 3, qoCell_sprite, 208},                                  \
        {sheet, "rzv_focus_ring", 112, 480, 128, 496, 1, qoCell_sprite, 209},                                \
        {sheet, "rzv_wave_header", 512, 0, 792, 24, 1, qoCell_background, 210},                              \
        {sheet, "rzv_enve_header", 512, 24, 792, 48, 1, qoCell_background, 211},                             \
        {sheet, "rzv_header_right", 512, 48, 776, 72, 1, qoCell_background, 212},                            \
        {sheet, "rzv_bottom_left", 512, 72, 792, 88, 1, qoCell_background, 213},                             \
        {sheet, "rzv_bottom_right", 512, 88, 776, 104, 1, qoCell_background, 214},                           \
        {sheet, "rzv_border_left", 512, 104, 528, 232, 1, qoCell_background, 215},                           \
        {sheet, "rzv_border_right", 528, 104, 544, 232, 1, qoCell_background, 216},                          \
        RZ_RZV_LOOKS(sheet, "rzv_zoom_button", 280, 208, 320, 224, 3, 217),                                  \
        RZ_RZV_LOOKS(sheet, "rzv_wave_mode_button", 280, 160, 320, 176, 2, 220),                             \
        RZ_RZV_LOOKS(sheet, "rzv_page_back", 136, 48, 216, 64, 1, 223),                                      \
        {sheet, "rzv_release_back", 0, 264, 232, 288, 1, qoCell_background, 226},                            \
        RZ_RZV_LOOKS(sheet, "rzv_preset_button", 280, 64, 296, 80, 6, 227),                                  \
        {sheet, "rzv_preset_back", 280, 112, 464, 144, 1, qoCell_background, 230},                           \
        {sheet, "rzv_sines_tile", 0, 728, 344, 776, 1, qoCell_background, 231},                              \
        {sheet, "rzv_sines_foot", 0, 248, 232, 264, 1, qoCell_background, 232},                              \
        {sheet, "rzv_sines_knob", 48, 448, 88, 464, 2, qoCell_sprite, 233},                                  \
        {sheet, "rzv_organ_octave", 256, 256, 336, 352, 1, qoCell_background, 234},                          \
        {sheet, "rzv_organ_lit", 336, 256, 380, 352, 1, qoCell_sprite, 235},                                 \
        {sheet, "rzv_organ_basic_key", 384, 256, 392, 264, 1, qoCell_sprite, 236},                           \
        {sheet, "rzv_organ_pc_range", 392, 256, 400, 352, 3, qoCell_sprite, 237},                            \
        {sheet, "rzv_organ_octave_hover", 416, 256, 432, 352, 1, qoCell_sprite, 238},                        \
        {sheet, "rzv_velocity_back", 256, 352, 352, 400, 1, qoCell_background, 239},                         \
        RZ_RZV_LOOKS(sheet, "rzv_mute_button", 200, 0, 224, 16, 2, 240),                                     \
        RZ_RZV_LOOKS(sheet, "rzv_page_button", 136, 0, 160, 16, 1, 243),                                     \
        RZ_RZV_LOOKS(sheet, "rzv_bring_in_button", 160, 0, 184, 16, 1, 246),                                 \
        {sheet, "rzv_unit_label_a", 136, 144, 208, 160, 1, qoCell_background, 249},                          \
        {sheet, "rzv_unit_label_b", 136, 160, 208, 176, 1, qoCell_background, 250},                          \
        {sheet, "rzv_clip_mark", 0, 480, 16, 488, 2, qoCell_sprite, 251},                                    \
        {sheet, "rzv_rack_full", 0, 512, 576, 656, 1, qoCell_sprite, qoCellGroup_rzv_rack},                  \
        {sheet, "rzv_rack_bar_top", 0, 512, 560, 536, 1, qoCell_sprite, qoCellGroup_rzv_rack},               \
        {sheet, "rzv_rack_bar_bottom", 0, 648, 560, 656, 1, qoCell_sprite, qoCellGroup_rzv_rack},            \
        {sheet, "rzv_rack_half", 0, 656, 576, 728, 1, qoCell_sprite, 252},                                   \
        {sheet, "rzv_page_label_wave", 16, 776, 296, 800, 1, qoCell_background, 253},                        \
        {sheet, "rzv_page_label_envelope", 16, 800, 296, 824, 1, qoCell_background, 254},                    \
        {sheet, "rzv_header_tile", 520, 256, 736, 304, 1, qoCell_background, 255},                           \
        {sheet, "rzv_header_left", 512, 256, 520, 304, 1, qoCell_background, 256},                           \
        {sheet, "rzv_header_right_cap", 736, 256, 744, 304, 1, qoCell_background, 257},                      \
        {sheet, "rzv_work_back", 0, 352, 232, 400, 1, qoCell_background, 258},                               \
        RZ_RZV_LOOKS(sheet, "rzv_slot_recall", 184, 464, 200, 480, 3, 259), {                                \
        sheet, "rzv_slot_store", 184, 448, 200, 464, 3, qoCell_sprite, 262                                   \
    }
