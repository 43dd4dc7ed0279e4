// The first-error buffer: keeps the text of the first failure that low-level framework code
// records, and the local time it happened. It exists only between qoError_init and
// qoError_release; while it does not, every record is dropped. Any thread may record.
#pragma once

enum : int {
    qoERROR_TEXT_SIZE = 1024, // the text, terminator included
    qoERROR_TIME_SIZE = 24,   // "yyyy/mm/dd,hh:mm:ss", terminator included
};

// Creates the buffer (zeroed) and clears the set flag. False when it cannot be allocated.
bool qoError_init();
void qoError_release();

// Clears the set flag; the text becomes "no error" when the buffer exists.
void qoError_reset();

// Records a text (printf rules, at most 1023 bytes kept) and stamps the time. False, and
// nothing changes, without a buffer or when a text is already recorded.
bool qoError_set(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool qoError_set_fatal();
// Records "rmv:" and the path in the system code page (a folder that could not be removed).
// The set flag follows only when the path converts; the text and time are written anyway.
bool qoError_set_remove_failed(const char16_t* path);

bool qoError_is_set();

// Copy the text and the time text into the caller's buffer (cut to fit, always terminated);
// copies rather than pointers because another thread may record or reset meanwhile. The
// text is empty without a buffer; the time reads "--/--/--" until something is recorded
// and again after release.
void qoError_get_text(char* out, int size);
void qoError_get_time(char* out, int size);

// Stamps the time text from the local clock.
void qoError_stamp_time();
