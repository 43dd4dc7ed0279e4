// The wave view: layout, mouse handling and drawing of the current sound, once per frame.
#include "noise_designer/wave_view.h"

#include <algorithm>
#include <climits>

#include "engine/numeric.h"
#include "engine/pulse_pcm.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/app_window.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/input_message.h"
#include "framework/ui/input_state.h"
#include "framework/ui/scroll.h"
#include "framework/ui/sheet_cells.h"
#include "noise_designer/app.h"
#include "noise_designer/sound.h"

namespace {

// The surface index every cell is drawn from and the scroll bar is bound to.
constexpr int k_surface = 2;
constexpr uint32_t k_background = 0xFF606060u;
constexpr uint32_t k_guide = 0xFFFFA0A0u;
constexpr uint32_t k_selection = 0xFF807060u;
constexpr uint32_t k_bar = 0xFFA0A0A0u;
// Frames per drawn column for each zoom index, coarsest first: index 0 draws 80 frames a column,
// index 5 draws one.
constexpr int k_fpc[6] = {80, 40, 20, 10, 5, 1};
// Index 4, 5 frames a column, is used when no saved zoom can be read.
constexpr int k_default_zoom = 4;
// Height of the wave area in pixels: two channel bands of k_band each.
constexpr float k_wave_height = 256;
// Channel c's band has its baseline at area.top + 128 × (c + 1).
constexpr float k_band = 128;

// Which part of the view holds the mouse; it is kept between frames so a drag stays with the part
// that took the press.
enum Handler { h_none = 0, h_popup = 1, h_zoom_button = 2, h_wave = 3, h_scroll = 4 };
// What a press in the wave started: playing while the left button is held, or a right-button drag
// that selects.
enum WaveState { w_idle = 0, w_play_whole = 1, w_play_selection = 2, w_select = 3 };

// All state of the single wave view; WaveView_Init resets it to these values.
struct View {
    bool ready = false;
    int frames_drawn = 0;
    qoFile2* temp = nullptr;
    int zoom = k_default_zoom;
    int fpc = k_fpc[k_default_zoom];
    qoScroll scroll;
    // Selection ends as frame numbers in drag order; start may exceed end, and
    // WaveView_GetSelection orders them.
    int start = 0, end = 0;
    // The selection before a drag, kept when the drag ends on an empty range.
    int kept_start = 0, kept_end = 0;
    int handler = h_none;
    int wave = w_idle;
    bool scroll_hold = false;
    // Flips each frame the cursor is outside the area during a selecting drag, so auto-scroll
    // moves only every second frame.
    int countdown = 0;
    bool popup = false;
    float popup_x = 0, popup_y = 0;
    // Highlighted popup row, -1 for none or for the header.
    int row = -1;
    // These rectangles are recomputed from the client size by layout every frame.
    qoFRect client{0, 0, 0, 0};
    qoFRect top_bar{0, 0, 0, 0};
    qoFRect zoom_box{0, 0, 0, 0};
    qoFRect panel{0, 0, 0, 0};
    qoFRect area{0, 0, 0, 0};
    // Something the mouse changed that the handlers do not answer for (a popup closed).
    bool dirty = false;
};

View g_view;

// Half-open: the right and bottom edges fall outside.
bool inside(const qoFRect& r, float x, float y) {
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// Null also when the PCM has no buffer or no bytes, so callers treat an empty sound as no sound.
const rznaPulse_PCM* current_pcm() {
    const rznaPulse_PCM* pcm = Sound_GetPcm();
    return pcm && pcm->get_buffer() && pcm->get_buffer_size() > 0 ? pcm : nullptr;
}

// Columns the sound fills at fpc frames each, capped at INT32_MAX: 44100 frames at fpc 5 give
// 8820.
int32_t scroll_total(int fpc) {
    if (fpc <= 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>(WaveView_SoundFrames() / fpc, INT32_MAX));
}

// The cursor's column plus the scroll offset, times fpc, clamped to the sound: 10 pixels into the
// area at offset 100 and fpc 5 is frame 550.
int32_t frame_at(float x) {
    const int64_t column = int64_t{rzna_f2i(x - g_view.area.left)} + g_view.scroll.get_offset();
    return static_cast<int32_t>(std::clamp<int64_t>(column * g_view.fpc, 0, WaveView_SoundFrames()));
}

// The drawn columns of the ordered selection, clamped to the area; false when empty.
bool selection_columns(float* x1, float* x2) {
    int s = 0, e = 0;
    if (!WaveView_GetSelection(&s, &e)) return false;
    const float left = g_view.area.left;
    const int64_t offset = g_view.scroll.get_offset();
    *x1 = std::clamp(static_cast<float>(s / g_view.fpc - offset) + left, left, g_view.area.right);
    *x2 = std::clamp(static_cast<float>(e / g_view.fpc - offset) + left, left, g_view.area.right);
    return *x1 < *x2;
}

// Order matters: the panel is placed from the zoom box, and the bar needs the area that
// WaveView_LayoutWave sets.
void layout(float width, float height) {
    g_view.client = {0, 0, width, height};
    WaveView_LayoutWave(&g_view.client);
    WaveView_LayoutZoom(&g_view.client);
    WaveView_LayoutPanel(&g_view.client);
    WaveView_LayoutBar(&g_view.client);
}

} // namespace

// ---- zoom ---------------------------------------------------------------------------------------

bool WaveView_LoadZoom() {
    // The default is set first, so a missing, short or out-of-range file leaves zoom index 4.
    g_view.zoom = k_default_zoom;
    qoDesc* desc = nullptr;
    if (!g_view.temp || !g_view.temp->open_r(&desc, nullptr, u"zoom", u"bin")) return false;
    uint8_t b[4] = {};
    const bool ok = desc->read(b, 1, 4);
    desc->close_and_delete();
    if (!ok) return false;
    // Four bytes, little-endian, as WaveView_SaveZoom writes them; only 0 to 5 is taken.
    const int32_t index = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                                               uint32_t{b[3]} << 24);
    if (index < 0 || index > 5) return false;
    g_view.zoom = index;
    return true;
}

bool WaveView_SaveZoom() {
    qoDesc* desc = nullptr;
    if (!g_view.temp || !g_view.temp->open_w(&desc, nullptr, u"zoom", u"bin")) return false;
    // Written little-endian, so the file reads back the same on any byte order.
    const uint32_t v = static_cast<uint32_t>(g_view.zoom);
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    if (!desc->write(b, 1, 4)) {
        desc->abandon();
        delete desc;
        return false;
    }
    return desc->close_and_delete();
}

void WaveView_ApplyZoom(int fpc) {
    if (fpc <= 0) return;
    // Computed before fpc changes, this keeps the same sound position at the left edge: offset 100
    // at fpc 5 becomes 500 at fpc 1.
    const int64_t offset = int64_t{g_view.scroll.get_offset()} * g_view.fpc / fpc;
    g_view.fpc = fpc;
    g_view.scroll.set_total(scroll_total(fpc));
    g_view.scroll.set_offset(rzna_sat32(offset));
}

void WaveView_InitZoom() {
    WaveView_LoadZoom();
    // The loaded index, or the default after a failed load, picks the fpc.
    WaveView_ApplyZoom(k_fpc[g_view.zoom]);
}

void WaveView_SetZoom(int index) {
    // Out-of-range indices, including the popup header's -1, change and save nothing.
    if (index < 0 || index > 5) return;
    g_view.zoom = index;
    WaveView_SaveZoom();
    WaveView_ApplyZoom(k_fpc[index]);
}

void WaveView_StepZoom(bool finer) {
    // finer raises the index, which means fewer frames a column; at 0 or 5 the clamp hands SetZoom
    // the same index, which is saved again.
    WaveView_SetZoom(std::clamp(g_view.zoom + (finer ? 1 : -1), 0, 5));
}

int WaveView_GetZoomIndex() {
    return g_view.zoom;
}

int WaveView_GetFramesPerColumn() {
    return g_view.fpc;
}

// ---- state ----------------------------------------------------------------------------------------

int64_t WaveView_SoundFrames() {
    // Head, body and tail samples added in 64 bits; 0 without a sound.
    const rznaPulse_PCM* pcm = current_pcm();
    if (!pcm) return 0;
    return int64_t{pcm->get_head_samples()} + pcm->get_body_samples() + pcm->get_tail_samples();
}

bool WaveView_GetSelection(int* start, int* end) {
    // Ordered so that a right-to-left drag reads the same as a left-to-right one; true only when
    // the range is not empty.
    const int s = std::min(g_view.start, g_view.end), e = std::max(g_view.start, g_view.end);
    if (start) *start = s;
    if (end) *end = e;
    return s != e;
}

void WaveView_ResetMouse() {
    g_view.handler = h_none;
    g_view.wave = w_idle;
    g_view.scroll_hold = false;
    g_view.countdown = 0;
    g_view.popup = false;
    g_view.row = -1;
}

// Both the current and the kept selection are emptied, so a fresh sound starts with no selection.
void WaveView_ResetScroll() {
    g_view.scroll.set_total(scroll_total(g_view.fpc));
    g_view.scroll.set_steps(100, 100);
    g_view.start = g_view.end = 0;
    g_view.kept_start = g_view.kept_end = 0;
}

bool WaveView_Init(rzpWindow*, qoFile2* temp) {
    g_view = View{};
    g_view.temp = temp;
    // A sound of minutes at one frame a column is far longer than a view's usual content.
    g_view.scroll.set_limit(INT32_MAX);
    g_view.scroll.bind(g_noise.draw, k_surface, false);
    WaveView_ResetMouse();
    WaveView_ResetScroll();
    WaveView_InitZoom();
    // Only from here on do Paint and Frame do anything.
    g_view.ready = true;
    return true;
}

void WaveView_Release() {
    g_view.ready = false;
}

int WaveView_FrameCount() {
    return g_view.frames_drawn;
}

qoScroll* WaveView_GetScroll() {
    return &g_view.scroll;
}
int WaveView_GetHandler() {
    return g_view.handler;
}
int WaveView_GetWaveState() {
    return g_view.wave;
}
bool WaveView_IsPopupOpen() {
    return g_view.popup;
}
int WaveView_GetPopupRow() {
    return g_view.row;
}
void WaveView_GetPopupPosition(float* x, float* y) {
    *x = g_view.popup_x;
    *y = g_view.popup_y;
}
void WaveView_GetRawSelection(int* start, int* end) {
    *start = g_view.start;
    *end = g_view.end;
}

// ---- layout ---------------------------------------------------------------------------------------

void WaveView_LayoutWave(const qoFRect* c) {
    // The top bar ends 224 pixels before the right edge, leaving room for the zoom box and the
    // panel at 112 pixels each; the wave area starts 24 pixels below the top.
    g_view.top_bar = {c->left, c->top, std::max(0.0f, c->right - 224), c->top + 24};
    g_view.area = {c->left, c->top + 24, c->right, c->top + 24 + k_wave_height};
}

void WaveView_LayoutZoom(const qoFRect* c) {
    // The max with 0 keeps the box on screen in a client narrower than 224 pixels.
    const float x = std::max(0.0f, c->right - 224);
    g_view.zoom_box = {x, c->top, x + 112, c->top + 24};
}

void WaveView_LayoutPanel(const qoFRect*) {
    const float x = g_view.zoom_box.left + 112;
    g_view.panel = {x, g_view.zoom_box.top, x + 112, g_view.zoom_box.top + 24};
}

// The total follows the sound every frame: a sound loaded or built later scrolls to its end.
void WaveView_LayoutBar(const qoFRect*) {
    g_view.scroll.set_total(scroll_total(g_view.fpc));
    g_view.scroll.set_rect(&g_view.area);
}

void WaveView_GetWaveRect(qoFRect* out) {
    *out = g_view.area;
}

void WaveView_GetZoomBox(qoFRect* out) {
    *out = g_view.zoom_box;
}

// ---- hit tests ------------------------------------------------------------------------------------

bool WaveView_PopupContains(float x, float y) {
    // The popup is 56 × 116 pixels, placed at its stored corner.
    return g_view.popup &&
           inside({g_view.popup_x, g_view.popup_y, g_view.popup_x + 56, g_view.popup_y + 116}, x, y);
}

// Below a 20-pixel header, rows are 16 pixels high: 36 pixels below the top is row 1, and the
// remaining 96 pixels hold rows 0 to 5.
int WaveView_PopupItemAt(float y) {
    const float d = y - g_view.popup_y;
    if (d < 20 || d >= 116) return -1;
    return rzna_f2i((d - 20) / 16);
}

bool WaveView_ZoomButtonContains(float x, float y) {
    // A 16-pixel square, 80 pixels right of and 4 pixels down from the box's corner.
    const float bx = g_view.zoom_box.left + 80, by = g_view.zoom_box.top + 4;
    return inside({bx, by, bx + 16, by + 16}, x, y);
}

bool WaveView_WaveContains(float x, float y) {
    return inside(g_view.area, x, y);
}

bool WaveView_SelectionContains(float x) {
    float x1 = 0, x2 = 0;
    return selection_columns(&x1, &x2) && x1 <= x && x < x2;
}

void WaveView_OpenPopup() {
    g_view.popup = true;
    // The popup opens 40 pixels into the zoom box, level with its top.
    g_view.popup_x = g_view.zoom_box.left + 40;
    g_view.popup_y = g_view.zoom_box.top;
    g_view.row = -1;
}

void WaveView_ClosePopup() {
    g_view.popup = false;
    g_view.row = -1;
}

void WaveView_SetSelectionStart(float x) {
    g_view.start = frame_at(x);
}

void WaveView_SetSelectionEnd(float x) {
    g_view.end = frame_at(x);
}

// The window argument is unused; the position comes from the input state.
void if_GetCursorClient(rzpWindow*, int* x, int* y) {
    input_cursor_client(x, y);
}

// ---- mouse ----------------------------------------------------------------------------------------

bool WaveView_OnPopup(float x, float y) {
    // A mouse outside an open popup closes it and reports no handling, so the same press can still
    // reach the zoom button or the wave.
    if (!g_view.popup) return false;
    if (!WaveView_PopupContains(x, y)) {
        WaveView_ClosePopup();
        // dirty makes this frame draw even if no later handler claims the mouse.
        g_view.dirty = true;
        return false;
    }
    g_view.handler = h_popup;
    // The row under the cursor is highlighted on every frame while the mouse is over the popup.
    g_view.row = WaveView_PopupItemAt(y);
    if (input_left_released()) {
        // The release of the click that opened the popup lands on its header: row -1 changes
        // nothing.
        WaveView_SetZoom(g_view.row);
        WaveView_ClosePopup();
    }
    return true;
}

bool WaveView_OnZoomButton(float x, float y) {
    // Only a fresh left press on the button opens the popup, and its release then reaches
    // WaveView_OnPopup.
    if (!input_left_pressed() || !WaveView_ZoomButtonContains(x, y)) return false;
    WaveView_OpenPopup();
    g_view.handler = h_zoom_button;
    return true;
}

// A left press inside the selection plays the selection looped; elsewhere it plays the whole
// sound, looping when the loop flag is on. A right press starts a selection at the cursor and
// keeps the old one.
bool WaveView_OnWavePress(float x, float y) {
    if (!WaveView_WaveContains(x, y)) return false;
    if (input_left_pressed()) {
        if (WaveView_SelectionContains(x)) {
            Sound_PlaySelection();
            g_view.wave = w_play_selection;
        } else {
            Sound_Play(Loop_Get());
            g_view.wave = w_play_whole;
        }
    } else if (input_right_pressed()) {
        g_view.wave = w_select;
        g_view.kept_start = g_view.start;
        g_view.kept_end = g_view.end;
        WaveView_SetSelectionStart(x);
        WaveView_SetSelectionEnd(x);
        g_view.countdown = 0;
    }
    // The wave claims the mouse even with no press, so hovering over it counts as a change and the
    // frame is drawn.
    g_view.handler = h_wave;
    return true;
}

namespace {
bool play_goes_on() {
    // Playing lasts while only the left button is held; releasing it, or pressing the right button
    // as well, ends playback and returns to idle. Both paths report a change.
    if (input_left_down() && !input_right_down()) return true;
    // Not at once: the sound fades out.
    Sound_Stop(false);
    g_view.wave = w_idle;
    return true;
}
} // namespace

bool WaveView_OnPlayWhole() {
    return play_goes_on();
}

bool WaveView_OnPlaySelection() {
    return play_goes_on();
}

// Inside the area the countdown resets. Outside it, the countdown flips between 1 and 0 and the
// bar moves only on 0, by the area's width in pixels, toward the cursor's side.
void WaveView_AutoScroll(float left, float right, float x, qoScroll* bar) {
    if (left <= x && x < right) {
        g_view.countdown = 0;
        return;
    }
    g_view.countdown ^= 1;
    if (g_view.countdown != 0) return;
    bar->move_steps(rzna_f2i(right - left), x < left ? -1 : 1);
}

bool WaveView_OnSelectDrag(float x, float) {
    WaveView_SetSelectionEnd(x);
    WaveView_AutoScroll(g_view.area.left, g_view.area.right, x, &g_view.scroll);
    // A left press or the right button's release ends the drag. A non-empty range becomes the
    // selection sound, and an empty one restores the selection from before the drag.
    if (input_left_down() || !input_right_down()) {
        g_view.wave = w_idle;
        int s = 0, e = 0;
        if (WaveView_GetSelection(&s, &e)) {
            Sound_SetSelection(s, e);
        } else {
            g_view.start = g_view.kept_start;
            g_view.end = g_view.kept_end;
        }
    }
    return true;
}

bool WaveView_OnWave(float x, float y) {
    switch (g_view.wave) {
    case w_play_whole:
        return WaveView_OnPlayWhole();
    case w_play_selection:
        return WaveView_OnPlaySelection();
    case w_select:
        return WaveView_OnSelectDrag(x, y);
    default:
        return WaveView_OnWavePress(x, y);
    }
}

// Claims in order: a wave action already under way, a held scroll bar, a new scroll press, the
// popup, the zoom button, then the wave. A true answer makes the frame draw.
bool WaveView_OnMouse(float x, float y) {
    const bool left = input_left_down(), pressed = input_left_pressed();
    if (g_view.handler == h_wave && g_view.wave != w_idle) return WaveView_OnWave(x, y);
    if (g_view.handler == h_scroll && g_view.scroll_hold) {
        // The bar keeps the mouse for as long as update reports it held.
        g_view.scroll_hold = g_view.scroll.update(x, y, left, pressed);
        return true;
    }
    // No part holds the mouse, so every part gets a chance at this frame's input.
    g_view.handler = h_none;
    if (g_view.scroll.update(x, y, left, pressed)) {
        g_view.handler = h_scroll;
        g_view.scroll_hold = true;
        return true;
    }
    if (WaveView_OnPopup(x, y)) return true;
    if (WaveView_OnZoomButton(x, y)) return true;
    return WaveView_OnWavePress(x, y);
}

// ---- drawing --------------------------------------------------------------------------------------

void WaveView_PutBar() {
    tile_put_horizontal(&g_view.top_bar, &qoCell_rzn_bar, 1, 0, k_surface);
}

void WaveView_PutZoom() {
    qowDxDraw* draw = g_noise.draw;
    draw->put_in_view(g_view.zoom_box.left, g_view.zoom_box.top, &qoCell_rzn_zoom_box, k_surface);
    const qoFRect label = qoCell_rzn_zoom_label(g_view.zoom);
    // The label cell for the current zoom index goes 48 pixels right and 8 pixels down inside the
    // box.
    draw->put_in_view(g_view.zoom_box.left + 48, g_view.zoom_box.top + 8, &label, k_surface);
}

void WaveView_PutPanel() {
    g_noise.draw->put_in_view(g_view.panel.left, g_view.panel.top, &qoCell_rzn_panel, k_surface);
}

// Draws one sample per channel per column, at frames first, first + fpc and so on, as a bar rising
// from each band's baseline.
void WaveView_PutWave8(const uint8_t* samples, int channels, int64_t first, int64_t end) {
    qowDxDraw* draw = g_noise.draw;
    const qoFRect& a = g_view.area;
    float x = a.left;
    for (int64_t f = first; f < end; f += g_view.fpc, x += 1) {
        for (int c = 0; c < channels; ++c) {
            // 8-bit WAV samples are unsigned, so halving gives bars of 0 to 127 pixels, and 128
            // draws 64.
            const float h = static_cast<float>(samples[f * channels + c] / 2);
            const float base = a.top + k_band * static_cast<float>(c + 1);
            const qoFRect bar{x, base - h, x + 1, base};
            draw->fill_rect_in_view(&bar, k_bar);
        }
    }
}

void WaveView_PutWave16(const uint8_t* samples, int channels, int64_t first, int64_t end) {
    qowDxDraw* draw = g_noise.draw;
    const qoFRect& a = g_view.area;
    float x = a.left;
    for (int64_t f = first; f < end; f += g_view.fpc, x += 1) {
        for (int c = 0; c < channels; ++c) {
            // The high byte of the little-endian sample, halved toward zero.
            const int high = static_cast<int8_t>(samples[(f * channels + c) * 2 + 1]);
            // The offset of 64 puts silence at mid-band: a high byte of −128 gives 0, 0 gives 64,
            // and 127 gives 127.
            const float h = static_cast<float>(64 + high / 2);
            const float base = a.top + k_band * static_cast<float>(c + 1);
            const qoFRect bar{x, base - h, x + 1, base};
            draw->fill_rect_in_view(&bar, k_bar);
        }
    }
}

void WaveView_PutWave() {
    qowDxDraw* draw = g_noise.draw;
    const qoFRect& a = g_view.area;
    draw->fill_rect_in_view(&a, k_background);
    float x1 = 0, x2 = 0;
    if (selection_columns(&x1, &x2)) {
        const qoFRect sel{x1, a.top, x2, a.bottom};
        draw->fill_rect_in_view(&sel, k_selection);
    }
    const rznaPulse_PCM* pcm = current_pcm();
    if (pcm) {
        const int64_t frames = WaveView_SoundFrames();
        const int64_t offset = g_view.scroll.get_offset();
        const int64_t width = rzna_f2i(a.right - a.left);
        // Frames, not columns: at offset 10, width 500 and fpc 5, drawing runs from frame 50 to
        // 2550 or to the sound's end, whichever comes first.
        const int64_t first = offset * g_view.fpc;
        const int64_t end = std::min(frames, (offset + width) * g_view.fpc);
        const int channels = std::min(pcm->get_channels(), 2);
        if (pcm->get_bps() == 8)
            WaveView_PutWave8(pcm->get_buffer(), pcm->get_channels() > 2 ? 0 : channels, first, end);
        else if (pcm->get_bps() == 16)
            WaveView_PutWave16(pcm->get_buffer(), pcm->get_channels() > 2 ? 0 : channels, first, end);
    }
    // Guide lines at 64 and 192 pixels, the middle of each 128-pixel band.
    const qoFRect g1{a.left, a.top + 64, a.right, a.top + 65};
    const qoFRect g2{a.left, a.top + 192, a.right, a.top + 193};
    draw->fill_rect_in_view(&g1, k_guide);
    draw->fill_rect_in_view(&g2, k_guide);
}

void WaveView_PutPosition(float cursor_x) {
    const rznaPulse_PCM* pcm = current_pcm();
    if (!pcm || pcm->get_sps() <= 0) return;
    // In double: an integer 44100 / rate is 0 at 48000 Hz.
    const double at =
        (static_cast<double>(g_view.scroll.get_offset()) + cursor_x) * (44100.0 / pcm->get_sps());
    // (offset + cursor x) rescaled to 44100 Hz, then times fpc: offset 0, x 100 on a 22050 Hz
    // sound at fpc 5 shows 1000. The value is capped at INT_MAX before the six-digit draw.
    const int64_t value = int64_t{rzna_f2i(at)} * g_view.fpc;
    digits_put_int_clip(g_view.area.left + 8, g_view.area.top + 8,
                        static_cast<int>(std::min<int64_t>(value, INT_MAX)), 6, &g_view.area);
}

void WaveView_PutPopup() {
    if (!g_view.popup) return;
    qowDxDraw* draw = g_noise.draw;
    draw->put_in_view(g_view.popup_x, g_view.popup_y, &qoCell_rzn_popup, k_surface);
    // Only rows 0 to 5 have a highlight, so row -1 draws none.
    if (g_view.row >= 0 && g_view.row <= 5) {
        const qoFRect cell = qoCell_rzn_popup_highlight(g_view.row);
        draw->put_in_view(g_view.popup_x, g_view.popup_y + 20 + 16 * static_cast<float>(g_view.row), &cell,
                          k_surface);
    }
}

// Reads the input state and the cursor's client position, then runs one frame at the client size.
void WaveView_Paint(rzpWindow* window, bool force) {
    if (!g_view.ready) return;
    input_update();
    int cx = 0, cy = 0;
    if_GetCursorClient(window, &cx, &cy);
    int w = 0, h = 0;
    rzpAppWindow_get_client_size(window, &w, &h);
    WaveView_Frame(static_cast<float>(w), static_cast<float>(h), static_cast<float>(cx),
                   static_cast<float>(cy), force);
}

void WaveView_Frame(float width, float height, float x, float y, bool force) {
    if (!g_view.ready) return;
    qowDxDraw* draw = g_noise.draw;
    layout(width, height);
    if (draw) draw->set_view(0, 0, width, height, 0, 0);
    g_view.dirty = false;
    // Mouse handling runs before drawing, so this frame already shows its result.
    bool changed = WaveView_OnMouse(x, y);
    // A zoom changes the scroll total.
    layout(width, height);
    // A frame is drawn only when a handler reports a change, a click closed the popup, the scroll
    // moved, or the call forces it.
    changed = changed || g_view.dirty || g_view.scroll.is_changed();
    if (!changed && !force) return;
    // With no ready drawer or an empty client nothing is drawn, though mouse handling has already
    // run.
    if (!draw || !draw->is_ready() || width <= 0 || height <= 0) return;
    if (!draw->begin_frame()) return;
    WaveView_PutBar();
    WaveView_PutZoom();
    WaveView_PutPanel();
    WaveView_PutWave();
    WaveView_PutPosition(x);
    g_view.scroll.put();
    WaveView_PutPopup();
    // The fps label and its two-digit count sit at the top right corner.
    draw->put_in_view(width - 44, 2, &qoCell_fps_label, k_surface);
    digits_put_int(width - 20, 2, Fps_Count(), 2);
    draw->end_frame();
    // Counts only frames actually drawn, for WaveView_FrameCount.
    ++g_view.frames_drawn;
}
