// The layouts of the panels of the wave page (1) and the envelope page (2).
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
