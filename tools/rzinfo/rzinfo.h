// rzinfo: what a project or tune file holds, as the engine reads it.
//
//   rzinfo FILE [--edit] [--events]
//
// --edit reads the file as the composer does (edit mode, fixed pool), --events lists every
// event. Exit status: 0 the file loaded, 1 it was refused (or could not be opened), 2 usage.
#pragma once

#include <string>

int rzinfo_run(int argc, const char* const* argv, std::string* out, std::string* err);
