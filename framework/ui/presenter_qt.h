// The presenter the programs install: real message boxes, modal dialogs of the dialog kit and
// file dialogs, each run in the toolkit's modal loop.
#pragma once

#include "framework/base/message_presenter.h"

class qoQtPresenter : public qoMessagePresenter {
  public:
    int message_box(void* owner, const char16_t* text, const char16_t* caption, unsigned style) override;
    intptr_t dialog_box(void* owner, const char* name, qoDialogProc proc, intptr_t param) override;
    bool file_dialog(void* owner, qoFileDialogRequest* request) override;
};
