// The presenter the programs install: real message boxes, modal dialogs of the dialog kit and
// file dialogs, each run in the toolkit's modal loop.
#pragma once

#include "framework/base/message_presenter.h"
#include "framework/platform/qt/dialog_kit.h"

class qoQtPresenter : public qoMessagePresenter {
  public:
    int message_box(void* owner, const char16_t* text, const char16_t* caption, unsigned style) override;
    intptr_t dialog_box(void* owner, const char* name, qoDialogProc proc, intptr_t param) override;
    bool file_dialog(void* owner, qoFileDialogRequest* request) override;
};

// For the span of a program's run: the real presenter, unless one is installed already (a test's
// scripted one), and the program's dialog templates.
class qoPresenterScope {
  public:
    qoPresenterScope() {
        if (!qoMessage_get_presenter()) {
            qoMessage_set_presenter(&presenter_);
            installed_ = true;
        }
    }
    ~qoPresenterScope() {
        if (installed_) qoMessage_set_presenter(nullptr);
    }
    qoPresenterScope(const qoPresenterScope&) = delete;
    qoPresenterScope& operator=(const qoPresenterScope&) = delete;

  private:
    qoQtPresenter presenter_;
    bool installed_ = false;
};

class qoDialogTableScope {
  public:
    explicit qoDialogTableScope(const rzpDialogTable* table) : table_(table) { rzp_dialog_add_table(table_); }
    ~qoDialogTableScope() { rzp_dialog_remove_table(table_); }
    qoDialogTableScope(const qoDialogTableScope&) = delete;
    qoDialogTableScope& operator=(const qoDialogTableScope&) = delete;

  private:
    const rzpDialogTable* table_;
};
