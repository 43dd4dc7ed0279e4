// Command-line paths spelt longer than a path may be, and the box a start shows for one it
// cannot open.
#pragma once

#include <filesystem>
#include <string>

namespace rztest {

// n steps "/." : a spelling that names the folder it follows.
inline std::string dot_steps(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "/.";
    return out;
}

// A file of the folder whose own name is longer than a path may be (two nested folders of 200
// and 100 units).
inline std::filesystem::path too_deep_file(const std::filesystem::path& folder, const std::string& name,
                                           const std::string& bytes) {
    const std::filesystem::path deep = folder / std::string(200, 'a') / std::string(100, 'b');
    std::filesystem::create_directories(deep);
    std::FILE* f = std::fopen((deep / name).c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return deep / name;
}

// An ASCII path as the box shows it: longer than 259 units, its middle is an ellipsis.
inline std::u16string shown_in_box(const std::string& path) {
    const std::u16string all(path.begin(), path.end());
    if (all.size() <= 259) return all;
    return all.substr(0, 129) + u"\u2026" + all.substr(all.size() - 129);
}

inline std::u16string cant_open_too_long(const std::string& path, bool japanese = false) {
    return japanese ? shown_in_box(path) +
                          u" は開けません。\r\nパスが長すぎます。開けるのは 259 文字までのパスです。"
                    : u"Can't open " + shown_in_box(path) +
                          u".\r\nThe path is too long: the programs open paths of up to 259 characters.";
}

} // namespace rztest
