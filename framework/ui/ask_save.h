// The question a program asks before changed work would be dropped (a close, a load, a new
// document, a hand-over). It names the file, so that the answer that keeps the work is plain:
// "Save changes to bell.rzvoice?", or the program's own question for work that has no file yet.
// Yes saves, No drops the changes, Cancel keeps everything as it is. Main thread only.
#pragma once

#include "framework/platform/qt/window_handle.h"

// The English question for a file, "%s" standing for its name; the programs' message tables
// hold its Japanese text under this key, as they hold their own questions for work without a
// file.
inline constexpr char16_t qoAskSave_k_question[] = u"Save changes to %s?";

// Writes the work for a Yes; true only when it was written (a cancelled or failed save is no
// save).
typedef bool (*qoAskSaveFn)(rzpWindow* owner, void* user);

// Whether the caller may go on: true when nothing changed, when the work was saved and when the
// user chose to drop the changes; false for Cancel and for a save that did not write. path: the
// work's file, or null or empty for work without one (unnamed: the question then).
bool qoAskSave(rzpWindow* owner, bool changed, const char16_t* path, const char16_t* unnamed,
               const char16_t* caption, qoAskSaveFn save, void* user);

// The question's text in the interface's language; false (and an empty text) when it does not
// fit size units.
bool qoAskSave_text(char16_t* out, int size, const char16_t* path, const char16_t* unnamed);
