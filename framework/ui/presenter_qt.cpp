/*
 * Forwards the three presenter calls to the toolkit's message box, dialog kit and file dialog,
 * passing the opaque owner on as a window.
 */
#include "framework/ui/presenter_qt.h"

#include "framework/platform/qt/boxes.h"
#include "framework/platform/qt/dialog_kit.h"

int qoQtPresenter::message_box(void* owner, const char16_t* text, const char16_t* caption, unsigned style) {
    return rzp_message_box(static_cast<rzpWindow*>(owner), text, caption, style);
}

intptr_t qoQtPresenter::dialog_box(void* owner, const char* name, qoDialogProc proc, intptr_t param) {
    rzpWindow* d = rzp_dialog_build(name, static_cast<rzpWindow*>(owner), proc, param);
    // A dialog that cannot be built returns -1 without entering a modal loop.
    return d ? rzp_dialog_run_modal(d) : -1;
}

bool qoQtPresenter::file_dialog(void* owner, qoFileDialogRequest* request) {
    // A request without a path buffer is refused before the toolkit sees it, since the chosen file
    // is written there.
    if (!request || !request->path) return false;
    const rzpFileDialogArgs args{request->save, request->folder, request->title, request->default_extension,
                                 request->filter};
    return rzp_file_dialog(static_cast<rzpWindow*>(owner), &args, request->path);
}
