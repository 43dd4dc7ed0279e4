/*
 * Keeps two popups' open flag, anchor and choice in Popup records, and turns pointer positions
 * into choices. The group popup stacks rows upward from its anchor y0. The voice chooser fills
 * columns of Rows(y0) rows upward, each further column 128 dots to the right. Hover recomputes the
 * choice and Close ends the popup and returns it. The chooser also owns one preview voice, held in
 * g_preview_id while g_preview_active is set, so a new preview always stops the one before it.
 */
#include "composer/ui/group_popup.h"

#include <algorithm>

#include "composer/app.h"
#include "composer/preview.h"
#include "composer/ui/interface.h"
#include "composer/ui/name_glyphs.h"
#include "composer/ui/woice_list.h"
#include "engine/numeric.h"
#include "engine/service.h"
#include "framework/ui/digits.h"
#include "framework/ui/sheet_cells.h"

namespace {

constexpr float k_row = 16, k_column = 128;

struct Popup {
    bool open = false;
    float x0 = 0, y0 = 0;
    int chosen = 0;
};

Popup g_group;
Popup g_chooser;
int g_last_played = 0;
int g_preview_id = 0;
bool g_preview_active = false;

rznaService* song() {
    return g_composer.service;
}

int group_count() {
    return song() ? song()->group_num() : 0;
}

int woice_count() {
    return song() ? song()->woice_num() : 0;
}

} // namespace

void if_GroupPopup_Reset() {
    g_group = Popup{};
}

void if_GroupPopup_Open(float x, float y) {
    g_group = Popup{true, x, y, 0};
}

void if_GroupPopup_Hover(float y) {
    if (!g_group.open) return;
    // Example: y0 = 300 and y = 265 give 35 / 16 = row 2. A pointer below the anchor gives a row
    // of 0 or less, which the clamp makes 0. With no groups the upper limit is max(0, -1) = 0.
    const int row = rzna_f2i(g_group.y0 - y) / static_cast<int>(k_row);
    g_group.chosen = std::clamp(row, 0, std::max(0, group_count() - 1));
}

int if_GroupPopup_Close(float y) {
    if (!g_group.open) return -1;
    if_GroupPopup_Hover(y);
    g_group.open = false;
    return g_group.chosen;
}

bool if_GroupPopup_IsOpen() {
    return g_group.open;
}

int if_GroupPopup_GetChosen() {
    return g_group.chosen;
}

void if_GroupPopup_Put() {
    qowDxDraw* draw = g_composer.draw;
    if (!draw || !g_group.open) return;
    for (int i = 0; i < group_count(); ++i) {
        // Row i is drawn i + 1 rows above the anchor, so row 0 covers y0 - 16 up to y0.
        const float x = g_group.x0, y = g_group.y0 - k_row * static_cast<float>(i) - k_row;
        draw->put_in_view(x, y, &qoCell_rzk_group_row, if_surface_fields);
        if (i == g_group.chosen) draw->put_in_view(x, y, &qoCell_rzk_group_row_chosen, if_surface_fields);
        digits_put_int(x + 4, y + 4, i, 2);
    }
}

void if_WoiceChooser_Reset() {
    g_chooser = Popup{};
}

int if_WoiceChooser_Rows(float y) {
    // A chooser opened within 16 dots of the top would have no rows to divide by.
    return std::max(1, rzna_f2i(y) / static_cast<int>(k_row));
}

void if_WoiceChooser_Open(float x, float y) {
    if (woice_count() <= 0) return;
    g_chooser = Popup{true, x, y, 0};
    g_last_played = 0;
    if_WoiceChooser_Preview(0);
}

void if_WoiceChooser_Hover(float x, float y) {
    if (!g_chooser.open) return;
    // Computed in 64 bits, so rows * column cannot overflow before the clamp.
    const int64_t rows = if_WoiceChooser_Rows(g_chooser.y0);
    const int64_t column = rzna_f2i(x - g_chooser.x0) / static_cast<int>(k_column);
    // The -1 lines the boundaries up with the drawn rows: y0 - 16 gives (15)/16 = row 0, and y0 -
    // 17 gives row 1. Example: y0 = 100 gives 6 rows; x0 + 130 and y = 60 give column 1 and row
    // 39/16 = 2, so voice 6 + 2 = 8.
    const int64_t row = (rzna_f2i(g_chooser.y0 - y - 1) / static_cast<int>(k_row)) % rows;
    g_chooser.chosen =
        static_cast<int>(std::clamp<int64_t>(rows * column + row, 0, std::max(0, woice_count() - 1)));
    // A voice is played only when the choice changes, so resting on one voice does not restart it.
    if (g_chooser.chosen == g_last_played) return;
    g_last_played = g_chooser.chosen;
    if_WoiceChooser_Preview(g_chooser.chosen);
}

int if_WoiceChooser_Close() {
    if (!g_chooser.open) return -1;
    g_chooser.open = false;
    if_WoiceChooser_StopPreview();
    return g_chooser.chosen;
}

bool if_WoiceChooser_IsOpen() {
    return g_chooser.open;
}

int if_WoiceChooser_GetChosen() {
    return g_chooser.chosen;
}

void if_WoiceChooser_Preview(int woice) {
    // The earlier voice is stopped with true, cut at once. Close's StopPreview passes false, which
    // lets the voice go.
    if (g_preview_active) Preview_Stop(g_preview_id, true);
    g_preview_active = false;
    const int id = Preview_NewWoiceVoice(woice);
    // -1 means no preview voice was made; the chooser then stays silent until the next change.
    if (id == -1) return;
    g_preview_id = id;
    g_preview_active = true;
}

void if_WoiceChooser_StopPreview() {
    if (!g_preview_active) return;
    Preview_Stop(g_preview_id, false);
    g_preview_active = false;
}

void if_WoiceChooser_Put() {
    qowDxDraw* draw = g_composer.draw;
    if (!draw || !g_chooser.open) return;
    const int rows = if_WoiceChooser_Rows(g_chooser.y0);
    for (int i = 0; i < woice_count(); ++i) {
        // Same layout as Hover: with 6 rows, voice 8 is drawn in column 1, row 2.
        const float x = g_chooser.x0 + k_column * static_cast<float>(i / rows);
        const float y = g_chooser.y0 - k_row * static_cast<float>(i % rows) - k_row;
        draw->put_in_view(x, y, &qoCell_rzk_woice_row, if_surface_fields);
        if (i == g_chooser.chosen) draw->put_in_view(x, y, &qoCell_rzk_row_highlight, if_surface_fields);
        const qoFRect name = if_NameCell(i);
        draw->put_in_view(x + 24, y + 2, &name, if_NameSurface(if_WoiceName_first_surface, i));
        digits_put_int(x + 4, y + 4, i, 2);
    }
}
