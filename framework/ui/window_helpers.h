// Three services for top-level windows and dialogs: the unsaved-changes mark '*' at the end of a
// title, centring on the parent or the work area, and the saved placement of a window in
// "window-rect/<name>" of a folder. The work area is the primary screen's available geometry;
// rectangles are client areas (where the platform does not let programs place windows, as on
// Wayland, only the size and the maximised state come back).
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"
#include "framework/platform/qt/window_ops.h"

class qoFile2;

class qoTitleMark {
  public:
    void set_window(rzpWindow* window) { window_ = window; }
    // A non-empty title that does not end in '*' gets one (not when it already holds 259 units:
    // the title would no longer fit). Marked in any case.
    void set();
    // Removes one trailing '*'. Unmarked in any case.
    void clear();
    bool is_set() const { return marked_; }

  private:
    rzpWindow* window_ = nullptr;
    bool marked_ = false;
};

// Centres the window on its parent when the parent is not minimised (a hidden parent keeps its
// place), else on the work area, kept inside the work area (its right and bottom edges win for a window
// larger than it); shows it and posts WM_SIZE (0, 0) to it.
void qoWindow_center(rzpWindow* window);
// The last step of a dialog's WM_INITDIALOG, once every text it shows is set: sized to what its
// layout asks for with those texts, then centred. Centring shows the dialog, and a shown dialog
// keeps its size, so a text set after this would be clipped.
void qoDialog_fit_center(rzpWindow* dialog);

// The folder of the window-rectangle files (not owned).
void qoWindowRect_set_file2(qoFile2* folder);
// Writes left, top, right, bottom and the show state (3 maximised, 1 otherwise) as five int32:
// the normal rectangle, or the current one when the window is shown normally. The old file stays
// when anything fails.
bool qoWindowRect_save(rzpWindow* window, const char16_t* name);
// Restores a saved placement (see the header comment); a missing, short or inverted file centres
// the window when asked and leaves it alone otherwise. Always true.
bool qoWindowRect_load(rzpWindow* window, const char16_t* name, bool use_saved_size,
                       bool center_when_missing);

// The 20-byte record, for the loader, its tests and the fuzz harness: false for a short record or
// one whose right is not past its left or whose bottom is not below its top.
struct qoWindowRectRecord {
    int left, top, right, bottom, show;
};
bool qoWindowRect_parse(const unsigned char* bytes, int size, qoWindowRectRecord* out);

// Where a saved place puts a window whose client area is w x h on the work area: x is the saved
// left, kept inside the work area (its right edge wins for a window wider than it); y likewise,
// its top edge winning, so that the title bar stays reachable. frame: the place lies on the work
// area's left or top edge, and is the frame's top-left corner rather than the client area's: a
// client area placed there would leave the window manager's title bar, with its close box,
// above or left of the screen.
struct qoWindowPlace {
    int x, y;
    bool frame;
};
qoWindowPlace qoWindowRect_place(const qoWindowRectRecord& saved, const rzpRect& work, int64_t w, int64_t h);
