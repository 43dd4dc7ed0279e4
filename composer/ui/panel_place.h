// What the copier, projector and effector panels share: the 12-byte status file each keeps in
// the temp folder (f32 x, f32 y, u32 flags, little endian, no header), the place that keeps a
// floating panel 8 dots inside the client, the visible bit, the slot among the floating panels,
// and the move a press on the panel's body starts. Main thread only.
#pragma once

#include <cstdint>

#include "composer/ui/floating.h"
#include "framework/ui/dxdraw.h"

class qoFile2;
struct MouseDispatch;

struct PanelStatus {
    float x, y;
    uint32_t flags;
};
constexpr int if_PanelStatus_size = 12;
// The visible bit of every panel's flags.
constexpr uint32_t if_Panel_visible = 0x1000;
// Floating panels and popups keep this far from the client's edges.
constexpr float if_Panel_margin = 8;

// The first 12 bytes as a status; false when there are fewer or a position is not finite (a
// panel there could never be seen or reached again).
bool if_PanelStatus_Parse(const uint8_t* bytes, int size, PanelStatus* out);
void if_PanelStatus_Format(const PanelStatus& status, uint8_t out[if_PanelStatus_size]);

// Raised to at least the margin, then lowered to at most the client's right and bottom less
// the size and the margin: in a client too small for the panel the upper limit wins.
void if_Panel_Place(float* x, float* y, float width, float height, const qoFRect& client);

inline bool if_Panel_Inside(const qoFRect& r, float x, float y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class PanelPlace {
  public:
    PanelPlace(const char16_t* name, float width, float height, float default_x, float default_y)
        : name_(name), width_(width), height_(height), default_x_(default_x), default_y_(default_y),
          x_(default_x), y_(default_y) {}

    // Reads "<name>.status" of the folder (the settings folder when null): a missing, short or
    // unplaceable file gives the default place, hidden. The panel joins the floating panels.
    void init(qoFile2* temp, FloatingPut put, FloatingHit hit);
    // False when the file cannot be opened or the save does not complete; the old file stays.
    bool save() const;

    void set_client(const qoFRect* client);
    void move(float x, float y);
    void get(float* x, float* y) const;
    float x() const { return x_; }
    float y() const { return y_; }
    qoFRect rect() const { return rect_; }
    // A part given from the panel's top left, in client dots.
    qoFRect at(const qoFRect& part) const;
    // Visible and holding the point.
    bool takes(float x, float y) const;

    uint32_t flags() const { return flags_; }
    void set_flags(uint32_t flags) { flags_ = flags; }
    bool visible() const { return (flags_ & if_Panel_visible) != 0; }
    // Shown, it comes to the front.
    void toggle();
    void raise() const;
    // On the part of the visible panel (its close box): hidden.
    bool hide_at(const qoFRect& close_box, float x, float y);

    // A press on the body: the panel follows the pointer from where it was.
    void start_move(MouseDispatch& m) const;
    void follow(const MouseDispatch& m, float x, float y);
    void put_back(const MouseDispatch& m);

  private:
    void place();

    const char16_t* name_;
    float width_, height_, default_x_, default_y_;
    float x_, y_;
    uint32_t flags_ = 0;
    qoFRect client_{0, 0, 0, 0};
    qoFRect rect_{0, 0, 0, 0};
    qoFile2* folder_ = nullptr;
    FloatingPanel* slot_ = nullptr;
};
