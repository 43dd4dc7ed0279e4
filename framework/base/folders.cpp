/*
 * Each operation converts its UTF-16 paths to the OS byte form and hands them to platform calls. A
 * search lists one folder with search_entry as the callback. For a sub-folder, that callback
 * builds the path and calls search again. For a file, it compares the extension and calls the
 * user's function. Its false answer is what goes back to the listing. Tree copies recurse the same
 * way through copy_entry and qoFolder_copy_tree.
 */
#include "framework/base/folders.h"

#include <cstdlib>
#include <cstring>

#include "framework/base/first_error.h"
#include "framework/base/path.h"
#include "framework/platform/os/folders.h"
#include "framework/base/text.h"

namespace {

// The UTF-16 path of an entry, folder/name. False when the name has no faithful UTF-16 form
// (the path would name another file) or the path would pass 259 units.
bool entry_path(const char16_t* folder, const char* name, char16_t** out) {
    *out = nullptr;
    // Decoding the listed name and encoding it back must give the same bytes, or the UTF-16 path
    // would encode to another name; decoding also fails past the path limit.
    char16_t wide[qoPath_buffer];
    if (!qoPath_from_os(name, wide)) return false;
    char* back = nullptr;
    if (!qoPath_to_os(wide, &back)) return false;
    const bool same = std::strcmp(back, name) == 0;
    std::free(back);
    return same && qoPath_join(out, folder, wide);
}

// Each sub-folder level copies these with folder set to that level's path, which lives only until
// the nested search returns.
struct Search {
    const char16_t* folder;
    const char16_t* ext;
    bool recursive;
    qoFolderSearchFn fn;
    void* user;
};

bool search(const Search& s);

bool search_entry(void* user, const char* name, rzpEntry kind) {
    const Search& s = *static_cast<const Search*>(user);
    // Skipped entries answer true so the rest of the folder is still listed.
    if (kind == rzpEntry::other) return true;
    if (kind == rzpEntry::folder && !s.recursive) return true;
    char16_t* path = nullptr;
    if (!entry_path(s.folder, name, &path)) return true;
    bool go = true;
    if (kind == rzpEntry::folder) {
        Search sub = s;
        sub.folder = path;
        go = search(sub);
    } else {
        const char16_t* e = qoPath_find_extension(path);
        if (qoWide_same_ascii_nocase(e, s.ext)) go = s.fn(s.user, path);
    }
    std::free(path);
    return go;
}

bool search(const Search& s) {
    char* os = nullptr;
    if (!qoPath_to_os(s.folder, &os)) return false;
    // A copy, so the listing can be given a non-const pointer as its user data.
    Search copy = s;
    const bool ok = rzp_list_folder(os, search_entry, &copy, nullptr);
    std::free(os);
    return ok;
}

struct Copy {
    const char16_t* destination;
    const char16_t* source;
};

// Files are passed over because the copy makes folders only.
bool copy_entry(void* user, const char* name, rzpEntry kind) {
    if (kind != rzpEntry::folder) return true;
    const Copy& c = *static_cast<const Copy*>(user);
    char16_t* src = nullptr;
    char16_t* dst = nullptr;
    // A sub-folder whose name or path cannot be carried over fails the copy: leaving it out
    // would answer true for a tree that was not copied.
    bool ok = entry_path(c.source, name, &src) && entry_path(c.destination, name, &dst) &&
              qoFolder_copy_tree(dst, src);
    std::free(src);
    std::free(dst);
    return ok;
}

} // namespace

bool qoFolder_search_files(const char16_t* folder, const char16_t* ext, bool recursive, qoFolderSearchFn fn,
                           void* user) {
    if (!folder || !ext || !fn) return false;
    return search(Search{folder, ext, recursive, fn, user});
}

bool qoFolder_copy_tree(const char16_t* destination, const char16_t* source) {
    if (!destination || !source) return false;
    char* os = nullptr;
    if (!qoPath_to_os(source, &os)) return false;
    Copy c{destination, source};
    // When the destination cannot be made, the source is never listed.
    const bool ok = qoFolder_ensure(destination) && rzp_list_folder(os, copy_entry, &c, nullptr);
    std::free(os);
    return ok;
}

bool qoFolder_copy_tree_fwd(const char16_t* destination, const char16_t* source) {
    return qoFolder_copy_tree(destination, source);
}

bool qoFolder_remove_tree(const char16_t* path) {
    char* os = nullptr;
    if (!qoPath_to_os(path, &os)) return false;
    rzpEntry kind;
    // Anything the platform does not report as a folder is refused before deleting.
    if (!rzp_entry_kind(os, &kind) || kind != rzpEntry::folder) {
        std::free(os);
        return false;
    }
    char* failed = nullptr;
    const bool ok = rzp_remove_tree(os, &failed);
    std::free(os);
    if (!ok) {
        // The failing entry when its path can be shown, else the tree asked for.
        char16_t wide[qoPath_buffer];
        // The record goes in only when no first error is set yet.
        qoError_set_remove_failed(failed && qoPath_from_os(failed, wide) ? wide : path);
    }
    std::free(failed);
    return ok;
}

bool qoFile_move_over(const char16_t* destination, const char16_t* source, bool replace) {
    char* dst = nullptr;
    char* src = nullptr;
    const bool ok =
        qoPath_to_os(destination, &dst) && qoPath_to_os(source, &src) && rzp_move_over(dst, src, replace);
    std::free(dst);
    std::free(src);
    return ok;
}
