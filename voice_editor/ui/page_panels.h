// What the panels of the wave page (1) and the envelope page (2) share: their layouts, the frame
// around their maps, the sheet puts, the header buttons, and the selected unit in a wave mode.
#pragma once

#include "voice_editor/ui/map.h"

// The layout records of the page panels (all anchored left and top with a fixed size, but the
// overtone list, which reaches down to the client's bottom).
constexpr rzuiLayout rzuiWave_layout{RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 24, 512, 128, 256};
constexpr rzuiLayout rzuiWaveHead_layout{RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 8, 544, 104, 24};
constexpr rzuiLayout rzuiSines_layout{RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_BOTTOM_MARGIN, 8, 344, 400, 0};
constexpr rzuiLayout rzuiWavePreset_layout{RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 368, 184, 400,
                                           32};
constexpr rzuiLayout rzuiEnvelope_layout{RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 24, 512, 128, 256};
constexpr rzuiLayout rzuiEnveHead_layout{RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 8, 544, 104, 24};
constexpr rzuiLayout rzuiReleaseTime_layout{RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 8, 232, 400, 24};

class WoiceEdit;
struct rznaVoiceUnit;

// A cell of the sheet at a view position, as it is or clipped.
void rzuiPage_put(float x, float y, const qoFRect& cell);
void rzuiPage_put_clipped(float x, float y, const qoFRect& cell, const qoFRect& clip);
// The frame around a page's map (the map's rectangle): the header strip with its own left cell,
// the borders and the bottom strip.
void rzuiPage_put_frame(const qoFRect& map, const qoFRect& header_cell);

// A header's buttons offered the free mouse: the first under the cursor is pressed (a drag of
// action 2 with it) or hovered; false when none is under it.
bool rzuiPage_buttons_free(rzui* panel, const rzuiButton* buttons, int count, rzuiCursor* cursor);
// A header's button drag: both buttons cancel it, a held left keeps it pressed; on release it
// ends (wherever the mouse is) and the button is answered, else -1.
int rzuiPage_buttons_released(rzui* panel, rzuiCursor* cursor);

// The document's selected unit when its wave has that type and its points, else null.
rznaVoiceUnit* rzuiPage_unit_of_type(WoiceEdit* document, int wave_type);
