// The image sheets and the cells the views draw from them: one table that tools/sheetgen draws
// the sheets from and the views take their source rectangles from, so a cell moved in one
// place moves in both. The art is ours; the rectangles are the views' contract.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

enum qoSheetFormat : uint8_t {
    qoSheet_rgba = 0,
    qoSheet_palette = 1, // 8-bit indices into the colour table's palette, index 0 transparent
};

struct qoSheet {
    const char* folder; // the runtime data folder ("data_rzk")
    const char* file;   // in its "img" folder ("dialogs.png")
    int32_t width, height;
    qoSheetFormat format;
};

enum qoCellKind : uint8_t {
    qoCell_background = 0, // opaque everywhere
    qoCell_sprite = 1,     // dots fully opaque or fully transparent
};

// A cell, or a family of count cells side by side (member d moved d × its width to the right).
struct qoSheetCell {
    int32_t sheet; // index into qoSheets
    const char* name;
    int32_t left, top, right, bottom;
    int32_t count; // 1, or the family's members
    qoCellKind kind;
    int32_t group; // cells of different groups never overlap
};

// Sheets.
enum : int32_t {
    qoSheetId_colors = 0,
    qoSheetId_rzk_dialogs,
    qoSheetId_rzk_tables,
    qoSheetId_rzk_logo,
    qoSheetId_rzv_parts,
    qoSheetId_rzv_logo,
    qoSheetId_rzn_parts,
    qoSheetId_rzn_logo,
    // The composer's own sheets.
    qoSheetId_rzk_fields,
    qoSheetId_rzk_menus,
    // The noise designer's icons: the design window's two tab marks and the window icon.
    qoSheetId_rzn_icon_disable,
    qoSheetId_rzn_icon_enable,
    qoSheetId_rzn_icon,
    // The voice editor's window icon.
    qoSheetId_rzv_icon,
    qoSheetId_count
};

// Till the programs give their sheets their own sizes, a main sheet is 512 × 512; the voice
// editor's holds its panels' cells and is 1024 × 1024.
inline constexpr qoSheet qoSheets[qoSheetId_count] = {
    {"data_common", "colors.png", 16, 16, qoSheet_palette},
    {"data_rzk", "dialogs.png", 512, 512, qoSheet_rgba},
    {"data_rzk", "tables.png", 512, 512, qoSheet_rgba},
    {"data_rzk", "logo.png", 80, 16, qoSheet_rgba},
    {"data_rzv", "parts.png", 1024, 1024, qoSheet_rgba},
    {"data_rzv", "logo.png", 80, 16, qoSheet_rgba},
    {"data_rzn", "parts.png", 512, 512, qoSheet_rgba},
    {"data_rzn", "logo.png", 80, 16, qoSheet_rgba},
    {"data_rzk", "fields.png", 512, 512, qoSheet_rgba},
    {"data_rzk", "menus.png", 512, 512, qoSheet_rgba},
    {"data_rzn", "icon_disable.png", 16, 16, qoSheet_rgba},
    {"data_rzn", "icon_enable.png", 16, 16, qoSheet_rgba},
    {"data_rzn", "icon.png", 32, 32, qoSheet_rgba},
    {"data_rzv", "icon.png", 32, 32, qoSheet_rgba},
};

// The colour table holds this many entries; the composer reads up to index 127.
constexpr int qoColors_entries = 256;

// ---- the cells the framework draws ---------------------------------------------------------

// Sprite digits: digit d at (8d, 96)-(8d + 8, 104), the minus and the point beside them.
inline constexpr qoFRect qoCell_digit(int d) {
    return {8.0f * d, 96.0f, 8.0f * d + 8.0f, 104.0f};
}
inline constexpr qoFRect qoCell_minus{80, 96, 88, 104};
inline constexpr qoFRect qoCell_point{88, 96, 96, 104};
inline constexpr qoFRect qoCell_fps_label{112, 96, 136, 104};
// The frame rate's readout at the top right of a window, 2 dots down: the label this far left
// of the client's right edge, then its two digits.
inline constexpr float qoFps_label_from_right = 44, qoFps_digits_from_right = 20, qoFps_top = 2;
// The logo: 80 × 16 at the sheet's corner.
inline constexpr qoFRect qoCell_logo{0, 0, 80, 16};

// Scroll bars, by look (0 plain, 1 ready, 2 pressed; the thumb has looks 1 and 2 only).
inline constexpr qoFRect qoCell_scroll_h_back(int look) {
    return {256.0f + 16 * look, 496, 272.0f + 16 * look, 512};
}
inline constexpr qoFRect qoCell_scroll_h_forward(int look) {
    return {384.0f + 16 * look, 496, 400.0f + 16 * look, 512};
}
inline constexpr qoFRect qoCell_scroll_h_track{256, 448, 448, 464};
inline constexpr qoFRect qoCell_scroll_h_thumb(int look) {
    return {256, 464.0f + 16 * (look - 1), 448, 480.0f + 16 * (look - 1)};
}
inline constexpr qoFRect qoCell_scroll_v_back(int look) {
    return {496, 256.0f + 16 * look, 512, 272.0f + 16 * look};
}
inline constexpr qoFRect qoCell_scroll_v_forward(int look) {
    return {496, 384.0f + 16 * look, 512, 400.0f + 16 * look};
}
inline constexpr qoFRect qoCell_scroll_v_track{448, 256, 464, 448};
inline constexpr qoFRect qoCell_scroll_v_thumb(int look) {
    return {464.0f + 16 * (look - 1), 256, 480.0f + 16 * (look - 1), 448};
}

// ---- the composer's cells ---------------------------------------------------------------------

#include "framework/ui/sheet_cells_composer.h"

// ---- the voice editor's cells -------------------------------------------------------------------

#include "framework/ui/sheet_cells_voice.h"
// ---- the noise designer's cells (data_rzn/parts.png, surface 2) --------------------------------

// The top bar's tile, repeated across the bar left of the zoom box and the panel.
inline constexpr qoFRect qoCell_rzn_bar{160, 0, 288, 48};
// The panel at the right end of the bar; its right 48 dots stay plain for the fps readout.
inline constexpr qoFRect qoCell_rzn_panel{400, 0, 512, 24};
inline constexpr qoFRect qoCell_rzn_zoom_box{400, 24, 512, 48};
// The zoom popup, its rows carrying the labels of the six levels ("80" ... "1").
inline constexpr qoFRect qoCell_rzn_popup{400, 48, 456, 168};
inline constexpr qoFRect qoCell_rzn_zoom_label(int index) {
    return {408, 72.0f + 16 * index, 432, 80.0f + 16 * index};
}
// The highlight of popup row r, beside the popup.
inline constexpr qoFRect qoCell_rzn_popup_highlight(int row) {
    return {456, 68.0f + 16 * row, 512, 84.0f + 16 * row};
}
inline constexpr int qoRzn_zoom_levels = 6;

// ---- the table -------------------------------------------------------------------------------

enum : int32_t {
    qoCellGroup_logo = 1,
    qoCellGroup_digits = 2,
    qoCellGroup_scroll = 3,
};

#define RZ_DIGIT_CELLS(sheet)                                                                                \
    {sheet, "digit", 0, 96, 8, 104, 10, qoCell_sprite, qoCellGroup_digits},                                  \
        {sheet, "minus", 80, 96, 88, 104, 1, qoCell_sprite, qoCellGroup_digits},                             \
        {sheet, "point", 88, 96, 96, 104, 1, qoCell_sprite, qoCellGroup_digits}, {                           \
        sheet, "fps_label", 112, 96, 136, 104, 1, qoCell_sprite, qoCellGroup_digits                          \
    }
#define RZ_SCROLL_CELLS(sheet)                                                                               \
    {sheet, "scroll_h_back", 256, 496, 272, 512, 3, qoCell_sprite, qoCellGroup_scroll},                      \
        {sheet, "scroll_h_forward", 384, 496, 400, 512, 3, qoCell_sprite, qoCellGroup_scroll},               \
        {sheet, "scroll_h_track", 256, 448, 448, 464, 1, qoCell_background, qoCellGroup_scroll},             \
        {sheet, "scroll_h_thumb_ready", 256, 464, 448, 480, 1, qoCell_sprite, qoCellGroup_scroll},           \
        {sheet, "scroll_h_thumb_pressed", 256, 480, 448, 496, 1, qoCell_sprite, qoCellGroup_scroll},         \
        {sheet, "scroll_v_back", 496, 256, 512, 272, 1, qoCell_sprite, qoCellGroup_scroll},                  \
        {sheet, "scroll_v_back_ready", 496, 272, 512, 288, 1, qoCell_sprite, qoCellGroup_scroll},            \
        {sheet, "scroll_v_back_pressed", 496, 288, 512, 304, 1, qoCell_sprite, qoCellGroup_scroll},          \
        {sheet, "scroll_v_forward", 496, 384, 512, 400, 1, qoCell_sprite, qoCellGroup_scroll},               \
        {sheet, "scroll_v_forward_ready", 496, 400, 512, 416, 1, qoCell_sprite, qoCellGroup_scroll},         \
        {sheet, "scroll_v_forward_pressed", 496, 416, 512, 432, 1, qoCell_sprite, qoCellGroup_scroll},       \
        {sheet, "scroll_v_track", 448, 256, 464, 448, 1, qoCell_background, qoCellGroup_scroll},             \
        {sheet, "scroll_v_thumb_ready", 464, 256, 480, 448, 1, qoCell_sprite, qoCellGroup_scroll}, {         \
        sheet, "scroll_v_thumb_pressed", 480, 256, 496, 448, 1, qoCell_sprite, qoCellGroup_scroll            \
    }
#define RZ_LOGO_CELL(sheet)                                                                                  \
    { sheet, "logo", 0, 0, 80, 16, 1, qoCell_background, qoCellGroup_logo }

// The noise designer's parts and icons. The zoom labels lie on the popup's rows, the one
// overlap of the sheet: they share the popup's group.
enum : int32_t {
    qoCellGroup_rzn_bar = 50,
    qoCellGroup_rzn_panel = 51,
    qoCellGroup_rzn_zoom_box = 52,
    qoCellGroup_rzn_popup = 53,
    qoCellGroup_rzn_highlight = 54,
    qoCellGroup_rzn_icon = 55,
};
#define RZ_RZN_PARTS_CELLS(sheet)                                                                            \
    {sheet, "rzn_bar", 160, 0, 288, 48, 1, qoCell_background, qoCellGroup_rzn_bar},                          \
        {sheet, "rzn_panel", 400, 0, 512, 24, 1, qoCell_background, qoCellGroup_rzn_panel},                  \
        {sheet, "rzn_zoom_box", 400, 24, 512, 48, 1, qoCell_background, qoCellGroup_rzn_zoom_box},           \
        {sheet, "rzn_popup", 400, 48, 456, 168, 1, qoCell_background, qoCellGroup_rzn_popup},                \
        {sheet, "rzn_zoom_label_0", 408, 72, 432, 80, 1, qoCell_sprite, qoCellGroup_rzn_popup},              \
        {sheet, "rzn_zoom_label_1", 408, 88, 432, 96, 1, qoCell_sprite, qoCellGroup_rzn_popup},              \
        {sheet, "rzn_zoom_label_2", 408, 104, 432, 112, 1, qoCell_sprite, qoCellGroup_rzn_popup},            \
        {sheet, "rzn_zoom_label_3", 408, 120, 432, 128, 1, qoCell_sprite, qoCellGroup_rzn_popup},            \
        {sheet, "rzn_zoom_label_4", 408, 136, 432, 144, 1, qoCell_sprite, qoCellGroup_rzn_popup},            \
        {sheet, "rzn_zoom_label_5", 408, 152, 432, 160, 1, qoCell_sprite, qoCellGroup_rzn_popup},            \
        {sheet, "rzn_highlight_0", 456, 68, 512, 84, 1, qoCell_background, qoCellGroup_rzn_highlight},       \
        {sheet, "rzn_highlight_1", 456, 84, 512, 100, 1, qoCell_background, qoCellGroup_rzn_highlight},      \
        {sheet, "rzn_highlight_2", 456, 100, 512, 116, 1, qoCell_background, qoCellGroup_rzn_highlight},     \
        {sheet, "rzn_highlight_3", 456, 116, 512, 132, 1, qoCell_background, qoCellGroup_rzn_highlight},     \
        {sheet, "rzn_highlight_4", 456, 132, 512, 148, 1, qoCell_background, qoCellGroup_rzn_highlight}, {   \
        sheet, "rzn_highlight_5", 456, 148, 512, 164, 1, qoCell_background, qoCellGroup_rzn_highlight        \
    }
#define RZ_RZN_ICON_CELL(sheet, name, size)                                                                  \
    { sheet, name, 0, 0, size, size, 1, qoCell_background, qoCellGroup_rzn_icon }

inline constexpr qoSheetCell qoSheetCells[] = {
    RZ_DIGIT_CELLS(qoSheetId_rzk_dialogs),
    RZ_SCROLL_CELLS(qoSheetId_rzk_tables),
    RZ_LOGO_CELL(qoSheetId_rzk_logo),
    RZ_DIGIT_CELLS(qoSheetId_rzv_parts),
    RZ_SCROLL_CELLS(qoSheetId_rzv_parts),
    RZ_LOGO_CELL(qoSheetId_rzv_logo),
    RZ_DIGIT_CELLS(qoSheetId_rzn_parts),
    RZ_SCROLL_CELLS(qoSheetId_rzn_parts),
    RZ_LOGO_CELL(qoSheetId_rzn_logo),
    // The noise designer's own cells.
    RZ_RZN_PARTS_CELLS(qoSheetId_rzn_parts),
    RZ_RZN_ICON_CELL(qoSheetId_rzn_icon_disable, "ICON_DISABLE", 16),
    RZ_RZN_ICON_CELL(qoSheetId_rzn_icon_enable, "ICON_ENABLE", 16),
    RZ_RZN_ICON_CELL(qoSheetId_rzn_icon, "icon", 32),
    // The composer's own cells.
    RZ_COMPOSER_CELLS,
    // The voice editor's own cells and its icon.
    RZ_RZV_PARTS_CELLS(qoSheetId_rzv_parts),
    {qoSheetId_rzv_icon, "rzv_icon", 0, 0, 32, 32, 1, qoCell_background, 263},
};
inline constexpr int qoSheetCell_count = static_cast<int>(sizeof qoSheetCells / sizeof qoSheetCells[0]);

#undef RZ_DIGIT_CELLS
#undef RZ_SCROLL_CELLS
#undef RZ_LOGO_CELL
#undef RZ_COMPOSER_CELLS
#undef RZ_RZV_PARTS_CELLS
#undef RZ_RZV_LOOKS
#undef RZ_RZN_PARTS_CELLS
#undef RZ_RZN_ICON_CELL

// The rectangle of member d of a cell (d = 0 for a single cell).
inline constexpr qoFRect qoSheetCell_rect(const qoSheetCell& c, int d) {
    const int32_t w = c.right - c.left;
    return {static_cast<float>(c.left + w * d), static_cast<float>(c.top),
            static_cast<float>(c.right + w * d), static_cast<float>(c.bottom)};
}
