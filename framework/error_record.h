// Where the framework's low-level failures (allocation, conversion, path texts) are reported.
// The process-wide first-error buffer installs its recorder here when it is created and
// removes it when it is released; while none is installed every record is dropped. Any thread
// may record; the recorder itself serialises what it keeps.
#pragma once

typedef void (*qoErrorRecorder)(const char* text);

// Installs the recorder (null removes it).
void qoError_set_recorder(qoErrorRecorder recorder);

// Hands the text to the installed recorder, if any. Null texts are ignored.
void qoError_record(const char* text);
