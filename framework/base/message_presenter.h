// Message boxes go through a presenter: the window layer installs one that shows real boxes,
// tests install one that records the texts and answers as scripted. Only the main thread
// presents.
#pragma once

// Styles and answers keep the numbers of the original design's message boxes.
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

class qoMessagePresenter {
  public:
    virtual ~qoMessagePresenter() = default;
    // owner: the window the box belongs to, or null. Answers the button pressed (qoID_*).
    virtual int message_box(void* owner, const char16_t* text, const char16_t* caption, unsigned style) = 0;
};

// Installs the presenter (null removes it); the caller keeps it alive while installed.
void qoMessage_set_presenter(qoMessagePresenter* presenter);
qoMessagePresenter* qoMessage_get_presenter();

// Shows a box through the installed presenter; qoID_NONE without one.
int qoMessage_box(void* owner, const char16_t* text, const char16_t* caption, unsigned style);
