/*
 * Shared drawing and mouse helpers for the page panels. They draw through the bound drawer onto
 * the parts surface and do nothing when no drawer is bound. The button pair is meant to be used
 * together: buttons_free begins action 2 with the button index as its parameter, and
 * buttons_released reads that index back each frame until the drag ends.
 */
#include "voice_editor/ui/page_panels.h"

#include "engine/woice.h"
#include "framework/ui/sheet_cells.h"
#include "voice_editor/document/woice_edit.h"

void rzuiPage_put(float x, float y, const qoFRect& cell) {
    if (qowDxDraw* d = rzui_drawer()) d->put_in_view(x, y, &cell, rzui_parts_surface);
}

void rzuiPage_put_clipped(float x, float y, const qoFRect& cell, const qoFRect& clip) {
    if (qowDxDraw* d = rzui_drawer()) d->put(x, y, &cell, rzui_parts_surface, &clip);
}

void rzuiPage_put_frame(const qoFRect& map, const qoFRect& header_cell) {
    const float l = map.left, t = map.top, r = map.right, b = map.bottom;
    // The header sits 24 dots above the map and starts 16 dots left of it; its right cell starts
    // at l + 264.
    rzuiPage_put(l - 16, t - 24, header_cell);
    rzuiPage_put(l + 264, t - 24, qoCell_rzv_header_right);
    // The two border cells are stacked 128 dots apart, covering the map's height.
    for (float y : {t, t + 128}) {
        rzuiPage_put(l - 16, y, qoCell_rzv_border_left);
        rzuiPage_put(r, y, qoCell_rzv_border_right);
    }
    rzuiPage_put(l - 16, b, qoCell_rzv_bottom_left);
    rzuiPage_put(l + 264, b, qoCell_rzv_bottom_right);
}

bool rzuiPage_buttons_free(rzui* panel, const rzuiButton* buttons, int count, rzuiCursor* cursor) {
    for (int i = 0; i < count; i++) {
        // Buttons are tried in array order, so where buttons overlap, the lower index wins.
        if (!buttons[i].hit(*panel, *cursor)) continue;
        if (cursor->left_pressed()) {
            // The button index goes into the action's parameter for buttons_released.
            cursor->begin_action(panel, 2, i);
            panel->set_part_state(i, RZUI_PRESSED);
        } else {
            panel->set_part_state(i, RZUI_HOVER);
        }
        return true;
    }
    return false;
}

int rzuiPage_buttons_released(rzui* panel, rzuiCursor* cursor) {
    // The index comes from the action's parameter set in buttons_free.
    const int i = cursor->param();
    if (cursor->both_held()) {
        cursor->end_action();
        panel->set_part_state(i, RZUI_NORMAL);
        return -1;
    }
    if (cursor->left_held()) {
        panel->set_part_state(i, RZUI_PRESSED);
        return -1;
    }
    cursor->end_action();
    panel->set_part_state(i, RZUI_NORMAL);
    // The release is reported wherever the cursor is; the caller decides what the click does.
    return i;
}

rznaVoiceUnit* rzuiPage_unit_of_type(WoiceEdit* document, int wave_type) {
    rznaVoiceUnit* u = document ? document->current() : nullptr;
    // Null for no document, no selection, a unit without points, or a unit of another wave type.
    if (!u || !u->wave_points || u->wave_type != wave_type) return nullptr;
    return u;
}
