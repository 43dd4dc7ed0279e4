/*
 * Runs the player panel and the play range bar. The panel's place, flags and volume are loaded
 * from a 16-byte status file at initialize and saved on request. The main thread handles presses
 * and the space key through MouseDispatch, and the play button acts only on release. The stream
 * thread's callback reads the atomics, posts a time offset when the playing measure changes, and
 * asks the window to redraw under a lock that Release also takes. The play range marks feed the
 * render preparation that StartPlay hands to the player.
 */
#include "composer/ui/player_panel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "composer/app.h"
#include "composer/ui/floating.h"
#include "composer/ui/interface.h"
#include "composer/ui/mouse.h"
#include "composer/ui/ruler.h"
#include "engine/bytes_le.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/render_preparation.h"
#include "engine/service.h"
#include "framework/base/debug_log.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/message_presenter.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/app_window.h"
#include "framework/sound/player.h"
#include "framework/ui/input_state.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/words.h"

namespace {

constexpr float k_default_x = 496, k_default_y = 384;
constexpr uint32_t k_default_flags = 0x13;
constexpr float k_default_volume = 1.0f;
constexpr float k_width = 160, k_height = 72;
constexpr float k_margin = 8;
constexpr float k_volume_width = 72;

constexpr qoFRect k_panel_cell{0, 256, 160, 328};
constexpr qoFRect k_check_cell{160, 320, 176, 332};
constexpr qoFRect k_knob_cell{160, 332, 163, 344};

constexpr int k_colour_after_end = 19;
constexpr int k_colour_song = 20;
constexpr int k_colour_range = 21;
constexpr qoFRect k_song_start_cell{16, 480, 56, 488};
constexpr qoFRect k_repeat_cell{16, 488, 56, 496};
constexpr qoFRect k_last_cell{56, 480, 96, 488};
constexpr qoFRect k_start_mark_cell{16, 496, 56, 504};
constexpr qoFRect k_end_mark_cell{56, 496, 96, 504};

// Panel modes of a press.
constexpr int k_mode_move = 0, k_mode_play = 1, k_mode_space = 2, k_mode_option = 3, k_mode_volume = 4;

float g_x = k_default_x, g_y = k_default_y;
// Read by the stream thread (follow) while the main thread flips switches.
std::atomic<uint32_t> g_flags{k_default_flags};
float g_volume = k_default_volume;
qoFRect g_client{0, 0, 0, 0};
qoFRect g_rect{0, 0, 0, 0};
qoFile2* g_folder = nullptr;
FloatingPanel* g_slot = nullptr;

// Shared with the stream thread's callback.
std::atomic<int> g_state{PLAYER_STOPPED};
std::atomic<int> g_last_measure{0};
std::atomic<bool> g_first_seen{false};
// Dots per beat from the ruler, stored at initialize, at SetRect and at a followed start, so the
// stream thread's offsets use that width.
std::atomic<int> g_beat_width{48};
// The window the callback invalidates; the lock keeps it from going while a buffer uses it.
std::mutex g_window_lock;
rzpWindow* g_window = nullptr;

// The play range.
int32_t g_range_start = -1, g_range_end = -1;
qoFRect g_bar{0, 0, 0, 0};
uint32_t g_after_end_argb = 0, g_song_argb = 0, g_range_argb = 0;

rezonawinPlayer* player() {
    return g_composer.player;
}

const rznaMaster* master() {
    return g_composer.service ? g_composer.service->master : nullptr;
}

int beats_per_measure() {
    const rznaMaster* m = master();
    return m ? m->get_beat_num() : 0;
}

int measure_count() {
    const rznaMaster* m = master();
    return m ? m->get_meas_num() : 0;
}

qoFile2* folder() {
    return g_folder ? g_folder : GetSettingsFolder();
}

void set_defaults() {
    g_x = k_default_x;
    g_y = k_default_y;
    g_flags.store(k_default_flags);
    g_volume = k_default_volume;
}

bool read_status(qoFile2* f) {
    if (!f) return false;
    qoDesc* d = nullptr;
    if (!f->open_r(&d, nullptr, u"player", u"status")) return false;
    uint8_t b[if_Player_status_size];
    // The file is closed before the parse; the globals change only when both the read and the
    // parse succeed.
    const bool ok = d->read(b, 1, if_Player_status_size);
    d->close_and_delete();
    PlayerStatus s{};
    if (!ok || !if_Player_ParseStatus(b, if_Player_status_size, &s)) return false;
    g_x = s.x;
    g_y = s.y;
    g_flags.store(s.flags);
    g_volume = s.volume;
    return true;
}

void clamp_position() {
    // Uses the same order as if_Panel_Place: raised to the margin, then lowered, so the upper
    // limit wins in a small client. The hit rectangle follows the result.
    g_x = std::max(g_x, k_margin);
    g_y = std::max(g_y, k_margin);
    g_x = std::min(g_x, g_client.right - k_width - k_margin);
    g_y = std::min(g_y, g_client.bottom - k_height - k_margin);
    g_rect = {g_x, g_y, g_x + k_width, g_y + k_height};
}

bool flag(uint32_t bit) {
    return (g_flags.load() & bit) != 0;
}

void flip(uint32_t bit) {
    g_flags.fetch_xor(bit);
}

bool inside(float x, float y, float x0, float y0, float x1, float y1) {
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}

// The time offset of a measure's start, 64-bit and saturated.
int32_t measure_offset(int64_t measure, int64_t beats, int64_t beat_width) {
    // Example: measure 10, 4 beats and 48 dots a beat give 1920; a product beyond the 32-bit range
    // is saturated.
    return rzna_sat32(beat_width * beats * measure);
}

// Ends a press: the play button acts on its release.
void release_play_button() {
    // Only a press that found the player stopped starts it; any other pressed state stops it.
    if (g_state.load() == PLAYER_START_PRESSED)
        if_Player_StartPlay();
    else
        if_Player_StopPlay();
}

} // namespace

bool if_Player_ParseStatus(const uint8_t* bytes, int size, PlayerStatus* out) {
    if (!bytes || size < if_Player_status_size || !out) return false;
    const PlayerStatus s{rzna_bits_float(le32(bytes)), rzna_bits_float(le32(bytes + 4)), le32(bytes + 8),
                         rzna_bits_float(le32(bytes + 12))};
    // The volume must lie between 0 and 1; because the test is negated, a NaN volume also fails.
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || !(s.volume >= 0.0f && s.volume <= 1.0f)) return false;
    *out = s;
    return true;
}

void if_Player_FormatStatus(const PlayerStatus& status, uint8_t out[if_Player_status_size]) {
    put_le32(out, rzna_float_bits(status.x));
    put_le32(out + 4, rzna_float_bits(status.y));
    put_le32(out + 8, status.flags);
    put_le32(out + 12, rzna_float_bits(status.volume));
}

bool if_Player_Initialize(qoFile2* temp) {
    g_folder = temp;
    if (!read_status(folder())) set_defaults();
    // The unit-mute bit is set after loading, so a saved file cannot turn it off at start.
    g_flags.fetch_or(if_Player_flag_unit_mute);
    g_state.store(PLAYER_STOPPED);
    g_beat_width.store(if_Ruler_GetBeatWidth());
    {
        // The window is published under the same lock the stream callback takes before
        // invalidating.
        std::lock_guard<std::mutex> hold(g_window_lock);
        g_window = g_composer.window;
    }
    if (rezonawinPlayer* p = player()) {
        p->set_loop(flag(if_Player_flag_loop));
        p->set_volume(g_volume);
        p->order_volume(g_volume);
    }
    g_slot = if_Floating_Register(if_Player_Put, if_Player_Action);
    return true;
}

bool if_Player_Save() {
    qoFile2* f = folder();
    if (!f) return false;
    qoDesc* d = nullptr;
    if (!f->open_w(&d, nullptr, u"player", u"status")) return false;
    uint8_t b[if_Player_status_size];
    if_Player_FormatStatus({g_x, g_y, g_flags.load(), g_volume}, b);
    if (!d->write(b, 1, if_Player_status_size)) {
        d->abandon();
        delete d;
        return false;
    }
    return d->close_and_delete();
}

void if_Player_Release() {
    // Clearing the window under the lock means a callback already holding it finishes its
    // invalidate first, and later callbacks find null.
    std::lock_guard<std::mutex> hold(g_window_lock);
    g_window = nullptr;
    g_slot = nullptr;
}

void if_Player_SetRect(const qoFRect* client) {
    if (client) g_client = *client;
    clamp_position();
    // The cached beat width is refreshed with each client change.
    g_beat_width.store(if_Ruler_GetBeatWidth());
}

void if_Player_Move(float x, float y) {
    g_x = x;
    g_y = y;
    clamp_position();
}

void if_Player_GetPosition(float* x, float* y) {
    if (x) *x = g_x;
    if (y) *y = g_y;
}

qoFRect if_Player_GetRect() {
    return g_rect;
}

uint32_t if_Player_GetFlags() {
    return g_flags.load();
}

float if_Player_GetVolume() {
    return g_volume;
}

bool if_Player_IsVisible() {
    return flag(if_Player_flag_visible);
}

bool if_Player_IsUnitMute() {
    return flag(if_Player_flag_unit_mute);
}

void if_Player_Toggle() {
    flip(if_Player_flag_visible);
    if (if_Player_IsVisible()) if_Player_Raise();
}

void if_Player_Raise() {
    if_Floating_Raise(g_slot);
}

void if_Player_EnableUnitMute() {
    g_flags.fetch_or(if_Player_flag_unit_mute);
    if (rezonawinPlayer* p = player()) p->set_unit_mute(true);
}

int if_Player_GetState() {
    return g_state.load();
}

void if_Player_SetState(int state) {
    g_state.store(state);
}

bool if_Player_IsHitPlayButton(float x, float y) {
    return if_Player_IsVisible() && inside(x, y, g_x + 120, g_y + 48, g_x + 152, g_y + 64);
}

bool if_Player_IsHitVolume(float x, float y) {
    return if_Player_IsVisible() && inside(x, y, g_x + 80, g_y + 30, g_x + 152, g_y + 38);
}

bool if_Player_ClickOption(float x, float y) {
    if (!if_Player_IsVisible()) return false;
    rezonawinPlayer* p = player();
    // The three check boxes are 16 × 12 dots at x + 16, spaced 16 dots apart down the panel. Loop
    // and unit mute are passed to the player at once; follow is read only at start and by the
    // callback.
    if (inside(x, y, g_x + 16, g_y + 18, g_x + 32, g_y + 30)) {
        flip(if_Player_flag_loop);
        if (p) p->set_loop(flag(if_Player_flag_loop));
        return true;
    }
    if (inside(x, y, g_x + 16, g_y + 34, g_x + 32, g_y + 46)) {
        flip(if_Player_flag_follow);
        return true;
    }
    if (inside(x, y, g_x + 16, g_y + 50, g_x + 32, g_y + 62)) {
        flip(if_Player_flag_unit_mute);
        if (p) p->set_unit_mute(flag(if_Player_flag_unit_mute));
        return true;
    }
    // The 16-dot box at the top right hides the panel.
    if (inside(x, y, g_x + 144, g_y, g_x + 160, g_y + 16)) {
        g_flags.fetch_and(~if_Player_flag_visible);
        return true;
    }
    return false;
}

void if_Player_SetVolumeByX(float x) {
    // Example: with the panel at 496 and the pointer at 612, 612 − 496 − 80 = 36 dots, so the
    // volume is 36 / 72 = 0.5.
    const float dots = std::clamp(x - g_x - 80, 0.0f, k_volume_width);
    // NaN fails both tests of the clamp: it becomes 0.
    g_volume = dots == dots ? dots / k_volume_width : 0.0f;
    if (rezonawinPlayer* p = player()) {
        p->set_volume(g_volume);
        p->order_volume(g_volume);
    }
}

void if_Player_MakePreparation(rznaRenderPreparation* out) {
    *out = rznaRenderPreparation{};
    // With an end mark, playback ends there and repeats from the start (0 when unset); without
    // one, both are 0.
    const bool has_end = g_range_end >= 0;
    out->start_meas = if_PlayRange_GetStart();
    out->start_sample = 0;
    out->start_ratio = 0;
    out->end_meas = has_end ? g_range_end : 0;
    out->repeat_meas = has_end ? if_PlayRange_GetStart() : 0;
    out->fade_in_seconds = 0;
    out->flags = (flag(if_Player_flag_loop) ? rznaRENDER_FLAG_LOOP : 0u) |
                 (flag(if_Player_flag_unit_mute) ? rznaRENDER_FLAG_UNIT_MUTE : 0u);
    out->master_volume = g_volume;
}

bool if_Player_StartPlay() {
    rezonawinPlayer* p = player();
    // When the player already plays, only the state is set.
    if (p && p->is_playing()) {
        g_state.store(PLAYER_PLAYING);
        return true;
    }
    qoDebugLog_printf("if_Player_StartPlay();");
    rznaRenderPreparation prep;
    if_Player_MakePreparation(&prep);
    const int beats = beats_per_measure();
    // The callback compares measures with this start, and clearing first_seen makes its first call
    // post an offset.
    g_last_measure.store(prep.start_meas);
    g_first_seen.store(false);
    if (flag(if_Player_flag_follow)) {
        g_beat_width.store(if_Ruler_GetBeatWidth());
        // Posted as well, so that an offset the last playback left pending cannot undo it.
        const int32_t offset = measure_offset(prep.start_meas, beats, if_Ruler_GetBeatWidth());
        scrl_time.set_offset(offset);
        if_Interface_PostTimeOffset(offset);
        // The view shows the start before the sound begins: the frame that pressed the button
        // draws at its end, within the stream's first buffer.
        if_Interface_AskRedraw();
    }
    const bool started = p && p->play(&prep);
    // A start that fails shows a warning, yet the call still returns true; the state reads playing
    // only if the player runs anyway.
    if (!started) local_message_box(g_composer.window, u"ready play", u"error", qoMB_ICONWARNING);
    g_state.store(started || (p && p->is_playing()) ? PLAYER_PLAYING : PLAYER_STOPPED);
    return true;
}

void if_Player_StopPlay() {
    qoDebugLog_printf("if_Player_StopPlay();");
    if (rezonawinPlayer* p = player()) p->fade_out(0);
    g_state.store(PLAYER_STOPPED);
}

// The stream thread: only atomics are written here; the main thread's next frame applies the
// offset, and the window is only asked to run one.
bool if_Player_OnSampled(void*, const rznaService* service) {
    if (!service) return true;
    bool changed = false;
    int beats = 0;
    if (flag(if_Player_flag_follow)) {
        int clock = 0, meas = 0;
        float tempo = 0;
        service->master->get_all(&beats, &tempo, &clock, &meas);
        // Example: 480 clocks a beat and 4 beats give 1920 a measure, so clock 5000 falls in
        // measure 2. A zero length gives measure 0.
        const int64_t per_meas = int64_t{clock} * beats;
        const int measure = per_meas > 0 ? rzna_sat32(service->get_now_clock() / per_meas) : 0;
        // exchange makes the first call after a start count as changed even when the measure
        // matches.
        if (!g_first_seen.exchange(true) || measure != g_last_measure.load()) changed = true;
        g_last_measure.store(measure);
        if (changed) if_Interface_PostTimeOffset(measure_offset(measure, beats, g_beat_width.load()));
    }
    // The end of rendering stops the state and asks for a redraw whether or not follow is on.
    if (service->is_render_end()) {
        g_state.store(PLAYER_STOPPED);
        changed = true;
    }
    if (changed) {
        std::lock_guard<std::mutex> hold(g_window_lock);
        if (g_window) rzpAppWindow_invalidate(g_window);
    }
    return true;
}

void if_Player_Put() {
    qowDxDraw* draw = g_composer.draw;
    if (!draw || !if_Player_IsVisible()) return;
    draw->put_in_view(g_x, g_y, &k_panel_cell, if_surface_dialogs);
    // The button cell is picked by state, each state's row 16 dots lower in the sheet; the clamp
    // keeps any state within the four rows.
    const float s = static_cast<float>(std::clamp(g_state.load(), 0, 3));
    const qoFRect button{160, 256 + 16 * s, 192, 272 + 16 * s};
    draw->put_in_view(g_x + 120, g_y + 48, &button, if_surface_dialogs);
    if (flag(if_Player_flag_loop)) draw->put_in_view(g_x + 16, g_y + 18, &k_check_cell, if_surface_dialogs);
    if (flag(if_Player_flag_follow)) draw->put_in_view(g_x + 16, g_y + 34, &k_check_cell, if_surface_dialogs);
    if (flag(if_Player_flag_unit_mute))
        draw->put_in_view(g_x + 16, g_y + 50, &k_check_cell, if_surface_dialogs);
    // The bar is volume × 72 dots wide from the panel's x + 80, and the knob is drawn 2 dots left
    // of the bar's end.
    const float w = static_cast<float>(rzna_f2i(g_volume * k_volume_width));
    const qoFRect bar{80, 336, 80 + w, 344};
    draw->put_in_view(g_x + 80, g_y + 30, &bar, if_surface_dialogs);
    draw->put_in_view(g_x + 80 + w - 2, g_y + 28, &k_knob_cell, if_surface_dialogs);
}

bool if_Player_SpaceKey() {
    if (!input_key_pressed(VK_SPACE)) return false;
    MouseDispatch& m = if_Mouse_State();
    // A key press has no pointer: the press point stays as it was.
    m.area = MOUSE_PLAYER;
    m.phase = MousePhase::primary;
    // A space press flips the button state the same way a click on it does; the release is handled
    // in Action's space mode.
    g_state.store(g_state.load() != PLAYER_STOPPED ? PLAYER_STOP_PRESSED : PLAYER_START_PRESSED);
    m.panel_mode = k_mode_space;
    return true;
}

bool if_Player_Action(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    if (m.idle()) {
        // When the panel is hidden, or the pointer lies outside it, the press is not taken.
        if (!if_Player_IsVisible() || !inside(x, y, g_rect.left, g_rect.top, g_rect.right, g_rect.bottom))
            return false;
        m.area = MOUSE_PLAYER;
        // Over the panel with no left press, the panel still takes the pointer, but no gesture
        // starts.
        if (!input_left_pressed()) return true;
        if_Player_Raise();
        m.begin(MOUSE_PLAYER, MousePhase::primary, x, y);
        // The hit tests run in order: button, volume, options, then body. An option is applied on
        // the press itself, and only the body starts a move, from the place recorded now.
        if (if_Player_IsHitPlayButton(x, y)) {
            g_state.store(g_state.load() != PLAYER_STOPPED ? PLAYER_STOP_PRESSED : PLAYER_START_PRESSED);
            m.panel_mode = k_mode_play;
        } else if (if_Player_IsHitVolume(x, y)) {
            if_Player_SetVolumeByX(x);
            m.panel_mode = k_mode_volume;
        } else if (if_Player_ClickOption(x, y)) {
            m.panel_mode = k_mode_option;
        } else {
            m.panel_mode = k_mode_move;
            m.panel_at_press = {g_x, g_y};
        }
        return true;
    }

    if (m.panel_mode == k_mode_space) {
        // The space gesture lasts while the key is held, and its release acts like the button's
        // release.
        if (input_key_down(VK_SPACE)) return true;
        if_Mouse_EndGesture();
        release_play_button();
        return true;
    }
    // The drag target is the place at the press plus the pointer's travel since then.
    const float to_x = m.panel_at_press.x + x - m.press.x, to_y = m.panel_at_press.y + y - m.press.y;
    if (input_left_down()) {
        if (m.panel_mode == k_mode_volume) if_Player_SetVolumeByX(x);
        if (m.panel_mode == k_mode_move) if_Player_Move(to_x, to_y);
        return true;
    }
    if_Mouse_EndGesture();
    // A volume or option gesture has nothing left to do on release.
    if (m.panel_mode == k_mode_play) release_play_button();
    if (m.panel_mode == k_mode_move) if_Player_Move(to_x, to_y);
    return true;
}

void if_Player_CancelGesture() {
    const MouseDispatch& m = if_Mouse_State();
    // A cancelled move returns to the place at the press. A cancelled button press goes back to
    // stopped if it was about to start, and otherwise to playing.
    if (m.panel_mode == k_mode_move) if_Player_Move(m.panel_at_press.x, m.panel_at_press.y);
    if (m.panel_mode == k_mode_play || m.panel_mode == k_mode_space)
        g_state.store(g_state.load() == PLAYER_START_PRESSED ? PLAYER_STOPPED : PLAYER_PLAYING);
}

// ---- play range ------------------------------------------------------------------------------

bool if_PlayRange_Initialize(const qoPalette* palette) {
    // Any missing colour fails the whole call before the range is reset.
    if (!if_GetColour(palette, k_colour_after_end, &g_after_end_argb) ||
        !if_GetColour(palette, k_colour_song, &g_song_argb) ||
        !if_GetColour(palette, k_colour_range, &g_range_argb))
        return false;
    if_PlayRange_Reset();
    return true;
}

void if_PlayRange_Reset() {
    g_range_start = g_range_end = -1;
}

void if_PlayRange_SetRect(const qoFRect* client) {
    if (!client) return;
    // The bar is a 16-dot strip starting 58 dots below the client top, between the left column and
    // the right bar side.
    g_bar = {client->left + if_left_column, client->top + 58, client->right - if_bar_side, client->top + 74};
}

qoFRect if_PlayRange_GetRect() {
    return g_bar;
}

void if_PlayRange_SetStart(int32_t measure, bool toggle) {
    // -1 clears the mark, and with toggle, so does setting the mark where it already is.
    if (measure == -1 || (toggle && measure == g_range_start)) {
        g_range_start = -1;
        return;
    }
    g_range_start = std::clamp(measure, 0, std::max(0, measure_count() - 1));
    // The start is clamped to the song's measures, and an end not after it is pushed one past. For
    // example, with end 4 and start set to 6 of 10 measures, the end becomes 7.
    if (g_range_end >= 0 && g_range_start >= g_range_end) g_range_end = g_range_start + 1;
}

void if_PlayRange_SetEnd(int32_t measure, bool toggle) {
    if (measure == -1 || (toggle && measure == g_range_end)) {
        g_range_end = -1;
        return;
    }
    // The end is kept between 1 and the measure count (1 when the song has none), and a start not
    // before it is pulled to one before. For example, with start 5 and end set to 3, the start
    // becomes 2.
    g_range_end = std::max(std::min(measure, measure_count()), 1);
    if (g_range_start >= 0 && g_range_start >= g_range_end) g_range_start = g_range_end - 1;
}

int32_t if_PlayRange_GetStart() {
    // An unset start reads as measure 0 here; GetStartMark gives the raw -1.
    return g_range_start < 0 ? 0 : g_range_start;
}

int32_t if_PlayRange_GetEnd() {
    return g_range_end;
}

int32_t if_PlayRange_GetStartMark() {
    return g_range_start;
}

void if_PlayRange_Put() {
    qowDxDraw* draw = g_composer.draw;
    const rznaMaster* m = master();
    if (!draw || !m) return;
    const int64_t M = int64_t{beats_per_measure()} * if_Ruler_GetBeatWidth();
    const int64_t off = scrl_time.get_offset();
    const int64_t L = rzna_f2i64(g_bar.left), R = rzna_f2i64(g_bar.right);
    auto x_of = [&](int64_t measure) {
        // x_of places a measure in client dots as measure × dots per measure − scroll offset + bar
        // left, clamped to ±2^30 before the float conversion.
        return static_cast<float>(rzna_clamp64(measure * M - off + L, -(1LL << 30), 1LL << 30));
    };
    auto fill = [&](float x0, float x1, float y0, float y1, uint32_t argb) {
        x0 = std::max(x0, g_bar.left);
        x1 = std::min(x1, g_bar.right);
        // Each fill is clipped to the bar horizontally and skipped when nothing is left.
        if (x0 >= x1 || y0 >= y1) return;
        const qoFRect r{x0, y0, x1, y1};
        draw->fill_rect(&r, argb, &g_bar);
    };
    const float song_end = x_of(m->get_meas_num());
    fill(x_of(0), song_end, g_bar.top, g_bar.bottom, g_song_argb);
    draw->put(x_of(0), g_bar.top, &k_song_start_cell, if_surface_fields, &g_bar);
    fill(song_end, static_cast<float>(R), g_bar.top, g_bar.bottom, g_after_end_argb);
    // The range band needs both marks and fills only the lower part of the bar, from 11 dots below
    // the top to 2 above the bottom.
    if (g_range_start >= 0 && g_range_end >= 1)
        fill(x_of(g_range_start), x_of(g_range_end), g_bar.top + 11, g_bar.bottom - 2, g_range_argb);
    if (g_range_start >= 0)
        draw->put(x_of(g_range_start), g_bar.top + 8, &k_start_mark_cell, if_surface_fields, &g_bar);
    // End-side marks are drawn 40 dots to the left, their cell's width, so their right edge meets
    // the measure.
    if (g_range_end >= 1)
        draw->put(x_of(g_range_end) - 40, g_bar.top + 8, &k_end_mark_cell, if_surface_fields, &g_bar);
    // Repeat and last marks come from the song and are drawn only when they are not 0.
    if (m->get_repeat_meas() != 0)
        draw->put(x_of(m->get_repeat_meas()), g_bar.top, &k_repeat_cell, if_surface_fields, &g_bar);
    if (m->get_last_meas() != 0)
        draw->put(x_of(m->get_last_meas()) - 40, g_bar.top, &k_last_cell, if_surface_fields, &g_bar);
}
