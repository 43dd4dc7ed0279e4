// The history of builds and its window.
#include "noise_designer/history_window.h"

#include <cstdio>
#include <new>
#include <vector>

#include "engine/pulse_noise.h"
#include "framework/base/clock.h"
#include "framework/base/date.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/kit_lists.h"
#include "framework/platform/qt/window_sink.h"
#include "framework/ui/menu_template.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"
#include "noise_designer/app.h"
#include "noise_designer/design.h"
#include "noise_designer/design_window.h"
#include "noise_designer/sound.h"

extern const qoMenuTable rzmenus_noise_designer;
extern const rzpDialogTable rzdialogs_noise_designer;

namespace {

// The entry has no destructor, so copying it into the vector copies the pointer. Its design is
// deleted only by History_Clear or when an insert fails.
struct HistoryEntry {
    char16_t time[65] = {};
    char16_t name[qoPath_buffer] = {};
    rznaPulse_Noise* design = nullptr;
};

// The window is null while no history window exists. The initialised flag gates every save of the
// window's placement.
struct HistoryState {
    rzpWindow* window = nullptr;
    // Index 0 is the newest, row for row with the list.
    std::vector<HistoryEntry> entries;
    bool initialised = false;
};
HistoryState h;

// The file name of the design's own file without its extension, or "no name" for a design that
// has none (whatever file the save dialog remembers).
void entry_name(char16_t* out) {
    // Takes the name from the design window's file, not from the save dialog.
    const char16_t* file = NoiseDesign_GetFile();
    const char16_t* name = file && *file ? qoPath_find_file_name(file) : nullptr;
    if (!name || !*name) {
        qoWide_copy(out, u"no name");
        return;
    }
    // For a file named "wind.rznoise", the extension pointer is at "rznoise", one past the dot.
    // Writing 0 there cuts the name to "wind".
    qoWide_copy(out, name);
    // The text after the last dot: the dot goes with it.
    if (const char16_t* e = qoPath_find_extension(out)) out[e - out - 1] = 0;
}

// Rows are always inserted at the top, so row 0 is the newest, as in entries. The first column
// holds the number of entries there were before this one: the first build is 0.
void add_row(const HistoryEntry& e, int number) {
    if (!h.window) return;
    char number_text[16];
    std::snprintf(number_text, sizeof number_text, "%d", number);
    char16_t wide[16];
    qoWide_from_ascii(wide, 16, number_text);
    const int row = rzp_rows_insert(h.window, IDC_HISTORY_LIST, 0, wide);
    if (row < 0) return;
    rzp_rows_set_text(h.window, IDC_HISTORY_LIST, row, 1, e.name);
    rzp_rows_set_text(h.window, IDC_HISTORY_LIST, row, 2, e.time);
}

// Rows and entries share the same order, so the selected row is the index. No selection, or a row
// past the end, gives null.
const rznaPulse_Noise* selected_design(rzpWindow* dialog) {
    const int row = rzp_rows_selected(dialog, IDC_HISTORY_LIST);
    if (row < 0 || row >= static_cast<int>(h.entries.size())) return nullptr;
    return h.entries[static_cast<size_t>(row)].design;
}

// Forwards every window message to dlg_History and ignores the context pointer.
intptr_t history_sink(void*, rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return dlg_History(window, message, wparam, lparam);
}

} // namespace

bool History_AddColumn(rzpWindow* dialog, bool right_aligned, int width, const char16_t* text) {
    return rzp_rows_add_column(dialog, IDC_HISTORY_LIST, text, width, right_aligned);
}

void History_Init(rzpWindow* dialog) {
    h.window = dialog;
    rzp_window_set_sink(dialog, history_sink, nullptr);
    rzp_dlg_set_window_messages(dialog, true);
    // The word the composer's menu gives "History" in Japanese.
    if (local_is_japanese()) rzp_window_set_text(dialog, u"履歴");
    History_AddColumn(dialog, true, 30, u"idx");
    History_AddColumn(dialog, false, 100, u"Name");
    History_AddColumn(dialog, false, 70, u"Date Time");
    qoMenu_load(dialog, &rzmenus_noise_designer, "MENU_HISTORY");
    // Builds made before the window was shown are listed too.
    const int n = static_cast<int>(h.entries.size());
    // Walks from the oldest entry to the newest and inserts each at the top, so the newest ends up
    // first. With 3 entries, the oldest (i = 2) is numbered 0 and the newest (i = 0) is numbered
    // 2, the same numbers History_Add gave them.
    for (int i = n - 1; i >= 0; --i)
        add_row(h.entries[static_cast<size_t>(i)], n - 1 - i);
    // The flag is set only at the end, so the moves and sizes made while the placement is loaded
    // do not save it back.
    qoWindowRect_load(dialog, u"list_history.rect", true, true);
    History_FitList(dialog);
    h.initialised = true;
}

bool History_Add(const rznaPulse_Noise* design) {
    if (!design) return false;
    // Only the newest entry is compared, so a design equal to an older entry is added again.
    if (!h.entries.empty() && design->compare(h.entries.front().design) == 0) return false;
    HistoryEntry e;
    entry_name(e.name);
    // The history keeps its own copy, so later edits to the window's design leave the entry
    // unchanged.
    e.design = new (std::nothrow) rznaPulse_Noise(io_read, io_write, io_seek, io_pos);
    if (!e.design || !e.design->copy_from(design)) {
        delete e.design;
        return false;
    }
    qoDate now;
    // The time shows "--:--:--" when the clock cannot be read.
    char time_text[32] = "--:--:--";
    if (now.set_now())
        std::snprintf(time_text, sizeof time_text, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    qoWide_from_ascii(e.time, 65, time_text);
    const int number = static_cast<int>(h.entries.size());
    // The insert can throw when memory runs out. The copy is then freed and nothing is added.
    try {
        h.entries.insert(h.entries.begin(), e);
    } catch (...) {
        delete e.design;
        return false;
    }
    add_row(e, number);
    return true;
}

// Deletes every copy. With a null dialog only the entries are cleared, not the list.
void History_Clear(rzpWindow* dialog) {
    for (HistoryEntry& e : h.entries)
        delete e.design;
    h.entries.clear();
    if (dialog) rzp_rows_clear(dialog, IDC_HISTORY_LIST);
}

void History_Restore(rzpWindow* dialog) {
    if (const rznaPulse_Noise* design = selected_design(dialog)) NoiseDesign_Restore(design);
}

void History_Play(rzpWindow* dialog) {
    const rznaPulse_Noise* design = selected_design(dialog);
    if (!design) return;
    // The builder clamps what it builds: a copy keeps the history's entry as it was.
    rznaPulse_Noise copy(io_read, io_write, io_seek, io_pos);
    if (!copy.copy_from(design)) return;
    BuildQuality quality{};
    // Plays at the same build quality the design window uses.
    BuildQuality_Get(&quality);
    Sound_BuildAndPlay(&copy, &quality);
}

void History_FitList(rzpWindow* dialog) {
    // The template's layout keeps the list on the whole client area; the placement is kept.
    if (dialog && h.initialised) qoWindowRect_save(dialog, u"list_history.rect");
}

intptr_t dlg_History(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    switch (message) {
    case WM_INITDIALOG:
        History_Init(dialog);
        return 1;
    case WM_SIZE:
        // Other size kinds are ignored. Each case returns 0 so the default handling continues.
        if (wparam == SIZE_RESTORED || wparam == SIZE_MINIMIZED || wparam == SIZE_MAXIMIZED)
            History_FitList(dialog);
        return 0;
    case WM_MOVE:
        if (h.initialised) qoWindowRect_save(dialog, u"list_history.rect");
        return 0;
    case WM_COMMAND: {
        const int id = static_cast<int>(wparam & 0xFFFF);
        // The high word of wparam carries the list's notification code.
        const uint32_t code = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
        if (id == IDM_HISTORY_CLEAR) {
            History_Clear(dialog);
        } else if (id == IDC_HISTORY_LIST) {
            // One build per change of the selected row and per click on the selected row.
            if (code == rzpROWS_SELCHANGE || code == rzpROWS_CLICK)
                History_Play(dialog);
            else if (code == rzpROWS_DBLCLK)
                History_Restore(dialog);
        }
        return 1;
    }
    case WM_CLOSE:
        // Closing the window also throws away the history, so it does not outlive the window.
        History_Clear(dialog);
        rzp_dlg_end(dialog, 0);
        h.window = nullptr;
        return 0;
    case WM_DESTROY:
        // The window is forgotten only if it is still the recorded one.
        if (h.window == dialog) h.window = nullptr;
        h.initialised = false;
        return 0;
    default:
        return 0;
    }
}

rzpWindow* History_GetWindow() {
    return h.window;
}

int History_Count() {
    return static_cast<int>(h.entries.size());
}

const rznaPulse_Noise* History_GetDesign(int index) {
    if (index < 0 || index >= static_cast<int>(h.entries.size())) return nullptr;
    return h.entries[static_cast<size_t>(index)].design;
}

// ---- made and taken down by the program --------------------------------------------------

namespace {
// The handle returned by creation; h.window is set separately, in WM_INITDIALOG.
rzpWindow* g_history_dialog = nullptr;
}

bool History_Create(rzpWindow* parent) {
    // The dialog table is added only when the template is not yet registered, so making the window
    // again does not add it twice.
    if (!rzp_dialog_has_template("DLG_HISTORY") && !rzp_dialog_add_table(&rzdialogs_noise_designer))
        return false;
    g_history_dialog = rzp_dialog_create("DLG_HISTORY", parent, dlg_History, 0);
    return g_history_dialog != nullptr;
}

void History_Destroy() {
    // Clears with a null dialog, since only the data needs freeing, and drops both handles before
    // the window is destroyed.
    History_Clear(nullptr);
    rzpWindow* d = g_history_dialog;
    g_history_dialog = nullptr;
    h.window = nullptr;
    if (d) rzp_dialog_destroy(d);
}
