// A program's temp folder spoiled before its start, in the ways a user's folder can be unusable,
// and the one box the start then shows: the folder, the system's reason and that nothing is
// kept, in the interface's language.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace rztest {

struct UnusableTempRow {
    const char* name;
    // Spoils the temp folder's place; false when this machine cannot (another user's needs root).
    std::function<bool(const std::filesystem::path& temp)> spoil;
    const char16_t* reason;
    bool japanese;
};

inline const UnusableTempRow k_unusable_temp_rows[] = {
    {"a_file_in_its_place",
     [](const std::filesystem::path& t) {
         std::ofstream(t) << "a file where the temp folder goes";
         return true;
     },
     u"Not a directory", false},
    {"a_file_in_its_place_in_japanese",
     [](const std::filesystem::path& t) {
         std::ofstream(t) << "a file where the temp folder goes";
         return true;
     },
     u"フォルダではありません", true},
    {"a_link_to_nothing",
     [](const std::filesystem::path& t) {
         std::filesystem::create_symlink(t.parent_path() / "gone", t);
         return true;
     },
     u"No such file or directory", false},
    {"another_users_folder",
     [](const std::filesystem::path& t) {
         if (::geteuid() != 0) return false;
         std::filesystem::create_directory(t);
         return ::chown(t.c_str(), 65534, 65534) == 0;
     },
     u"It belongs to another user", false},
};

inline std::u16string unusable_temp_box(const std::filesystem::path& temp, const UnusableTempRow& row) {
    return row.japanese ? u"フォルダ " + temp.u16string() + u" を使えません。\n" + row.reason +
                              u"\n設定は保存されません。"
                        : u"Can't use the folder " + temp.u16string() + u".\n" + row.reason +
                              u"\nSettings will not be kept.";
}

inline const char16_t* start_box_caption(bool japanese) {
    return japanese ? u"エラー" : u"error";
}

// The names in a folder and, under each folder, its own (links not followed), sorted: what a
// start left behind.
inline std::vector<std::string> tree_of(const std::filesystem::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        out.push_back(it->path().lexically_relative(root).string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace rztest
