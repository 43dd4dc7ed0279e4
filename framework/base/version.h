// The running program's version and build date, compiled in from the project version.
#pragma once

// The four parts of the version (major.minor.build.revision); each pointer may be null.
void qoApp_version_parts(int* major, int* minor, int* build, int* revision);

// Sets the three outputs (each optional) and answers major × 1000 + minor × 100 + build × 10
// + revision; 0 when the program carries no version.
int qoApp_version_number(int* major, int* minor, int* build);

// "0.94 d" for version 0.9.4: "%d.%d%d" of major, minor and build, or "-.--" when all three
// are 0, then " d". False, with an empty text when size allows, when it does not fit.
bool qoApp_get_version_text(char* out, int size);
bool qoApp_format_version_text(int major, int minor, int build, char* out, int size);

// The build date as "Mmm dd yyyy" (e.g. "Dec 13 2021").
const char* qoApp_build_date_text();
