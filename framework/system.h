// Small system services of the framework: sleep, the interface language from the user's
// locale, the first error's box, folder walks and moves.
#pragma once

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
