/*
 * Replaces key-marked texts in menus, window titles, Static and Button controls and combo-box
 * items with translations from a qoLocalizeWindow, and notes keys that have no translation.
 * localize_menu and localize_dialog load the words from the description before walking;
 * localize_menu_items walks without loading. The menu walk recurses into popups up to
 * kMenuDepthMax levels deep and stops at the first failure. A dialog goes on through all its
 * controls and reports whether every one succeeded.
 */
#include "framework/ui/localize_walk.h"

#include <cstring>
#include <string>
#include <vector>

#include "framework/base/first_error.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/platform/qt/dialog_kit.h"

namespace {

// Titles and control texts are read into 100 units plus a terminator.
constexpr int kControlTextUnits = 100;
// Deeper than any menu a template makes; the walk stops there rather than recursing without end.
constexpr int kMenuDepthMax = 16;

// The translation of a key-marked text into the holder; a missing one is remembered.
bool translate_key(qoLocalizeWindow* words, const char16_t* text, qoTextHolder* holder) {
    // Texts that are not keys are left as they are and are not reported as missing.
    if (qoLocalizeWindow::is_not_key(text)) return false;
    if (words->find_text(holder, text) && holder->get_wide()) return true;
    words->note_missing_key(text);
    return false;
}

bool menu_items(qoLocalizeWindow* words, rzpMenu* menu, int depth) {
    if (!words || !menu || depth > kMenuDepthMax) return false;
    const int n = rzp_menu_count(menu);
    if (n < 0) return false;
    for (int pos = 0; pos < n; ++pos) {
        if (rzp_menu_is_separator(menu, pos)) continue;
        char16_t text[qoPath_buffer];
        if (rzp_menu_get_text(menu, pos, text, qoPath_buffer) < 0) return false;
        qoTextHolder holder;
        // Unlike translate_key, a menu item is looked up first and is checked for key form only
        // after the lookup fails.
        if (words->find_text(&holder, text) && holder.get_wide())
            rzp_menu_set_text(menu, pos, holder.get_wide());
        else if (!qoLocalizeWindow::is_not_key(text))
            words->note_missing_key(text);
        // A failure in a submenu fails the whole walk, and the items after it stay untranslated.
        if (rzp_menu_is_popup(menu, pos) && !menu_items(words, rzp_menu_get_sub(menu, pos), depth + 1))
            return false;
    }
    return true;
}

} // namespace

bool localize_menu(qoLocalizeWindow* words, rzpMenu* menu, qoDesc* desc, bool utf8) {
    if (!words || !menu) return false;
    if (!words->load_words(desc, utf8)) return false;
    return menu_items(words, menu, 0);
}

bool localize_menu_items(qoLocalizeWindow* words, rzpMenu* menu) {
    return menu_items(words, menu, 0);
}

bool localize_dialog(qoLocalizeWindow* words, rzpWindow* window, qoDesc* desc, bool utf8) {
    if (!words || !window) return false;
    if (!words->load_words(desc, utf8)) return false;
    localize_window_title(words, window);
    // The control count is asked for once with no buffer, then the call is made again to fill a
    // vector of that size.
    const int n = rzp_dlg_controls(window, nullptr, 0);
    std::vector<rzpWindow*> controls;
    try {
        controls.resize(static_cast<size_t>(n));
    } catch (...) {
        return false;
    }
    rzp_dlg_controls(window, controls.data(), n);
    bool all = true;
    for (rzpWindow* c : controls) {
        // One failing control does not stop the rest; the result is false if any control failed.
        if (!localize_control(words, c)) all = false;
    }
    return all;
}

bool localize_window_title(qoLocalizeWindow* words, rzpWindow* window) {
    if (!words || !window) return false;
    char16_t text[kControlTextUnits + 1];
    if (rzp_window_get_text(window, text, kControlTextUnits + 1) < 0) return false;
    qoTextHolder holder;
    // The result is that of setting the text; a text left untranslated still returns true.
    if (translate_key(words, text, &holder)) return rzp_window_set_text(window, holder.get_wide());
    return true;
}

bool localize_control(qoLocalizeWindow* words, rzpWindow* control) {
    if (!words || !control) return false;
    const char* cls = rzp_window_class_name(control);
    // Combo boxes are rebuilt item by item; only Static and Button texts are translated, and every
    // other class passes as success.
    if (std::strcmp(cls, "ComboBox") == 0) return localize_combo(words, control);
    if (std::strcmp(cls, "Static") != 0 && std::strcmp(cls, "Button") != 0) return true;
    char16_t text[kControlTextUnits + 1];
    if (rzp_window_get_text(control, text, kControlTextUnits + 1) < 0) return false;
    qoTextHolder holder;
    if (translate_key(words, text, &holder)) return rzp_window_set_text(control, holder.get_wide());
    return true;
}

bool localize_combo(qoLocalizeWindow* words, rzpWindow* combo) {
    if (!words || !combo) return false;
    const int n = rzp_combo_count(combo);
    // An empty combo sets the error text and fails; a negative count fails without it.
    if (n <= 0) {
        if (n == 0) qoError_set("** qoMEM-z **");
        return false;
    }
    // The selection index is saved before the reset and restored by index afterwards, since the
    // reset clears it.
    const int selection = rzp_combo_selection(combo);
    // All item texts are copied out first, because the combo is emptied before the translated
    // items are added back.
    std::vector<std::u16string> items;
    try {
        for (int i = 0; i < n; ++i) {
            char16_t text[qoPath_buffer];
            if (rzp_combo_get_text(combo, i, text, qoPath_buffer) < 0) return false;
            items.emplace_back(text);
        }
    } catch (...) {
        return false;
    }
    rzp_combo_reset(combo);
    bool ok = true;
    for (const std::u16string& item : items) {
        qoTextHolder holder;
        const char16_t* shown =
            translate_key(words, item.c_str(), &holder) ? holder.get_wide() : item.c_str();
        // A failed add makes the result false, but the remaining items are still added.
        if (rzp_combo_add(combo, shown) < 0) ok = false;
    }
    rzp_combo_select(combo, selection);
    return ok;
}
