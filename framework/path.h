// Path helpers. Paths are UTF-16, use '/' as the separator, are absolute when they start with
// '/', and hold at most 259 units: a longer path is refused, never cut (a cut path would name
// another file).
#pragma once

#include <cstdio>

constexpr int qoPath_max = 259;       // units, without the terminator
constexpr int qoPath_buffer = 260;    // units, with it

// The operating system's form of a path (UTF-8), malloc'ed. Refuses null, empty and over-long
// paths.
bool qoPath_to_os(const char16_t* path, char** out);
