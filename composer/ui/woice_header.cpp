/*
 * Lays out and draws the strip over the voice list. SetRect places it from 48 to 96 dots below the
 * client's top, between the left column and the vertical bar. Put draws it from one sheet cell:
 * the cell's two 8-dot ends go at the strip's ends, and the cell's middle is tiled across the
 * width between them.
 */
#include "composer/app.h"
#include "composer/ui/interface.h"
#include "composer/ui/woice_list.h"
#include "framework/ui/digits.h"
#include "framework/ui/sheet_cells.h"

namespace {

constexpr float k_top = 48.0f;
constexpr float k_bottom = 96.0f;
// The strip's picture: its two ends, and the middle repeated between them.
constexpr float k_end = 8.0f;

qoFRect g_header{0, 0, 0, 0};

} // namespace

void if_WoiceHeader_SetRect(const qoFRect* client) {
    if (!client) return;
    g_header = {client->left + if_left_column, client->top + k_top, client->right - if_bar_side,
                client->top + k_bottom};
}

qoFRect if_WoiceHeader_GetRect() {
    return g_header;
}

void if_WoiceHeader_Put() {
    qowDxDraw* draw = g_composer.draw;
    const qoFRect& c = qoCell_rzk_woice_header;
    const qoFRect left_end{c.left, c.top, c.left + k_end, c.bottom};
    const qoFRect middle{c.left + k_end, c.top, c.right - k_end, c.bottom};
    const qoFRect right_end{c.right - k_end, c.top, c.right, c.bottom};
    draw->put_in_view(g_header.left, g_header.top, &left_end, if_surface_tables);
    // A strip 200 dots wide gets the left end over 0–8, the tiled middle over 8–192 and the right
    // end over 192–200, counted from its left.
    const qoFRect between{g_header.left + k_end, g_header.top, g_header.right - k_end, g_header.bottom};
    tile_put_horizontal(&between, &middle, 1, 0, if_surface_tables);
    draw->put_in_view(g_header.right - k_end, g_header.top, &right_end, if_surface_tables);
}
