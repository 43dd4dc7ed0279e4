/*
 * Reads envelope heads from their time-difference points and draws each unit's small wave and
 * envelope maps. Both maps fill their fill and back pictures once in create. When marked, they
 * compute one boundary row per column from the document's unit, compose each column from its own
 * pattern column and upload. A map that is not marked answers true and leaves its surface alone.
 * The maps of unit n use surfaces 5 + n and 7 + n.
 */
#include "voice_editor/ui/mini_maps.h"

#include <algorithm>

#include "engine/numeric.h"
#include "engine/pulse_oscillator.h"
#include "engine/woice.h"
#include "voice_editor/document/woice_edit.h"

int rzuiEnvelope_point_count(const rznaPoint* points) {
    if (!points) return 0;
    // Entry 0 always counts, even when it is (0, 0); the scan stops at the first (0, 0) after it
    // or at k_wave_points.
    int n = 1;
    while (n < WoiceEdit::k_wave_points && (points[n].x != 0 || points[n].y != 0))
        n++;
    return n;
}

int64_t rzuiEnvelope_level_at(const rznaPoint* points, int count, int64_t time) {
    if (!points || count < 1) return 0;
    int64_t rest = time;
    int k = 0;
    int64_t last = 0;
    // With points (100, 128), (200, 0) at time 150, the first fits, leaving rest 50 and level 128.
    // The second's 200 does not fit, so the level is 50 × (0 − 128) / 200 + 128 = 96.
    while (k < count && points[k].x <= rest) {
        rest -= points[k].x;
        last = points[k].y;
        k++;
    }
    // A time past the last point keeps the last level.
    if (k == count) return last;
    // The next point lies further than the time left, so its x is above rest (at least 0).
    const int64_t x = points[k].x;
    if (k == 0) return rest * points[0].y / x;
    return rest * (int64_t{points[k].y} - points[k - 1].y) / x + points[k - 1].y;
}

// ---- small wave -----------------------------------------------------------------------------

rzuiWave_mini::~rzuiWave_mini() = default;

bool rzuiWave_mini::create(WoiceEdit* document, int unit) {
    if (created_ || !document || unit < 0 || unit >= WoiceEdit::k_unit_num) return false;
    if (!init({RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 16, k_size, 80 + 144 * unit, k_size}, 0))
        return false;
    if (!alloc_buffers(k_size, k_size, 5 + unit)) {
        release();
        return false;
    }
    uint32_t* fill = fill_picture();
    uint32_t* back = back_picture();
    for (int r = 0; r < k_size; r++)
        for (int j = 0; j < k_size; j++) {
            // The upper half of the rows takes the high colours and the lower half the low ones.
            const bool high = r < k_size / 2;
            fill[r * k_size + j] = high ? rzuiWave_mini_fill_high : rzuiWave_mini_fill_low;
            back[r * k_size + j] = high ? rzuiWave_mini_back_high : rzuiWave_mini_back_low;
        }
    document_ = document;
    unit_ = unit;
    request_redraw();
    created_ = true;
    return true;
}

bool rzuiWave_mini::redraw_map() {
    // An unmarked map redraws nothing and reports success.
    if (!created_ || !redraw_needed()) return true;
    const rznaVoiceUnit* u = document_->unit(unit_);
    if (!u) return false;
    rznaPulse_Oscillator osc(nullptr, nullptr, nullptr, nullptr);
    osc.ready(u->wave_points, u->wave_num, u->volume, k_size, u->wave_reso);
    // Overtone waves are drawn at half the scale of drawn waves, as on the wave page.
    const bool overtone = u->wave_type == rznaWAVE_OVERTONE;
    for (int j = 0; j < k_size; j++) {
        // d is the value scaled by 64 about row 32: d = 32 gives row 0 and d = 0 the mid-line, and
        // rows are clamped to 0..63.
        const int d = overtone ? rzna_f2i(64.0 * osc.get_overtone(j) / 2)
                               : rzna_f2i(64.0 * osc.get_coordinate(j % k_size));
        compose_column(j, std::clamp(32 - d, 0, k_size - 1), j);
    }
    return upload();
}

void rzuiWave_mini::draw(rzuiCursor*) {
    static constexpr qoFRect k_all{0, 0, k_size, k_size};
    if (qowDxDraw* d = rzui_drawer()) d->put_in_view(rect_.left + 16, rect_.top + 24, &k_all, surface());
}

// ---- small envelope -------------------------------------------------------------------------

rzuiEnve_mini::~rzuiEnve_mini() = default;

bool rzuiEnve_mini::create(WoiceEdit* document, int unit) {
    if (created_ || !document || unit < 0 || unit >= WoiceEdit::k_unit_num) return false;
    if (!init({RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 120, k_width, 80 + 144 * unit, k_height}, 31))
        return false;
    if (!alloc_buffers(k_width, k_height, 7 + unit)) {
        release();
        return false;
    }
    // Single-colour pictures, so only the boundary row between them shows the curve.
    std::fill(fill_picture(), fill_picture() + k_width * k_height, rzuiEnve_mini_fill);
    std::fill(back_picture(), back_picture() + k_width * k_height, rzuiEnve_mini_back);
    document_ = document;
    unit_ = unit;
    request_redraw();
    created_ = true;
    return true;
}

int rzuiEnve_mini::curve_row(int column) const {
    const rznaVoiceUnit* u = document_ ? document_->unit(unit_) : nullptr;
    // With no unit or no points the row is k_height, so the whole column shows the back picture.
    if (!u || !u->envelope_points) return k_height;
    const int n = rzuiEnvelope_point_count(u->envelope_points);
    const int64_t d = rzuiEnvelope_level_at(u->envelope_points, n, int64_t{column} * k_steps_per_column);
    // Level 128 gives row 0 (all fill) and level 0 gives row 64 (all back); column 10 reads time
    // 10 × 20 = 200.
    return static_cast<int>(std::clamp<int64_t>(k_height - d / 2, 0, k_height));
}

bool rzuiEnve_mini::redraw_map() {
    if (!created_ || !redraw_needed()) return true;
    for (int j = 0; j < k_width; j++)
        compose_column(j, curve_row(j), j);
    return upload();
}

void rzuiEnve_mini::draw(rzuiCursor*) {
    static constexpr qoFRect k_all{0, 0, k_width, k_height};
    if (qowDxDraw* d = rzui_drawer()) d->put_in_view(rect_.left + 16, rect_.top + 24, &k_all, surface());
}
