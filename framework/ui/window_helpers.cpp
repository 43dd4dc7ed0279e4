/*
 * Keeps a trailing '*' in a window's title in step with a flag, centres windows and dialogs within
 * the work area, and saves and restores a window's placement as a 20-byte little-endian record in
 * the "window-rect" folder of a qoFile2. The folder is a file-scope pointer set by
 * qoWindowRect_set_file2: without it every save fails and every load acts as if the file were
 * missing. Loading checks the record with qoWindowRect_parse, fits the size to the work area, lets
 * the window apply its own size limits, picks the spot with qoWindowRect_place, and only then
 * shows the window, maximised when the record says so.
 */
#include "framework/ui/window_helpers.h"

#include <cstring>

#include "engine/bytes_le.h"
#include "framework/base/debug_log.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/path.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/window_ops.h"
#include "framework/platform/qt/window_sink.h"
#include "framework/ui/win_messages.h"

namespace {

// Not owned; null until qoWindowRect_set_file2 is called.
qoFile2* g_rect_folder = nullptr;
const char16_t* const kRectFolder = u"window-rect";
// The show-state numbers stored as the record's fifth int; on load, any value other than
// kShowMaximized shows the window normally.
constexpr int kShowNormal = 1;
constexpr int kShowMaximized = 3;

} // namespace

void qoTitleMark::set() {
    marked_ = true;
    if (!window_) return;
    char16_t title[qoPath_buffer];
    const int n = rzp_window_get_text(window_, title, qoPath_buffer);
    // An empty title, or one that already ends in '*', is left as it is; a title of qoPath_max
    // units or more is not marked either, while marked_ is still set.
    if (n <= 0 || title[n - 1] == u'*' || n >= qoPath_max) return;
    title[n] = u'*';
    title[n + 1] = 0;
    rzp_window_set_text(window_, title);
}

void qoTitleMark::clear() {
    marked_ = false;
    if (!window_) return;
    char16_t title[qoPath_buffer];
    const int n = rzp_window_get_text(window_, title, qoPath_buffer);
    // Only one star is removed: a title ending in "**" keeps one.
    if (n <= 0 || title[n - 1] != u'*') return;
    title[n - 1] = 0;
    rzp_window_set_text(window_, title);
}

void qoDialog_fit_center(rzpWindow* dialog) {
    rzp_window_fit(dialog);
    qoWindow_center(dialog);
}

void qoWindow_center(rzpWindow* window) {
    if (!window) return;
    rzpRect work{}, own{}, ref{};
    // Without a work area or the window's own rectangle, the window is neither moved nor shown.
    if (!rzp_screen_work_area(&work) || !rzp_window_get_rect(window, &own)) return;
    ref = work;
    rzpWindow* parent = rzp_window_get_parent(window);
    // A hidden parent keeps its place (the main window hides during a build): what it owns opens
    // there, on the window it belongs to, not in the middle of the screen.
    if (parent && rzp_window_get_show_state(parent) != rzpSHOW_MINIMIZED) rzp_window_get_rect(parent, &ref);
    const int w = own.right - own.left;
    const int h = own.bottom - own.top;
    // Example: a 400-wide window on a reference rectangle from 100 to 1100 gets x = 100 + (1000 -
    // 400) / 2 = 400.
    int x = ref.left + ((ref.right - ref.left) - w) / 2;
    int y = ref.top + ((ref.bottom - ref.top) - h) / 2;
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
    if (x + w > work.right) x = work.right - w;
    if (y + h > work.bottom) y = work.bottom - h;
    // Where windows cannot be placed, the move is skipped, but the window is still shown and sent
    // its WM_SIZE.
    if (rzp_windows_can_move()) rzp_window_move(window, x, y);
    if (rzp_window_get_show_state(window) == rzpSHOW_HIDDEN)
        rzp_window_set_show_state(window, rzpSHOW_NORMAL);
    // Posted rather than sent, so the window handles it only after centring has returned.
    rzp_window_post(window, WM_SIZE, 0, 0);
}

void qoWindowRect_set_file2(qoFile2* folder) {
    g_rect_folder = folder;
}

bool qoWindowRect_save(rzpWindow* window, const char16_t* name) {
    if (!window || !name || !name[0] || !g_rect_folder) return false;
    const int state = rzp_window_get_show_state(window);
    rzpRect r{};
    // A window that is maximised or minimised reports its normal rectangle, so the file keeps the
    // size the window had before it was maximised.
    const bool got =
        state == rzpSHOW_NORMAL ? rzp_window_get_rect(window, &r) : rzp_window_get_normal_rect(window, &r);
    if (!got) return false;
    unsigned char bytes[20];
    // Each corner is written as its 32-bit two's-complement pattern, so negative coordinates
    // survive, and le32s reads them back signed.
    put_le32(bytes, static_cast<uint32_t>(r.left));
    put_le32(bytes + 4, static_cast<uint32_t>(r.top));
    put_le32(bytes + 8, static_cast<uint32_t>(r.right));
    put_le32(bytes + 12, static_cast<uint32_t>(r.bottom));
    put_le32(bytes + 16, static_cast<uint32_t>(state == rzpSHOW_MAXIMIZED ? kShowMaximized : kShowNormal));
    qoDesc* desc = nullptr;
    if (!g_rect_folder->open_w(&desc, kRectFolder, name, nullptr)) return false;
    // After a failed write the descriptor is abandoned rather than closed.
    if (!desc->write(bytes, 1, 20)) {
        desc->abandon();
        delete desc;
        return false;
    }
    return desc->close_and_delete();
}

bool qoWindowRect_parse(const unsigned char* bytes, int size, qoWindowRectRecord* out) {
    if (!bytes || size < 20 || !out) return false;
    qoWindowRectRecord r{le32s(bytes), le32s(bytes + 4), le32s(bytes + 8), le32s(bytes + 12),
                         le32s(bytes + 16)};
    // Zero-width or zero-height records are rejected as well: left 10 with right 10 fails.
    if (r.right <= r.left || r.bottom <= r.top) return false;
    *out = r;
    return true;
}

qoWindowPlace qoWindowRect_place(const qoWindowRectRecord& saved, const rzpRect& work, int64_t w, int64_t h) {
    int64_t x = saved.left, y = saved.top;
    if (x < work.left) x = work.left;
    // The left clamp comes first and the right one after, so the right edge wins: on a work area
    // from 0 to 1920, w 2000 and a saved x of 50 give x = 1920 - 2000 = -80.
    if (x > work.right - w) x = work.right - w;
    // The top edge last: a window taller than the work area keeps its title bar on it.
    if (y > work.bottom - h) y = work.bottom - h;
    if (y < work.top) y = work.top;
    // frame is set whenever x or y ended on or beyond the work area's left or top edge, for
    // example any saved left at or before work.left.
    return {static_cast<int>(x), static_cast<int>(y), x <= work.left || y <= work.top};
}

bool qoWindowRect_load(rzpWindow* window, const char16_t* name, bool use_saved_size,
                       bool center_when_missing) {
    if (!window) return true;
    qoWindowRectRecord rec{};
    bool have = false;
    qoDesc* desc = nullptr;
    if (g_rect_folder && name && g_rect_folder->open_r(&desc, kRectFolder, name, nullptr)) {
        unsigned char bytes[20];
        // A short read, or a record that fails the parse, counts as no file; the descriptor is
        // closed either way.
        have = desc->read(bytes, 1, 20) && qoWindowRect_parse(bytes, 20, &rec);
        desc->close_and_delete();
    }
    if (!have) {
        if (center_when_missing) qoWindow_center(window);
        return true;
    }
    rzpRect work{}, own{};
    rzp_screen_work_area(&work);
    rzp_window_get_rect(window, &own);
    // 64-bit: a file's corners may lie anywhere in the int range.
    int64_t w = use_saved_size ? int64_t{rec.right} - rec.left : own.right - own.left;
    int64_t h = use_saved_size ? int64_t{rec.bottom} - rec.top : own.bottom - own.top;
    // Sizes larger than the work area shrink to fit it: a saved 3000-wide window on a work area
    // 1920 wide is made 1920 wide.
    if (w > work.right - work.left) w = work.right - work.left;
    if (h > work.bottom - work.top) h = work.bottom - work.top;
    if (use_saved_size) {
        // The window keeps its minimum size whatever the file says: a saved 1 x 1 at the right
        // edge left the voice editor's 656-pixel window hanging off the screen. The place is
        // clamped with the size the window takes.
        const rzpRect sized{own.left, own.top, own.left + static_cast<int>(w), own.top + static_cast<int>(h)};
        rzp_window_set_rect(window, &sized);
        rzp_window_apply_limits(window);
        if (rzp_window_get_rect(window, &own)) {
            w = int64_t{own.right} - own.left;
            h = int64_t{own.bottom} - own.top;
        }
    }
    const qoWindowPlace place = qoWindowRect_place(rec, work, w, h);
    const int64_t x = place.x, y = place.y;
    const bool can_move = rzp_windows_can_move();
    if (use_saved_size) {
        rzpRect target{static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w),
                       static_cast<int>(y + h)};
        // Where windows cannot be placed, the target keeps the current top-left corner and only
        // its size changes.
        if (!can_move) {
            target.left = own.left;
            target.top = own.top;
            target.right = own.left + static_cast<int>(w);
            target.bottom = own.top + static_cast<int>(h);
        }
        rzp_window_set_rect(window, &target);
        // The rectangle is set first for the size, then the frame is moved, so only the corner
        // shifts.
        if (can_move && place.frame) rzp_window_move_frame(window, place.x, place.y);
    } else if (can_move) {
        if (place.frame)
            rzp_window_move_frame(window, place.x, place.y);
        else
            rzp_window_move(window, static_cast<int>(x), static_cast<int>(y));
    }
    qoDebugLog_printf("show window: start");
    // The window is shown only after its size and place are set.
    rzp_window_set_show_state(window, rec.show == kShowMaximized ? rzpSHOW_MAXIMIZED : rzpSHOW_NORMAL);
    qoDebugLog_printf("show window: end");
    return true;
}
