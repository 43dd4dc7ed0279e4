// One open or save dialog of a program, bound to one file type: filter, default extension,
// title and a memory key under which the last folder and file name are kept in
// "pathdlg-last/<key>" of the program's temp folder, so that each dialog reopens where the user
// last was. The dialogs go through the message presenter.
#pragma once

#include "framework/platform/qt/window_handle.h"

class qoFile2;

enum : int {
    qoPATHDLG_SAVE = 1,
    qoPATHDLG_OPEN = 2,
};

class qoPathDialog {
  public:
    qoPathDialog() = default;
    ~qoPathDialog() { release(); }
    qoPathDialog(const qoPathDialog&) = delete;
    qoPathDialog& operator=(const qoPathDialog&) = delete;

    void release();
    // filter: pairs of zero-terminated texts (description, patterns) ended by an extra zero.
    // Every text is copied; null ones stay unset. Fails when already initialised.
    bool init(int mode, qoFile2* memory_folder, const char16_t* filter, const char16_t* default_extension,
              const char16_t* memory_key, const char16_t* title, const char16_t* default_folder);
    // Reads the memory file; a missing, short or malformed one fails and leaves the buffers as
    // far as they were read (empty at first). With clear_name the name is emptied afterwards.
    bool load_last(bool clear_name);
    // Writes the memory file (creating "pathdlg-last"); the old file stays when it fails.
    bool save_last();
    // Keeps the folder when it exists or is the root "/"; else the default folder when it
    // exists; else the desktop; else $HOME.
    void fix_folder();
    // An open dialog in the remembered folder; on confirmation the chosen file becomes the
    // remembered folder and name and is written. path: 260 units.
    bool dialog_open(rzpWindow* window, char16_t* path);
    // A save dialog: a given path whose folder exists is offered as it is; otherwise the
    // remembered folder joined with the remembered name, the suggestion or "NoName".
    bool dialog_save(rzpWindow* window, char16_t* path, const char16_t* suggested_name);
    // A document's save: without always_ask and with folder and name remembered, their join and
    // no dialog (a join too long for a path shows the dialog instead); else the save dialog,
    // whose choice is not remembered here. The caller remembers it (set_path) once the file has
    // been written, so that a save that failed leaves the next one aimed at the document's file.
    bool get_save_path(rzpWindow* window, bool always_ask, char16_t* path, const char16_t* suggested_name);
    bool set_path(const char16_t* path);
    // The join of folder and name; false when either is empty, the size is not positive or the
    // join does not fit (259 units or the size).
    bool get_path(char16_t* out, int size) const;
    bool get_name(char16_t* out) const;
    bool get_ext(char16_t* out) const;
    bool set_name(const char16_t* name);
    void clear_name();

    const char16_t* folder() const { return folder_; }
    const char16_t* name() const { return name_; }

  private:
    // The save dialog as dialog_save shows it, remembering nothing.
    bool ask_save(rzpWindow* window, char16_t* path, const char16_t* suggested_name);

    bool initialised_ = false;
    int mode_ = 0;
    qoFile2* memory_ = nullptr;
    char16_t* folder_ = nullptr;
    char16_t* name_ = nullptr;
    char16_t* default_folder_ = nullptr;
    char16_t* key_ = nullptr;
    char16_t* filter_ = nullptr;
    char16_t* extension_ = nullptr;
    char16_t* title_ = nullptr;
};

// The memory file's record: int32 byte length and UTF-16 units of the folder, then of the name.
// A length that is negative, odd or over 518 bytes fails like a short record. The buffers hold
// 260 units and are terminated; on failure they hold what was read before.
bool qoPathDialog_parse_memory(const unsigned char* bytes, int size, char16_t* folder, char16_t* name);

// An output that is not the document's own save (a WAV build, an export, a text form) onto the
// document's file would replace the document with something else: true, after a box that names
// the file, when target is that file (the same file through links, or a hard link to it). A
// document without a file refuses nothing.
bool qoOutput_refuse_document_file(rzpWindow* owner, const char16_t* target, const char16_t* document);

// The common dialogs: an existing file to open; a file to save (default extension added,
// overwriting asked). path: 260 units; false when cancelled.
bool qoFileDialog_open(rzpWindow* owner, char16_t* path, const char16_t* folder, const char16_t* title,
                       const char16_t* default_extension, const char16_t* filter);
bool qoFileDialog_save(rzpWindow* owner, char16_t* path, const char16_t* folder, const char16_t* title,
                       const char16_t* default_extension, const char16_t* filter);
