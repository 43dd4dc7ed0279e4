// Small system services of the framework: sleep, the interface language from the user's
// locale, the first error's box, folder walks and moves.
#pragma once

#include <cstdint>

// Sleeps seconds × 1000 ms, fraction dropped; not at all for 0, less, or NaN.
void qoSleep_seconds(float seconds);

// The interface language code of the user's locale: 1 Japanese, 2 Spanish, 3 German, 0 any
// other. The locale is the first set of LC_ALL, LC_MESSAGES and LANG.
int qoLang_from_user_locale();
int qoLang_from_user_locale_fwd();

// The Windows locale id of a POSIX locale name ("ja_JP.UTF-8" → 1041, "de_AT" → 3079); 1033
// (English, United States) for "C", "POSIX", an empty or unknown name.
int qoLocale_name_to_lcid(const char* name);

// The language code of a Windows locale id: 1 for 1041, 2 for the Spanish ids, 3 for the
// German ids, 0 for every other.
int qoLang_from_lcid(int lcid);

// Shows the recorded first error in a box with the error icon and no owner, through the
// installed message presenter: "unknown error." when nothing is recorded, "ERR convert
// message." when the text does not convert. Answers the presenter's answer.
int qoError_show_box(const char16_t* caption);

// Opens a file or an address with the desktop's handler: runs xdg-open with the target as its
// one argument, no shell between. Answers above 32 when the handler started (the handler's
// own success is not waited for), 2 for a null or empty target, 8 when memory runs out and 31
// when the handler cannot be started. window is unused (the desktop places the result).
intptr_t qoShell_open(void* window, const char16_t* target);

// The program qoShell_open runs (null restores "xdg-open"); with wait it waits for it to end.
// For tests; the text is not copied and must outlive its use.
void qoShell_set_open_program(const char* program, bool wait);
