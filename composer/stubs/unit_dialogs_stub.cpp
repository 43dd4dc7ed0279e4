/*
 * Runs the add-unit, unit and woice dialogs by template name through qoDialog_box, with a
 * procedure that answers 0 to every message. Each call is recorded, and each answers true only
 * when the box returns 1.
 */
#include "composer/stubs/stubs.h"
#include "framework/base/message_presenter.h"

namespace {

intptr_t no_proc(rzpWindow*, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

} // namespace

bool Dlg_AddUnit(rzpWindow* window, AddUnitRequest* request) {
    ComposerStub_Record("add unit dialog");
    // The request pointer travels to the box as its integer parameter.
    return qoDialog_box(window, "DLG_ADDUNIT", no_proc, reinterpret_cast<intptr_t>(request)) == 1;
}

bool Dlg_Unit(rzpWindow* window, int unit) {
    ComposerStub_Record("unit dialog");
    return qoDialog_box(window, "DLG_UNIT", no_proc, unit) == 1;
}

bool Dlg_Woice(rzpWindow* window, int woice) {
    ComposerStub_Record("voice dialog");
    return qoDialog_box(window, "DLG_WOICE", no_proc, woice) == 1;
}
