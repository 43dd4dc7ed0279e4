// The selection dialog's history: the folder last shown and the files last chosen, newest first,
// kept in "hear-select/<key>" of the program's temp folder as UTF-8 lines (the folder first,
// then one file a line). The file comes from outside: what it holds is checked entry by entry.
#pragma once

#include "framework/base/path.h"

class qoDesc;
class qoFile2;

class rezonaHearHistory {
  public:
    static constexpr int k_max = 20;

    rezonaHearHistory() { clear(); }

    void clear();
    // Reads a history file's content whole. A folder that is not an existing folder and files
    // that are not valid UTF-8, longer than 259 units, not absolute, no longer regular files or
    // repeated are skipped; past k_max files the rest is left. False when nothing could be read
    // (the history is then empty).
    bool read(qoDesc* desc);
    // The file under the key (a narrow name without '/'); false when it cannot be read.
    bool load(const qoFile2* temp, const char16_t* key);
    // Writes the history whole; the old file stays when any step fails.
    bool save(const qoFile2* temp, const char16_t* key) const;
    bool write(qoDesc* desc) const;

    // The chosen file goes to the top; an older entry of it goes, and so does the oldest past
    // k_max. False for a null, empty or over-long path.
    bool add(const char16_t* path);
    // The folder last shown (a null or over-long one is refused).
    bool set_folder(const char16_t* folder);
    const char16_t* get_folder() const { return folder_; }
    int get_count() const { return count_; }
    const char16_t* get_file(int index) const;

  private:
    char16_t folder_[qoPath_buffer];
    char16_t files_[k_max][qoPath_buffer];
    int count_ = 0;
};
