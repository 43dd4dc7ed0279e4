// A path's own name as the system resolves it, for a spelling longer than the programs hold.
#pragma once

// The absolute name of the file a path names (malloc'ed to *out): links, "." and "..", repeated
// slashes and, for a relative path, the current folder resolved by the system. False when the
// file or a folder on the way is missing or cannot be entered, with the system's error number
// in *error (ENAMETOOLONG for a path longer than the system takes).
bool rzp_resolve_path(const char* path, char** out, int* error);
