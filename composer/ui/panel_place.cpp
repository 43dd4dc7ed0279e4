/*
 * Keeps one floating panel's place, visibility flags and floating slot, and stores them as a
 * 12-byte status file. init loads the file once and registers the panel. set_client and move both
 * pass through place, which clamps the position and rebuilds the hit rectangle. The press-time
 * position kept in MouseDispatch lets follow and put_back work from where the drag began.
 */
#include "composer/ui/panel_place.h"

#include <algorithm>
#include <cmath>

#include "composer/ui/mouse.h"
#include "engine/bytes_le.h"
#include "engine/numeric.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/tool_io.h"

namespace {

qoFile2* folder_or_settings(qoFile2* folder) {
    return folder ? folder : GetSettingsFolder();
}

bool load(qoFile2* folder, const char16_t* name, PanelStatus* out) {
    qoFile2* f = folder_or_settings(folder);
    if (!f || !name) return false;
    qoDesc* d = nullptr;
    if (!f->open_r(&d, nullptr, name, u"status")) return false;
    uint8_t b[if_PanelStatus_size];
    // The file is closed whether or not the read got all 12 bytes; out is written only when both
    // the read and the parse succeed.
    const bool read = d->read(b, 1, if_PanelStatus_size);
    d->close_and_delete();
    return read && if_PanelStatus_Parse(b, if_PanelStatus_size, out);
}

} // namespace

bool if_PanelStatus_Parse(const uint8_t* bytes, int size, PanelStatus* out) {
    if (!bytes || size < if_PanelStatus_size || !out) return false;
    // The flags are taken as stored; only the positions are checked.
    const PanelStatus s{rzna_bits_float(le32(bytes)), rzna_bits_float(le32(bytes + 4)), le32(bytes + 8)};
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) return false;
    *out = s;
    return true;
}

void if_PanelStatus_Format(const PanelStatus& status, uint8_t out[if_PanelStatus_size]) {
    put_le32(out, rzna_float_bits(status.x));
    put_le32(out + 4, rzna_float_bits(status.y));
    put_le32(out + 8, status.flags);
}

// Example: a client 100 wide and a panel 120 wide give x = min(max(x, 8), 100 − 120 − 8) = −28.
void if_Panel_Place(float* x, float* y, float width, float height, const qoFRect& client) {
    *x = std::max(*x, if_Panel_margin);
    *y = std::max(*y, if_Panel_margin);
    *x = std::min(*x, client.right - width - if_Panel_margin);
    *y = std::min(*y, client.bottom - height - if_Panel_margin);
}

void PanelPlace::init(qoFile2* temp, FloatingPut put, FloatingHit hit) {
    folder_ = temp;
    // Starts from the default place with flags 0, which a failed load leaves in place, so the
    // panel then opens hidden.
    PanelStatus s{default_x_, default_y_, 0};
    load(temp, name_, &s);
    x_ = s.x;
    y_ = s.y;
    flags_ = s.flags;
    slot_ = if_Floating_Register(put, hit);
}

bool PanelPlace::save() const {
    qoFile2* f = folder_or_settings(folder_);
    if (!f) return false;
    qoDesc* d = nullptr;
    if (!f->open_w(&d, nullptr, name_, u"status")) return false;
    uint8_t b[if_PanelStatus_size];
    if_PanelStatus_Format({x_, y_, flags_}, b);
    if (!d->write(b, 1, if_PanelStatus_size)) {
        // On a failed write the file is abandoned and the descriptor deleted, instead of being
        // closed.
        d->abandon();
        delete d;
        return false;
    }
    return d->close_and_delete();
}

void PanelPlace::place() {
    if_Panel_Place(&x_, &y_, width_, height_, client_);
    // The hit rectangle is rebuilt after every clamp, so takes tests the place actually shown.
    rect_ = {x_, y_, x_ + width_, y_ + height_};
}

void PanelPlace::set_client(const qoFRect* client) {
    if (client) client_ = *client;
    place();
}

void PanelPlace::move(float x, float y) {
    x_ = x;
    y_ = y;
    place();
}

void PanelPlace::get(float* x, float* y) const {
    if (x) *x = x_;
    if (y) *y = y_;
}

qoFRect PanelPlace::at(const qoFRect& part) const {
    return {x_ + part.left, y_ + part.top, x_ + part.right, y_ + part.bottom};
}

bool PanelPlace::takes(float x, float y) const {
    return visible() && if_Panel_Inside(rect_, x, y);
}

void PanelPlace::toggle() {
    flags_ ^= if_Panel_visible;
    if (visible()) raise();
}

void PanelPlace::raise() const {
    if_Floating_Raise(slot_);
}

bool PanelPlace::hide_at(const qoFRect& close_box, float x, float y) {
    // The close box is given from the panel's corner and is moved with the panel by at.
    if (!visible() || !if_Panel_Inside(at(close_box), x, y)) return false;
    flags_ &= ~if_Panel_visible;
    return true;
}

void PanelPlace::start_move(MouseDispatch& m) const {
    m.panel_at_press = {x_, y_};
}

void PanelPlace::follow(const MouseDispatch& m, float x, float y) {
    // The panel moves by the pointer's travel since the press: with the press at 200 and the
    // pointer at 230, a panel that was at 50 goes to 80.
    move(m.panel_at_press.x + x - m.press.x, m.panel_at_press.y + y - m.press.y);
}

void PanelPlace::put_back(const MouseDispatch& m) {
    move(m.panel_at_press.x, m.panel_at_press.y);
}
