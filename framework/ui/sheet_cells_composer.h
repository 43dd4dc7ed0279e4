// The composer's cells in its four sheets ("fields.png" 3, "menus.png" 4, "dialogs.png" 22,
// "tables.png" 52): every cell its views draw, in one block apart from the other programs'. A
// series drawn one under another is one cell over all its members (qoCell_row picks one); a
// family side by side is one cell with a count. Included by sheet_cells.h only.
#pragma once

// Member i of a series of rows of the given height, step dots apart, from the cell's top.
inline constexpr qoFRect qoCell_row(const qoFRect& cell, float height, float step, int i) {
    return {cell.left, cell.top + step * static_cast<float>(i), cell.right,
            cell.top + step * static_cast<float>(i) + height};
}

// Member d of a family side by side, each as wide as the cell.
inline constexpr qoFRect qoCell_member(const qoFRect& cell, int d) {
    const float w = cell.right - cell.left;
    return {cell.left + w * static_cast<float>(d), cell.top, cell.right + w * static_cast<float>(d),
            cell.bottom};
}

// one octave of the key column, C at the bottom
inline constexpr qoFRect qoCell_rzk_key_octave{0, 0, 144, 192};
// the pressed look of each of the 12 rows of an octave (row r at y 16r)
inline constexpr qoFRect qoCell_rzk_keys_pressed{144, 0, 232, 192};
// the header plate, repeated across the top bar
inline constexpr qoFRect qoCell_rzk_plate{240, 144, 368, 192};
// the value track background, repeated
inline constexpr qoFRect qoCell_rzk_track_back{0, 192, 240, 320};
// the value scales beside the kind list: 0/3, 1/2, 4, 5-7
inline constexpr qoFRect qoCell_rzk_kind_scale{240, 192, 272, 320};
// the name column background, repeated down
inline constexpr qoFRect qoCell_rzk_name_column{368, 0, 512, 160};
// the strip under the unit row in the keyboard tab
inline constexpr qoFRect qoCell_rzk_roll_gap_strip{368, 160, 512, 168};
// a unit name row
inline constexpr qoFRect qoCell_rzk_unit_row_other{384, 176, 512, 192};
// its mute column
inline constexpr qoFRect qoCell_rzk_unit_mute_other{368, 176, 384, 192};
// a unit name row, target of editing
inline constexpr qoFRect qoCell_rzk_unit_row_target{384, 192, 512, 208};
// its mute column
inline constexpr qoFRect qoCell_rzk_unit_mute_target{368, 192, 384, 208};
// the played tick
inline constexpr qoFRect qoCell_rzk_unit_played{368, 208, 384, 224};
// where a dragged name goes
inline constexpr qoFRect qoCell_rzk_insert_bar{384, 208, 512, 224};
// the current row (first 16 columns clear)
inline constexpr qoFRect qoCell_rzk_row_highlight{384, 224, 512, 240};
// a voice row (the voice chooser's too)
inline constexpr qoFRect qoCell_rzk_woice_row{384, 240, 512, 256};
// the value track's voice-number label
inline constexpr qoFRect qoCell_rzk_woice_label{384, 256, 512, 272};
// a group popup row and the group-number label
inline constexpr qoFRect qoCell_rzk_group_row{384, 272, 408, 288};
// the chosen group row
inline constexpr qoFRect qoCell_rzk_group_row_chosen{408, 272, 432, 288};
// the key-tuning label
inline constexpr qoFRect qoCell_rzk_tuning_label{432, 272, 496, 288};
// the unit field corner without its bar
inline constexpr qoFRect qoCell_rzk_unit_field_corner{496, 272, 512, 288};
// beside key 0x6000 while a unit is current
inline constexpr qoFRect qoCell_rzk_current_key_mark{368, 272, 384, 288};
// the strip's right end
inline constexpr qoFRect qoCell_rzk_roll_gap_corner{368, 288, 384, 296};
// voice type icons PCM, voice, noise, Ogg (16 dots apart)
inline constexpr qoFRect qoCell_rzk_woice_type{0, 320, 32, 384};
// rate cells 11025, 22050, 44100, 48000, 24000, 32000, 8000 (16 dots apart)
inline constexpr qoFRect qoCell_rzk_woice_rate{32, 320, 88, 432};
// 8 and 16 bits
inline constexpr qoFRect qoCell_rzk_woice_bits{88, 320, 120, 352};
// the unit after a sample count
inline constexpr qoFRect qoCell_rzk_woice_samples{88, 352, 120, 368};
// 1 and 2 channels
inline constexpr qoFRect qoCell_rzk_woice_channels{120, 320, 144, 352};
// 1 and 2 voice units
inline constexpr qoFRect qoCell_rzk_woice_voices{144, 320, 160, 352};
// any other rate
inline constexpr qoFRect qoCell_rzk_woice_rate_other{200, 320, 208, 328};
// note start and end caps of a target unit
inline constexpr qoFRect qoCell_rzk_on_cap_target{0, 480, 2, 496};
// the same for another unit
inline constexpr qoFRect qoCell_rzk_on_cap_other{0, 496, 2, 512};
// the caret of an unmoved range drag
inline constexpr qoFRect qoCell_rzk_range_caret{4, 480, 8, 496};
// a velocity event: the two portamento caps side by side
inline constexpr qoFRect qoCell_rzk_velocity_mark{8, 480, 12, 496};
// portamento start and end caps
inline constexpr qoFRect qoCell_rzk_portament_cap{8, 480, 10, 496};
// a portamento of length 0
inline constexpr qoFRect qoCell_rzk_portament_zero{12, 480, 16, 496};
// the play range bar: the song's start
inline constexpr qoFRect qoCell_rzk_song_start{16, 480, 56, 488};
// the repeat measure
inline constexpr qoFRect qoCell_rzk_repeat_mark{16, 488, 56, 496};
// the last measure
inline constexpr qoFRect qoCell_rzk_last_mark{56, 480, 96, 488};
// the play range's start
inline constexpr qoFRect qoCell_rzk_range_start{16, 496, 56, 504};
// the play range's end
inline constexpr qoFRect qoCell_rzk_range_end{56, 496, 96, 504};
// a selection drag's start
inline constexpr qoFRect qoCell_rzk_drag_start{16, 504, 56, 512};
// a selection drag's end
inline constexpr qoFRect qoCell_rzk_drag_end{56, 504, 96, 512};
// any other event: target unit, other unit
inline constexpr qoFRect qoCell_rzk_event_mark{120, 496, 122, 498};
// the edit popup with a selection
inline constexpr qoFRect qoCell_rzk_edit_popup{0, 0, 88, 112};
// the edit popup with an empty one
inline constexpr qoFRect qoCell_rzk_edit_popup_empty{0, 112, 88, 176};
// highlights copy, cut, clear, delete, event volume, scope (16 dots apart)
inline constexpr qoFRect qoCell_rzk_edit_rows{96, 8, 168, 104};
// highlights paste and insert paste
inline constexpr qoFRect qoCell_rzk_paste_rows{96, 120, 168, 152};
// the measure popup
inline constexpr qoFRect qoCell_rzk_meas_popup{0, 256, 88, 336};
// highlights repeat here, last here, clear repeat, clear last
inline constexpr qoFRect qoCell_rzk_meas_rows{96, 264, 168, 328};
// the voice popup
inline constexpr qoFRect qoCell_rzk_woice_popup{256, 0, 384, 80};
// its tab
inline constexpr qoFRect qoCell_rzk_woice_popup_tab{256, 80, 384, 96};
// highlights reload, settings, remove, export
inline constexpr qoFRect qoCell_rzk_woice_rows{392, 8, 504, 72};
// the unit popup
inline constexpr qoFRect qoCell_rzk_unit_popup{256, 128, 384, 176};
// its tab
inline constexpr qoFRect qoCell_rzk_unit_popup_tab{256, 176, 384, 192};
// highlights settings, remove
inline constexpr qoFRect qoCell_rzk_unit_rows{392, 136, 504, 168};
// the tuning keypad
inline constexpr qoFRect qoCell_rzk_keypad{0, 0, 88, 96};
// its pressed keys, two columns of six
inline constexpr qoFRect qoCell_rzk_keypad_pressed{88, 0, 136, 96};
// the player panel
inline constexpr qoFRect qoCell_rzk_player_panel{0, 256, 160, 328};
// the play button by play state 0 to 3 (16 dots apart)
inline constexpr qoFRect qoCell_rzk_play_button{160, 256, 192, 320};
// a switch that is on
inline constexpr qoFRect qoCell_rzk_player_check{160, 320, 176, 332};
// the volume knob
inline constexpr qoFRect qoCell_rzk_volume_knob{160, 332, 163, 344};
// the volume bar, cut to the volume
inline constexpr qoFRect qoCell_rzk_volume_bar{80, 336, 152, 344};
// the copier panel
inline constexpr qoFRect qoCell_rzk_copier_panel{256, 256, 376, 396};
// a ticked kind
inline constexpr qoFRect qoCell_rzk_copier_check{376, 256, 388, 268};
// the effector panel
inline constexpr qoFRect qoCell_rzk_effector_panel{240, 0, 512, 152};
// an effect that plays
inline constexpr qoFRect qoCell_rzk_effector_check{296, 152, 312, 168};
// the hovered row
inline constexpr qoFRect qoCell_rzk_effector_highlight{312, 152, 496, 168};
// beat, measure, second (8 dots apart)
inline constexpr qoFRect qoCell_rzk_time_unit{240, 168, 272, 192};
// after a frequency
inline constexpr qoFRect qoCell_rzk_hz_label{240, 192, 256, 200};
// after a rate or cut
inline constexpr qoFRect qoCell_rzk_percent_label{240, 200, 248, 208};
// before the amplification
inline constexpr qoFRect qoCell_rzk_amp_label{248, 200, 272, 208};
// the projector panel
inline constexpr qoFRect qoCell_rzk_projector_panel{0, 384, 208, 500};
// the panel switch bar
inline constexpr qoFRect qoCell_rzk_switch_bar{0, 0, 472, 24};
// the buttons of hidden panels, darkened
inline constexpr qoFRect qoCell_rzk_switch_dark{16, 24, 448, 48};
// the emblem
inline constexpr qoFRect qoCell_rzk_emblem{0, 48, 112, 72};
// the comment button
inline constexpr qoFRect qoCell_rzk_comment_button{128, 48, 264, 72};
// the mark of a modified project
inline constexpr qoFRect qoCell_rzk_comment_mark{264, 48, 272, 72};
// the scale panel's right half
inline constexpr qoFRect qoCell_rzk_scale_right{288, 48, 400, 72};
// the scale panel's left half
inline constexpr qoFRect qoCell_rzk_scale_left{400, 48, 512, 72};
// the division list
inline constexpr qoFRect qoCell_rzk_division_popup{288, 72, 344, 252};
// the division marks, 8 dots tall, cut from the list's rows (16 dots apart)
inline constexpr qoFRect qoCell_rzk_division_mark{296, 96, 320, 248};
// the division list's highlights
inline constexpr qoFRect qoCell_rzk_division_rows{344, 92, 400, 252};
// the zoom list
inline constexpr qoFRect qoCell_rzk_zoom_popup{400, 72, 456, 156};
// the zoom marks, 8 dots tall, cut from the list's rows (16 dots apart)
inline constexpr qoFRect qoCell_rzk_zoom_mark{408, 96, 432, 152};
// the zoom list's highlights
inline constexpr qoFRect qoCell_rzk_zoom_rows{456, 92, 512, 156};
// the view tabs in mode 0
inline constexpr qoFRect qoCell_rzk_tab_woices{0, 88, 144, 136};
// mode 1
inline constexpr qoFRect qoCell_rzk_tab_units{0, 136, 144, 184};
// mode 2
inline constexpr qoFRect qoCell_rzk_tab_keyboard{0, 184, 144, 232};
// the keyboard tab's option
inline constexpr qoFRect qoCell_rzk_tab_option{16, 232, 56, 248};
// the corner right of the ruler
inline constexpr qoFRect qoCell_rzk_corner_time{144, 88, 160, 136};
// the voice header: left end, middle, right end
inline constexpr qoFRect qoCell_rzk_woice_header{176, 88, 272, 136};
// the kind list
inline constexpr qoFRect qoCell_rzk_kind_list{0, 272, 112, 400};
// its highlights (12 dots apart)
inline constexpr qoFRect qoCell_rzk_kind_rows{112, 280, 200, 376};
// the corner right of the value track
inline constexpr qoFRect qoCell_rzk_corner_track{200, 272, 216, 400};
// the bottom right corner
inline constexpr qoFRect qoCell_rzk_corner_bottom{200, 400, 216, 416};
// the kind list button: hidden, shown, voice tab
inline constexpr qoFRect qoCell_rzk_kind_button{0, 400, 144, 448};

// Cells that overlap on purpose share a group; every other composer cell has one of its own.
enum : int32_t {
    qoCellGroup_rzk_velocity = 90, // the velocity mark is the two portamento caps
    qoCellGroup_rzk_division = 91, // the division marks are cut from the division list
    qoCellGroup_rzk_zoom = 92,     // the zoom marks from the zoom list
    qoCellGroup_rzk_first_own = 100,
};

#define RZ_COMPOSER_CELLS                                                                                     \
    {qoSheetId_rzk_fields, "key_octave", 0, 0, 144, 192, 1, qoCell_background, 100},                          \
        {qoSheetId_rzk_fields, "keys_pressed", 144, 0, 232, 192, 1, qoCell_sprite, 101},                      \
        {qoSheetId_rzk_fields, "plate", 240, 144, 368, 192, 1, qoCell_background, 102},                       \
        {qoSheetId_rzk_fields, "track_back", 0, 192, 240, 320, 1, qoCell_background, 103},                    \
        {qoSheetId_rzk_fields, "kind_scale", 240, 192, 272, 320, 4, qoCell_background, 104},                  \
        {qoSheetId_rzk_fields, "name_column", 368, 0, 512, 160, 1, qoCell_background, 105},                   \
        {qoSheetId_rzk_fields, "roll_gap_strip", 368, 160, 512, 168, 1, qoCell_background, 106},              \
        {qoSheetId_rzk_fields, "unit_row_other", 384, 176, 512, 192, 1, qoCell_background, 107},              \
        {qoSheetId_rzk_fields, "unit_mute_other", 368, 176, 384, 192, 1, qoCell_background, 108},             \
        {qoSheetId_rzk_fields, "unit_row_target", 384, 192, 512, 208, 1, qoCell_background, 109},             \
        {qoSheetId_rzk_fields, "unit_mute_target", 368, 192, 384, 208, 1, qoCell_background, 110},            \
        {qoSheetId_rzk_fields, "unit_played", 368, 208, 384, 224, 1, qoCell_sprite, 111},                     \
        {qoSheetId_rzk_fields, "insert_bar", 384, 208, 512, 224, 1, qoCell_sprite, 112},                      \
        {qoSheetId_rzk_fields, "row_highlight", 384, 224, 512, 240, 1, qoCell_sprite, 113},                   \
        {qoSheetId_rzk_fields, "woice_row", 384, 240, 512, 256, 1, qoCell_background, 114},                   \
        {qoSheetId_rzk_fields, "woice_label", 384, 256, 512, 272, 1, qoCell_background, 115},                 \
        {qoSheetId_rzk_fields, "group_row", 384, 272, 408, 288, 1, qoCell_background, 116},                   \
        {qoSheetId_rzk_fields, "group_row_chosen", 408, 272, 432, 288, 1, qoCell_background, 117},            \
        {qoSheetId_rzk_fields, "tuning_label", 432, 272, 496, 288, 1, qoCell_background, 118},                \
        {qoSheetId_rzk_fields, "unit_field_corner", 496, 272, 512, 288, 1, qoCell_background, 119},           \
        {qoSheetId_rzk_fields, "current_key_mark", 368, 272, 384, 288, 1, qoCell_sprite, 120},                \
        {qoSheetId_rzk_fields, "roll_gap_corner", 368, 288, 384, 296, 1, qoCell_background, 121},             \
        {qoSheetId_rzk_fields, "woice_type", 0, 320, 32, 384, 1, qoCell_background, 122},                     \
        {qoSheetId_rzk_fields, "woice_rate", 32, 320, 88, 432, 1, qoCell_background, 123},                    \
        {qoSheetId_rzk_fields, "woice_bits", 88, 320, 120, 352, 1, qoCell_background, 124},                   \
        {qoSheetId_rzk_fields, "woice_samples", 88, 352, 120, 368, 1, qoCell_background, 125},                \
        {qoSheetId_rzk_fields, "woice_channels", 120, 320, 144, 352, 1, qoCell_background, 126},              \
        {qoSheetId_rzk_fields, "woice_voices", 144, 320, 160, 352, 1, qoCell_background, 127},                \
        {qoSheetId_rzk_fields, "woice_rate_other", 200, 320, 208, 328, 1, qoCell_sprite, 128},                \
        {qoSheetId_rzk_fields, "on_cap_target", 0, 480, 2, 496, 2, qoCell_sprite, 129},                       \
        {qoSheetId_rzk_fields, "on_cap_other", 0, 496, 2, 512, 2, qoCell_sprite, 130},                        \
        {qoSheetId_rzk_fields, "range_caret", 4, 480, 8, 496, 1, qoCell_sprite, 131},                         \
        {qoSheetId_rzk_fields, "velocity_mark", 8, 480, 12, 496, 1, qoCell_sprite, qoCellGroup_rzk_velocity}, \
        {qoSheetId_rzk_fields, "portament_cap", 8, 480, 10, 496, 2, qoCell_sprite, qoCellGroup_rzk_velocity}, \
        {qoSheetId_rzk_fields, "portament_zero", 12, 480, 16, 496, 1, qoCell_sprite, 132},                    \
        {qoSheetId_rzk_fields, "song_start", 16, 480, 56, 488, 1, qoCell_sprite, 133},                        \
        {qoSheetId_rzk_fields, "repeat_mark", 16, 488, 56, 496, 1, qoCell_sprite, 134},                       \
        {qoSheetId_rzk_fields, "last_mark", 56, 480, 96, 488, 1, qoCell_sprite, 135},                         \
        {qoSheetId_rzk_fields, "range_start", 16, 496, 56, 504, 1, qoCell_sprite, 136},                       \
        {qoSheetId_rzk_fields, "range_end", 56, 496, 96, 504, 1, qoCell_sprite, 137},                         \
        {qoSheetId_rzk_fields, "drag_start", 16, 504, 56, 512, 1, qoCell_sprite, 138},                        \
        {qoSheetId_rzk_fields, "drag_end", 56, 504, 96, 512, 1, qoCell_sprite, 139},                          \
        {qoSheetId_rzk_fields, "event_mark", 120, 496, 122, 498, 2, qoCell_sprite, 140},                      \
        {qoSheetId_rzk_menus, "edit_popup", 0, 0, 88, 112, 1, qoCell_background, 141},                        \
        {qoSheetId_rzk_menus, "edit_popup_empty", 0, 112, 88, 176, 1, qoCell_background, 142},                \
        {qoSheetId_rzk_menus, "edit_rows", 96, 8, 168, 104, 1, qoCell_sprite, 143},                           \
        {qoSheetId_rzk_menus, "paste_rows", 96, 120, 168, 152, 1, qoCell_sprite, 144},                        \
        {qoSheetId_rzk_menus, "meas_popup", 0, 256, 88, 336, 1, qoCell_background, 145},                      \
        {qoSheetId_rzk_menus, "meas_rows", 96, 264, 168, 328, 1, qoCell_sprite, 146},                         \
        {qoSheetId_rzk_menus, "woice_popup", 256, 0, 384, 80, 1, qoCell_background, 147},                     \
        {qoSheetId_rzk_menus, "woice_popup_tab", 256, 80, 384, 96, 1, qoCell_sprite, 148},                    \
        {qoSheetId_rzk_menus, "woice_rows", 392, 8, 504, 72, 1, qoCell_sprite, 149},                          \
        {qoSheetId_rzk_menus, "unit_popup", 256, 128, 384, 176, 1, qoCell_background, 150},                   \
        {qoSheetId_rzk_menus, "unit_popup_tab", 256, 176, 384, 192, 1, qoCell_sprite, 151},                   \
        {qoSheetId_rzk_menus, "unit_rows", 392, 136, 504, 168, 1, qoCell_sprite, 152},                        \
        {qoSheetId_rzk_dialogs, "keypad", 0, 0, 88, 96, 1, qoCell_background, 153},                           \
        {qoSheetId_rzk_dialogs, "keypad_pressed", 88, 0, 136, 96, 1, qoCell_background, 154},                 \
        {qoSheetId_rzk_dialogs, "player_panel", 0, 256, 160, 328, 1, qoCell_background, 155},                 \
        {qoSheetId_rzk_dialogs, "play_button", 160, 256, 192, 320, 1, qoCell_background, 156},                \
        {qoSheetId_rzk_dialogs, "player_check", 160, 320, 176, 332, 1, qoCell_sprite, 157},                   \
        {qoSheetId_rzk_dialogs, "volume_knob", 160, 332, 163, 344, 1, qoCell_background, 158},                \
        {qoSheetId_rzk_dialogs, "volume_bar", 80, 336, 152, 344, 1, qoCell_background, 159},                  \
        {qoSheetId_rzk_dialogs, "copier_panel", 256, 256, 376, 396, 1, qoCell_background, 160},               \
        {qoSheetId_rzk_dialogs, "copier_check", 376, 256, 388, 268, 1, qoCell_sprite, 161},                   \
        {qoSheetId_rzk_dialogs, "effector_panel", 240, 0, 512, 152, 1, qoCell_background, 162},               \
        {qoSheetId_rzk_dialogs, "effector_check", 296, 152, 312, 168, 1, qoCell_sprite, 163},                 \
        {qoSheetId_rzk_dialogs, "effector_highlight", 312, 152, 496, 168, 1, qoCell_sprite, 164},             \
        {qoSheetId_rzk_dialogs, "time_unit", 240, 168, 272, 192, 1, qoCell_background, 165},                  \
        {qoSheetId_rzk_dialogs, "hz_label", 240, 192, 256, 200, 1, qoCell_background, 166},                   \
        {qoSheetId_rzk_dialogs, "percent_label", 240, 200, 248, 208, 1, qoCell_background, 167},              \
        {qoSheetId_rzk_dialogs, "amp_label", 248, 200, 272, 208, 1, qoCell_background, 168},                  \
        {qoSheetId_rzk_dialogs, "projector_panel", 0, 384, 208, 500, 1, qoCell_background, 169},              \
        {qoSheetId_rzk_tables, "switch_bar", 0, 0, 472, 24, 1, qoCell_background, 170},                       \
        {qoSheetId_rzk_tables, "switch_dark", 16, 24, 448, 48, 1, qoCell_background, 171},                    \
        {qoSheetId_rzk_tables, "emblem", 0, 48, 112, 72, 1, qoCell_background, 172},                          \
        {qoSheetId_rzk_tables, "comment_button", 128, 48, 264, 72, 1, qoCell_background, 173},                \
        {qoSheetId_rzk_tables, "comment_mark", 264, 48, 272, 72, 1, qoCell_sprite, 174},                      \
        {qoSheetId_rzk_tables, "scale_right", 288, 48, 400, 72, 1, qoCell_background, 175},                   \
        {qoSheetId_rzk_tables, "scale_left", 400, 48, 512, 72, 1, qoCell_background, 176},                    \
        {qoSheetId_rzk_tables, "division_popup",        288, 72, 344, 252, 1,                                 \
         qoCell_background,    qoCellGroup_rzk_division},                                                     \
        {qoSheetId_rzk_tables, "division_mark",         296, 96, 320, 248, 1,                                 \
         qoCell_background,    qoCellGroup_rzk_division},                                                     \
        {qoSheetId_rzk_tables, "division_rows", 344, 92, 400, 252, 1, qoCell_sprite, 177},                    \
        {qoSheetId_rzk_tables, "zoom_popup", 400, 72, 456, 156, 1, qoCell_background, qoCellGroup_rzk_zoom},  \
        {qoSheetId_rzk_tables, "zoom_mark", 408, 96, 432, 152, 1, qoCell_background, qoCellGroup_rzk_zoom},   \
        {qoSheetId_rzk_tables, "zoom_rows", 456, 92, 512, 156, 1, qoCell_sprite, 178},                        \
        {qoSheetId_rzk_tables, "tab_woices", 0, 88, 144, 136, 1, qoCell_background, 179},                     \
        {qoSheetId_rzk_tables, "tab_units", 0, 136, 144, 184, 1, qoCell_background, 180},                     \
        {qoSheetId_rzk_tables, "tab_keyboard", 0, 184, 144, 232, 1, qoCell_background, 181},                  \
        {qoSheetId_rzk_tables, "tab_option", 16, 232, 56, 248, 1, qoCell_sprite, 182},                        \
        {qoSheetId_rzk_tables, "corner_time", 144, 88, 160, 136, 1, qoCell_background, 183},                  \
        {qoSheetId_rzk_tables, "woice_header", 176, 88, 272, 136, 1, qoCell_background, 184},                 \
        {qoSheetId_rzk_tables, "kind_list", 0, 272, 112, 400, 1, qoCell_background, 185},                     \
        {qoSheetId_rzk_tables, "kind_rows", 112, 280, 200, 376, 1, qoCell_sprite, 186},                       \
        {qoSheetId_rzk_tables, "corner_track", 200, 272, 216, 400, 1, qoCell_background, 187},                \
        {qoSheetId_rzk_tables, "corner_bottom", 200, 400, 216, 416, 1, qoCell_background, 188}, {             \
        qoSheetId_rzk_tables, "kind_button", 0, 400, 144, 448, 1, qoCell_background, 189                      \
    }
