// rzinfo: what a project or tune file holds, as the engine reads it.
//
//   rzinfo FILE [--edit] [--events]
//
// --edit reads the file as the composer does (edit mode, fixed pool), --events lists every
// event. A song that reads is then prepared as rzrender prepares it. Exit status: 0 the file
// loaded and prepared, 1 it was refused, could not be opened or cannot be prepared (no program
// plays it), 2 usage.
#pragma once

#include <string>

int rzinfo_run(int argc, const char* const* argv, std::string* out, std::string* err);
