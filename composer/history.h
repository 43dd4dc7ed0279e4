// qohis: the recent projects, newest first, shown as the items of a sub-menu and kept in a
// small UTF-8 file of the temp folder. Each item keeps the path it stands for beside it; the
// menu shows the path with its '&' doubled, so that it is never read as a mnemonic.
//
// The file: "path-his170121a", then one path a line, every line ended by CR LF.
#pragma once

#include <cstdint>

#include "framework/platform/qt/menu.h"

class qoFile2;

class qohis {
  public:
    static constexpr int k_path_units = 260;

    qohis() = default;
    ~qohis() { release(); }
    qohis(const qohis&) = delete;
    qohis& operator=(const qohis&) = delete;

    // n command ids, entry k having ids[k]; the placeholder "=" (disabled) stands in an empty
    // history. False when n is not positive, the ids are missing or memory fails.
    bool set_menu(rzpMenu* sub_menu, const char* file_name, int n, const int* ids, int placeholder_id,
                  const qoFile2* folder);
    bool load();
    bool save();
    void clear();
    // Puts the path on top; an equal path (compared exactly) further down goes, and so does the
    // oldest beyond n. An empty path or one longer than 259 units changes nothing.
    void add(const char16_t* path);
    // Removes the entry of that command id.
    void remove(int id);
    // Removes the entry holding exactly that path.
    void remove_path(const char16_t* path);
    // The path of the entry of that command id (260 units).
    bool get_path(int id, char16_t* out) const;
    void release();

    int count() const { return count_; }
    // The path of entry k (0 newest), or null.
    const char16_t* entry(int k) const { return (k >= 0 && k < count_) ? paths_[k] : nullptr; }
    bool is_bound() const { return menu_ != nullptr; }

    // The file's first line.
    static constexpr const char* k_magic = "path-his170121a";

  private:
    // Shows the list in the sub-menu: the entries with their ids, or the placeholder.
    void show();
    bool insert_top(const char16_t* path);
    void erase(int k);

    char* file_name_ = nullptr;
    int placeholder_id_ = 0;
    int n_ = 0;
    int* ids_ = nullptr;
    rzpMenu* menu_ = nullptr;
    const qoFile2* folder_ = nullptr;
    // n entries of k_path_units each, count_ of them used.
    char16_t (*paths_)[k_path_units] = nullptr;
    int count_ = 0;
};
