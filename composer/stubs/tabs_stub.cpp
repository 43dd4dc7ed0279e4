#include "composer/stubs/stubs.h"

namespace {
int g_mode = 2;
} // namespace

int if_Tab_GetMode() {
    return g_mode;
}

void if_Tab_SetMode(int mode) {
    g_mode = mode;
}
