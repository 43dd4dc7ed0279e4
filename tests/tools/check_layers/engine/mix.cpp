#include "core.h"
// #include "framework/base/desc.h"
/* #include <QWidget>
   #include <unistd.h> */
#if 0
#include <unistd.h>
#if defined(X)
#include <RtAudio.h>
#endif
#include <fcntl.h>
#endif
static const char* pattern = "/* not a comment";
#include "mix.h"
static const char* end = "*/";
// Source text a test might hold: not an include of this file.
static const char* source = R"(
#include <unistd.h>
)";
