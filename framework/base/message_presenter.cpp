/*
 * Keeps one installed presenter in an atomic pointer. Each free function reads it once and
 * forwards to its virtual method. It answers the no-presenter value when none is set or an
 * argument is missing. The base dialog_box and file_dialog answer -1 and false, so a presenter
 * need only override message_box.
 */
#include "framework/base/message_presenter.h"

#include <atomic>

namespace {
std::atomic<qoMessagePresenter*> g_presenter{nullptr};
}

void qoMessage_set_presenter(qoMessagePresenter* presenter) {
    g_presenter.store(presenter, std::memory_order_release);
}

qoMessagePresenter* qoMessage_get_presenter() {
    return g_presenter.load(std::memory_order_acquire);
}

int qoMessage_box(void* owner, const char16_t* text, const char16_t* caption, unsigned style) {
    qoMessagePresenter* p = qoMessage_get_presenter();
    return p ? p->message_box(owner, text, caption, style) : qoID_NONE;
}

intptr_t qoMessagePresenter::dialog_box(void*, const char*, qoDialogProc, intptr_t) {
    return -1;
}

bool qoMessagePresenter::file_dialog(void*, qoFileDialogRequest*) {
    return false;
}

intptr_t qoDialog_box(void* owner, const char* name, qoDialogProc proc, intptr_t param) {
    qoMessagePresenter* p = qoMessage_get_presenter();
    return p && name && proc ? p->dialog_box(owner, name, proc, param) : -1;
}

bool qoFileDialog_show(void* owner, qoFileDialogRequest* request) {
    qoMessagePresenter* p = qoMessage_get_presenter();
    return p && request && request->path ? p->file_dialog(owner, request) : false;
}
