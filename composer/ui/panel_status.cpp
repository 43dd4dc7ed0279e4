/*
 * Reads, writes and places a floating panel's 12-byte status with free functions. Load opens the
 * folder's status file and hands its bytes to Parse. Save formats them with Format. if_Panel_Place
 * clamps a position into the client.
 */
#include "composer/ui/panel_status.h"

#include <algorithm>
#include <cmath>

#include "engine/bytes_le.h"
#include "engine/numeric.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/tool_io.h"

namespace {

qoFile2* folder_or_settings(qoFile2* folder) {
    return folder ? folder : GetSettingsFolder();
}

} // namespace

bool if_PanelStatus_Parse(const uint8_t* bytes, int size, PanelStatus* out) {
    if (!bytes || size < if_PanelStatus_size || !out) return false;
    const PanelStatus s{rzna_bits_float(le32(bytes)), rzna_bits_float(le32(bytes + 4)), le32(bytes + 8)};
    // Flags are not checked; out changes only when both positions are finite.
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) return false;
    *out = s;
    return true;
}

void if_PanelStatus_Format(const PanelStatus& status, uint8_t out[if_PanelStatus_size]) {
    put_le32(out, rzna_float_bits(status.x));
    put_le32(out + 4, rzna_float_bits(status.y));
    put_le32(out + 8, status.flags);
}

bool if_PanelStatus_Load(qoFile2* folder, const char16_t* name, PanelStatus* out) {
    qoFile2* f = folder_or_settings(folder);
    if (!f || !name) return false;
    qoDesc* d = nullptr;
    if (!f->open_r(&d, nullptr, name, u"status")) return false;
    uint8_t b[if_PanelStatus_size];
    const bool read = d->read(b, 1, if_PanelStatus_size);
    // The file is closed before the parse, whatever the read returned.
    d->close_and_delete();
    return read && if_PanelStatus_Parse(b, if_PanelStatus_size, out);
}

bool if_PanelStatus_Save(qoFile2* folder, const char16_t* name, const PanelStatus& status) {
    qoFile2* f = folder_or_settings(folder);
    if (!f || !name) return false;
    qoDesc* d = nullptr;
    if (!f->open_w(&d, nullptr, name, u"status")) return false;
    uint8_t b[if_PanelStatus_size];
    if_PanelStatus_Format(status, b);
    if (!d->write(b, 1, if_PanelStatus_size)) {
        // A failed write abandons the file and deletes the descriptor instead of closing it.
        d->abandon();
        delete d;
        return false;
    }
    return d->close_and_delete();
}

// The lower bound is applied first, so in a client narrower than the width plus 16 the upper bound
// can leave a negative place.
void if_Panel_Place(float* x, float* y, float width, float height, const qoFRect& client) {
    *x = std::max(*x, if_Panel_margin);
    *y = std::max(*y, if_Panel_margin);
    *x = std::min(*x, client.right - width - if_Panel_margin);
    *y = std::min(*y, client.bottom - height - if_Panel_margin);
}
