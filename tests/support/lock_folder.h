// The folder a program keeps its single-instance lock in, spoiled as another local user could
// spoil it before the program first starts. Without a runtime folder the lock lies in
// rezona-<uid> of the system's temporary folder; a scope points $TMPDIR at a fresh folder and
// unsets $XDG_RUNTIME_DIR for one start, and each row leaves something in that name's place.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../framework/temp_dir.h"

namespace rztest {

class LockFolderScope {
  public:
    LockFolderScope() {
        save("TMPDIR", &tmpdir_);
        save("XDG_RUNTIME_DIR", &runtime_);
        setenv("TMPDIR", dir_.str().c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
    }
    ~LockFolderScope() {
        restore("TMPDIR", tmpdir_);
        restore("XDG_RUNTIME_DIR", runtime_);
    }
    LockFolderScope(const LockFolderScope&) = delete;
    LockFolderScope& operator=(const LockFolderScope&) = delete;

    // Where the program looks for its lock folder.
    std::filesystem::path folder() const { return dir_ / ("rezona-" + std::to_string(::getuid())); }
    std::filesystem::path root() const { return dir_.path; }

  private:
    struct Saved {
        bool had = false;
        std::string value;
    };
    static void save(const char* name, Saved* s) {
        const char* v = std::getenv(name);
        s->had = v != nullptr;
        s->value = v ? v : "";
    }
    static void restore(const char* name, const Saved& s) {
        if (s.had)
            setenv(name, s.value.c_str(), 1);
        else
            unsetenv(name);
    }

    TempDir dir_;
    Saved tmpdir_, runtime_;
};

// What is left in the lock folder's place; spoil answers false when this machine cannot make
// it (another user's folder needs root).
struct LockFolderRow {
    const char* name;
    std::function<bool(const LockFolderScope&)> spoil;
};

inline const LockFolderRow k_lock_folder_rows[] = {
    {"a_plain_file",
     [](const LockFolderScope& s) {
         std::ofstream(s.folder()) << "not a folder";
         return std::filesystem::is_regular_file(s.folder());
     }},
    {"a_folder_open_to_others",
     [](const LockFolderScope& s) {
         return ::mkdir(s.folder().c_str(), 0700) == 0 && ::chmod(s.folder().c_str(), 0777) == 0;
     }},
    {"another_users_folder",
     [](const LockFolderScope& s) {
         if (::geteuid() != 0) return false;
         return ::mkdir(s.folder().c_str(), 0700) == 0 && ::chown(s.folder().c_str(), 65534, 65534) == 0;
     }},
    {"a_link_to_a_private_folder",
     [](const LockFolderScope& s) {
         const auto target = s.root() / "elsewhere";
         return ::mkdir(target.c_str(), 0700) == 0 && ::symlink(target.c_str(), s.folder().c_str()) == 0;
     }},
};

// The mode bits of the place as it is now (not following a link), -1 when it is gone.
inline int lock_folder_mode(const LockFolderScope& s) {
    struct stat st;
    return ::lstat(s.folder().c_str(), &st) == 0 ? static_cast<int>(st.st_mode) : -1;
}

} // namespace rztest
