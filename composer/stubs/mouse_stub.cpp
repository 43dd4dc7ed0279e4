#include "composer/stubs/stubs.h"
#include "framework/media/image.h"

// The dispatcher's colours reach entry 127 of the palette; a shorter one fails here as it
// will there.
bool if_Mouse_Init(const qoPalette* palette) {
    return palette && palette->get_color(127, nullptr);
}

bool if_Mouse_Action(float, float) {
    return false;
}

void if_Mouse_DrawDrag() {
    ComposerStub_Trace("if_Mouse_DrawDrag");
}
