// What the copier, projector and effector panels share: the 12-byte status file each keeps in
// the temp folder (f32 x, f32 y, u32 flags, little endian, no header) and the placement that
// keeps a floating panel 8 dots inside the client. Main thread only.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

class qoFile2;

struct PanelStatus {
    float x, y;
    uint32_t flags;
};
constexpr int if_PanelStatus_size = 12;
// The visible bit of every panel's flags.
constexpr uint32_t if_Panel_visible = 0x1000;
// Floating panels and popups keep this far from the client's edges.
constexpr float if_Panel_margin = 8;

bool if_PanelStatus_Parse(const uint8_t* bytes, int size, PanelStatus* out);
void if_PanelStatus_Format(const PanelStatus& status, uint8_t out[if_PanelStatus_size]);
// "<name>.status" of the folder (the settings folder when null): false when it cannot be
// opened, is short, or holds a position that is not finite (a panel there could never be
// seen or reached again); *out is then untouched.
bool if_PanelStatus_Load(qoFile2* folder, const char16_t* name, PanelStatus* out);
// False when the file cannot be opened or the save does not complete; the old file stays.
bool if_PanelStatus_Save(qoFile2* folder, const char16_t* name, const PanelStatus& status);

// Raised to at least the margin, then lowered to at most the client's right and bottom less
// the size and the margin: in a client too small for the panel the upper limit wins.
void if_Panel_Place(float* x, float* y, float width, float height, const qoFRect& client);

inline bool if_Panel_Inside(const qoFRect& r, float x, float y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
