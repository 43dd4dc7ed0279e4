// The scripted presenter's driver over the dialog kit: the dialog is built and initialised as
// the real presenter would, the act plays the user, and no modal loop runs.
#pragma once

#include "framework/platform/qt/dialog_kit.h"
#include "scripted_presenter.h"

namespace rztest {

inline intptr_t run_dialog_script(void* owner, const char* name, qoDialogProc proc, intptr_t param,
                                  const ScriptedPresenter::DialogAct& act) {
    rzpWindow* d = rzp_dialog_build(name, static_cast<rzpWindow*>(owner), proc, param);
    if (!d) return -1;
    intptr_t result = -1;
    if (!rzp_dlg_is_ended(d, &result)) {
        if (act) act(d);
        if (!rzp_dlg_is_ended(d, &result)) result = -1;
    }
    rzp_dialog_destroy(d);
    return result;
}

} // namespace rztest
