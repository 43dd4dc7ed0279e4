// Message boxes, modal dialogs and file dialogs go through a presenter: the window layer
// installs one that shows them, tests install one that records the calls and answers as
// scripted. Only the main thread presents.
#pragma once

#include <cstdint>

struct rzpWindow;

// Styles and answers are small fixed numbers (buttons in the low four bits, the icon in the next
// four) that every caller, the window layer's presenter and the tests' scripted one share.
enum : unsigned {
    qoMB_OK = 0x00,
    qoMB_OKCANCEL = 0x01,
    qoMB_YESNOCANCEL = 0x03,
    qoMB_YESNO = 0x04,
    qoMB_ICONERROR = 0x10,
    qoMB_ICONQUESTION = 0x20,
    qoMB_ICONWARNING = 0x30,
    qoMB_ICONINFORMATION = 0x40,
};

enum : int {
    qoID_NONE = 0, // no presenter: nothing was shown
    qoID_OK = 1,
    qoID_CANCEL = 2,
    qoID_YES = 6,
    qoID_NO = 7,
};

// A dialog's procedure: WM_INITDIALOG (lparam: the caller's parameter), WM_COMMAND (wparam: the
// control's number and its notification) and WM_DESTROY, numbered as in win_messages.h.
typedef intptr_t (*qoDialogProc)(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// An open or save dialog. filter: pairs of zero-terminated texts (description, patterns) ended
// by an extra zero. path: a 260-unit buffer, the suggested path in (save), the chosen one out.
struct qoFileDialogRequest {
    bool save = false;
    const char16_t* folder = nullptr;
    const char16_t* title = nullptr;
    const char16_t* default_extension = nullptr;
    const char16_t* filter = nullptr;
    char16_t* path = nullptr;
};

class qoMessagePresenter {
  public:
    virtual ~qoMessagePresenter() = default;
    // owner: the window the box belongs to, or null. Answers the button pressed (qoID_*).
    virtual int message_box(void* owner, const char16_t* text, const char16_t* caption, unsigned style) = 0;
    // Runs the dialog of the named template modally with the procedure and the parameter given
    // to its WM_INITDIALOG; answers the result the procedure ended it with, -1 when it could
    // not run.
    virtual intptr_t dialog_box(void* owner, const char* name, qoDialogProc proc, intptr_t param);
    // True when the user chose a file: its path is in request->path.
    virtual bool file_dialog(void* owner, qoFileDialogRequest* request);
};

// Installs the presenter (null removes it); the caller keeps it alive while installed.
void qoMessage_set_presenter(qoMessagePresenter* presenter);
qoMessagePresenter* qoMessage_get_presenter();

// Shows a box through the installed presenter; qoID_NONE without one.
int qoMessage_box(void* owner, const char16_t* text, const char16_t* caption, unsigned style);

// Runs a modal dialog through the installed presenter; -1 without one.
intptr_t qoDialog_box(void* owner, const char* name, qoDialogProc proc, intptr_t param);
// Shows a file dialog through the installed presenter; false without one.
bool qoFileDialog_show(void* owner, qoFileDialogRequest* request);
