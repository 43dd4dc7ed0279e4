/*
 * Keeps three heap-owned UTF-16 folder paths, a, b and c, and builds paths and opens files under
 * them. Each set_ function frees the old path before building the new one. Reads go through a with
 * b as fallback: open_file tries b only when opening under a fails. create_subdir and delete_file
 * act only under c. An unset folder is null, which makes every call that needs it fail, and
 * release returns all three to null.
 */
#include "framework/base/base_dir.h"

#include <cstdlib>
#include <initializer_list>

#include "framework/base/path.h"
#include "framework/platform/os/file_open.h"
#include "framework/platform/os/files.h"

namespace {

char16_t* g_a = nullptr;
char16_t* g_b = nullptr;
char16_t* g_c = nullptr;

// The old path is freed and cleared first, so a failed rebuild leaves the folder unset rather than
// pointing at the previous folder.
bool set_folder(char16_t** slot, const char16_t* sub_folder, bool create) {
    std::free(*slot);
    *slot = nullptr;
    return qoPath_make_module_subdir(slot, sub_folder, create);
}

// *out is cleared before the folder is checked, so on failure the caller always holds null and can
// free the result without checking.
bool make_under(const char16_t* folder, const char16_t* sub_folder, char16_t** out, const char16_t* name) {
    if (!out) return false;
    *out = nullptr;
    if (!folder) return false;
    return qoPath_join(out, folder, sub_folder, name);
}

// The mode in ASCII; false for anything a stdio mode cannot hold.
bool narrow_mode(const char16_t* mode, char* out, int size) {
    if (!mode) return false;
    int i = 0;
    for (; mode[i]; i++) {
        // Room for the terminator is kept: with size 8, seven characters fit and the eighth makes
        // i + 1 >= size. Any unit above 0x7E, including every non-ASCII one, is refused.
        if (i + 1 >= size || mode[i] > 0x7E) return false;
        out[i] = static_cast<char>(mode[i]);
    }
    out[i] = '\0';
    // An empty mode gives false, so open_file rejects it before any path is built.
    return i > 0;
}

FILE* open_under(const char16_t* folder, const char16_t* sub_folder, const char16_t* name, const char* mode) {
    char16_t* path = nullptr;
    if (!make_under(folder, sub_folder, &path, name)) return nullptr;
    char* os = nullptr;
    // Both the OS path and the UTF-16 path are freed whether or not the open succeeded.
    FILE* f = qoPath_to_os(path, &os) ? rzp_open_mode(os, mode) : nullptr;
    std::free(os);
    std::free(path);
    return f;
}

} // namespace

bool qoBaseDir_set_a(const char16_t* sub_folder) {
    return set_folder(&g_a, sub_folder, false);
}
bool qoBaseDir_set_b(const char16_t* sub_folder) {
    return set_folder(&g_b, sub_folder, false);
}
bool qoBaseDir_set_c(const char16_t* sub_folder) {
    return set_folder(&g_c, sub_folder, true);
}

const char16_t* qoBaseDir_get_a() {
    return g_a;
}
const char16_t* qoBaseDir_get_b() {
    return g_b;
}
const char16_t* qoBaseDir_get_c() {
    return g_c;
}

void qoBaseDir_release() {
    for (char16_t** slot : {&g_a, &g_b, &g_c}) {
        std::free(*slot);
        *slot = nullptr;
    }
}

bool qoBaseDir_create_subdir(const char16_t* name) {
    char16_t* path = nullptr;
    if (!name || !name[0] || !make_under(g_c, name, &path, nullptr)) return false;
    const bool ok = qoFolder_ensure(path);
    std::free(path);
    return ok;
}

bool qoBaseDir_delete_file(const char16_t* sub_folder, const char16_t* name) {
    char16_t* path = nullptr;
    if (!name || !name[0] || !make_under(g_c, sub_folder, &path, name)) return false;
    const bool ok = qoFile_delete(path);
    std::free(path);
    return ok;
}

bool qoFile_size_unless_write(FILE* file, const char16_t* mode, int* size) {
    if (!file || !mode) return false;
    // A mode starting with 'w' skips the size read and the seek, so *size keeps whatever value it
    // had.
    if (mode[0] == u'w') return true;
    int n = 0;
    // *size is written only after both the size read and the seek back to offset 0 succeed.
    if (!qoFile_get_size(file, &n) || !rzp_seek(file, 0, 0)) return false;
    if (size) *size = n;
    return true;
}

FILE* qoBaseDir_open_file(const char16_t* sub_folder, const char16_t* name, const char16_t* mode, int* size) {
    char m[8];
    // The narrowed copy goes to the open calls, while the wide mode is passed on later for the 'w'
    // check.
    if (!name || !name[0] || !narrow_mode(mode, m, sizeof m)) return nullptr;
    FILE* f = open_under(g_a, sub_folder, name, m);
    if (!f) f = open_under(g_b, sub_folder, name, m);
    if (!f) return nullptr;
    // A file whose size or seek step fails is closed here, so the caller gets either a prepared
    // handle or null.
    if (!qoFile_size_unless_write(f, mode, size)) {
        rzp_fclose(f);
        return nullptr;
    }
    return f;
}

bool qoBaseDir_close_file(FILE** holder) {
    if (!holder || !*holder) return false;
    rzp_fclose(*holder);
    *holder = nullptr;
    return true;
}

bool qoBaseDir_make_path_a(const char16_t* sub_folder, char16_t** out, const char16_t* name) {
    if (!out) return false;
    *out = nullptr;
    // An absolute sub-folder bypasses a entirely, so this branch works even before a is set.
    if (sub_folder && qoPath_is_absolute(sub_folder)) return qoPath_join(out, sub_folder, name);
    return make_under(g_a, sub_folder, out, name);
}

bool qoBaseDir_make_path_b(const char16_t* sub_folder, char16_t** out, const char16_t* name) {
    return make_under(g_b, sub_folder, out, name);
}

bool qoBaseDir_make_path_c(const char16_t* sub_folder, char16_t** out, const char16_t* name) {
    return make_under(g_c, sub_folder, out, name);
}
