#include "song_view.h"
#include "composer/song_view.h"
#include "framework/ui/window.h"
#include "framework/platform/os/files.h"
#include <png.h>
