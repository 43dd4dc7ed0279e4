// The scripted presenter's driver over the dialog kit: the dialog is built and initialised as
// the real presenter would, the act plays the user, and no modal loop runs.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

#include "framework/platform/qt/dialog_kit.h"
#include "framework/ui/win_messages.h"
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

// The dialog built and run in its real modal loop, for tests of what happens while a dialog is
// open: every 20 ms step runs until it answers the id of a button, which is then pressed, or
// -1 when it could not be built.
inline intptr_t run_modal_polling(void* owner, const char* name, qoDialogProc proc, intptr_t param,
                                  const std::function<int(rzpWindow*)>& step) {
    rzpWindow* dialog = rzp_dialog_build(name, static_cast<rzpWindow*>(owner), proc, param);
    if (!dialog) return -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const int button = step(dialog);
        if (!button) return;
        poll.stop();
        rzp_dlg_notify(dialog, button, BN_CLICKED);
    });
    poll.start(20);
    return rzp_dialog_run_modal(dialog);
}

} // namespace rztest
