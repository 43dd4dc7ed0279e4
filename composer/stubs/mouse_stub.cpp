#include "composer/stubs/stubs.h"

bool if_Mouse_Init(const qoPalette*) {
    return true;
}

bool if_Mouse_Action(float, float) {
    return false;
}

void if_Mouse_DrawDrag() {}
