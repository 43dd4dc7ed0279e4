// Opening a file with a stdio mode.
#pragma once

#include <cstdio>

// Opens a regular file with a stdio mode ("r", "w", "a", each with '+' and 'b' allowed; 't'
// is taken as binary). Anything but a regular file (a folder, a FIFO, a device) is refused,
// and the open never waits on a FIFO. Null on failure or an unknown mode.
FILE* rzp_open_mode(const char* path, const char* mode);
