// A fresh folder under the system's temporary folder for one test, removed with everything in
// it when the test ends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace rztest {

struct TempDir {
    std::filesystem::path path;

    TempDir() {
        // mkdtemp replaces the trailing XXXXXX with unique characters in place, so the template is
        // copied into a writable, zero-terminated buffer first.
        std::string tmpl = (std::filesystem::temp_directory_path() / "rzfw-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        // If mkdtemp fails, path stays empty.
        if (mkdtemp(buf.data())) path = buf.data();
    }
    ~TempDir() {
        // Removal errors go into ec instead of throwing, since a throw from this implicitly
        // noexcept destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }

    std::string str() const { return path.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }

    // Names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // With an error code, a folder that cannot be opened gives an end iterator and so an empty
        // list instead of an exception; sorting makes the order independent of the directory's own
        // order.
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(path, ec))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Names in a folder, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(folder, ec))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    // The temporary stream writes and closes at the end of the statement, so the file is complete
    // when the call returns; binary mode keeps bytes such as CR LF unchanged.
    std::ofstream(p, std::ios::binary) << bytes;
}

inline void write_bytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads to end of file; a missing file gives an empty vector because the failed stream's
    // iterator starts at its end.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The UTF-16 form of an ASCII path.
inline std::u16string u16(const std::string& s) {
    std::u16string out;
    // Each byte becomes one unit of the same value, so a byte above 7F keeps its Latin-1 value
    // rather than being decoded.
    for (unsigned char c : s)
        out.push_back(c);
    return out;
}

} // namespace rztest
