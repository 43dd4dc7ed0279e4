#include "composer/app.h"
#include "composer/stubs/stubs.h"
#include "framework/base/message_presenter.h"

namespace {

intptr_t no_proc(rzpWindow*, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

// The dialog by its template name through the presenter (a test's presenter may confirm it);
// without a template the user is told it is still to come.
intptr_t run(rzpWindow* window, const char* name, intptr_t param) {
    const intptr_t r = qoDialog_box(window, name, no_proc, param);
    if (r < 0) ComposerStub_NotYet(window);
    return r;
}

} // namespace

bool Dialog_Delay(int index) {
    ComposerStub_Record("delay dialog");
    run(g_composer.window, "DLG_DELAY", index);
    return true;
}

bool Dialog_Overdrive(int index) {
    ComposerStub_Record("overdrive dialog");
    run(g_composer.window, "DLG_OVERDRIVE", index);
    return true;
}

bool Dialog_Comment(rzpWindow* window) {
    ComposerStub_Record("comment dialog");
    return run(window, "DLG_COMMENT", 0) == 1;
}
