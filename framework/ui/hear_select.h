// The listen-and-select dialog: the user browses folders, hears sound files through the listen
// preview as they are selected and chooses one. Every program calls it in the same order:
// rezonaHearSelect_create, set, the preview's output rate, rezonaHearSelect_dialog, then
// get_selected, is_loop and is_add_unit; the program loads the file itself and deletes the
// object.
//
// The dialog is the template "DLG_HEARSELECT" run through the message presenter. A new selection
// stops the previous preview voice and plays the file (key 0, the Loop box's state); the
// preview is stopped whichever way the dialog ends. The history (the folder last shown, the
// files chosen) lives in "hear-select/<key>" of the temp folder. Main thread only.
#pragma once

#include "framework/base/path.h"
#include "framework/platform/qt/window_handle.h"
#include "framework/ui/hear_history.h"

class qoFile2;
class rezonawinWoice;

// Type mask bits of set.
enum : int {
    rezonaHEAR_WAV = 0x01,
    rezonaHEAR_RZVOICE = 0x02,
    rezonaHEAR_RZNOISE = 0x04,
    rezonaHEAR_OGG = 0x08,
    rezonaHEAR_ADD_UNIT = 0x10,
    rezonaHEAR_FILE_TYPES = 0x0F,
};

// What the dialog asks of the listen preview; tests put a recorder in its place.
class rezonaHearing {
  public:
    // True when the file was read and sounds; false when it could not be read or played.
    virtual bool play_file(const char16_t* path, bool loop, int key, bool* short_sound) = 0;
    virtual bool stop(bool immediately) = 0;
    // Whether the sound last played still sounds (a sound that was not looped ends by itself).
    virtual bool is_sounding() = 0;
    // k_info_size units.
    virtual bool get_info_text(char16_t* buffer) = 0;

  protected:
    ~rezonaHearing() = default;
};

class rezonaHearSelect {
  public:
    rezonaHearSelect();
    ~rezonaHearSelect();
    rezonaHearSelect(const rezonaHearSelect&) = delete;
    rezonaHearSelect& operator=(const rezonaHearSelect&) = delete;

    // The folder the dialog starts in ("my_material" beside the program; when it is missing the
    // history's folder, then the program's folder), the file types by the mask's low four bits,
    // the Loop box's first state and the language. False for a null or over-long folder or a
    // mask without a file type. A choice of an earlier dialog is forgotten.
    bool set(const char16_t* folder, int mask, bool loop, bool japanese);
    // The chosen file's full path, valid while the object lives; false when none was chosen.
    bool get_selected(const char16_t** path) const;
    bool is_loop() const { return loop_; }
    bool is_add_unit() const { return add_unit_; }

    // The preview the dialog plays through (null: the listen preview given to create).
    void set_hearing(rezonaHearing* hearing) { hearing_ = hearing; }

    // Whether the mask lets the path be listed: its extension and its length.
    bool is_listed(const char16_t* path, int length) const;

  private:
    friend bool rezonaHearSelect_create(rezonaHearSelect**, rezonawinWoice*, const qoFile2*, const char*);
    friend bool rezonaHearSelect_dialog(rzpWindow*, rezonaHearSelect*);
    friend struct rezonaHearSelectDialog;
    class PreviewHearing;

    rezonaHearing* hearing() const;

    rezonawinWoice* preview_ = nullptr;
    PreviewHearing* preview_hearing_ = nullptr;
    rezonaHearing* hearing_ = nullptr;
    const qoFile2* temp_ = nullptr;
    char16_t* key_ = nullptr;

    bool is_set_ = false;
    char16_t start_[qoPath_buffer] = {};
    int mask_ = 0;
    bool japanese_ = false;
    bool loop_ = false;
    bool add_unit_ = false;
    bool chosen_ = false;
    char16_t selected_[qoPath_buffer] = {};

    // While the dialog runs: the file heard last and whether it may still sound.
    char16_t current_[qoPath_buffer] = {};
    bool playing_ = false;
    rezonaHearHistory history_;
};

// true gives a usable object in *object: the one already there (the composer's reload makes it
// first) or a new one. It keeps the preview, the temp folder and the history key (a narrow name
// such as "his-rzk-woice"). False for a null pointer, preview, folder or key, or a key that is
// not a plain file name.
bool rezonaHearSelect_create(rezonaHearSelect** object, rezonawinWoice* preview, const qoFile2* temp_folder,
                             const char* history_key);
// Runs the dialog modally over the parent; true when the user chose a file, false when they
// cancelled (or set was not called, or the dialog could not run).
bool rezonaHearSelect_dialog(rzpWindow* parent, rezonaHearSelect* object);
