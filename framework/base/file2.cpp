/*
 * Builds paths under a base folder, set by init or init_settings, and an optional override whose
 * text comes from a file in the redirect folder. It hands out heap qoDesc handles that the caller
 * owns. Every path goes through make_path and root, so an override replaces or extends the base
 * for all opens. When the base is private, open_w makes its sub-folder and written file for the
 * user alone.
 */
#include "framework/base/file2.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/base/desc.h"
#include "framework/base/path.h"
#include "framework/base/settings_folder.h"
#include "framework/base/text.h"
#include "framework/platform/os/user_folders.h"

namespace {

bool present(const char16_t* s) {
    return s && s[0];
}

void free_text(char16_t** p) {
    std::free(*p);
    *p = nullptr;
}

} // namespace

void qoFile2::release() {
    reserved_ = 0;
    free_text(&base_);
    free_text(&override_);
    free_text(&redirect_folder_);
    free_text(&redirect_ext_);
    private_ = false;
}

// Clears private_, so a base that replaces a settings folder is no longer treated as private.
bool qoFile2::init(const char16_t* sub_folder, bool create) {
    free_text(&base_);
    private_ = false;
    return qoPath_make_module_subdir(&base_, sub_folder, create);
}

// private_ is set only when the folder opened, so a failed init leaves open_w on the plain path.
int qoFile2::init_settings(const char16_t* name) {
    free_text(&base_);
    private_ = false;
    const int reason = qoSettingsFolder_open(name, &base_);
    private_ = reason == 0;
    return reason;
}

// An absolute override stands alone, and a relative one is joined to the base. An empty override
// counts as none, and without a base there is no root.
bool qoFile2::root(char16_t** out) const {
    *out = nullptr;
    if (present(override_)) {
        if (qoPath_is_absolute(override_)) return qoWide_dup(out, override_);
        if (!base_) return false;
        return qoPath_join(out, base_, override_);
    }
    if (!base_) return false;
    return qoWide_dup(out, base_);
}

bool qoFile2::make_path(char16_t** out, const char16_t* folder, const char16_t* name,
                        const char16_t* extension) const {
    if (!out) return false;
    *out = nullptr;
    // Name and extension are ignored here, and no root is needed.
    if (qoPath_is_absolute(folder)) {
        if (qoWide_get_length(folder) > qoPath_max) return false;
        return qoWide_dup(out, folder);
    }
    char16_t* r = nullptr;
    if (!root(&r)) return false;
    char16_t file[qoPath_buffer];
    const char16_t* last = nullptr;
    // Without a name the path ends at the folder, and an extension given alone is dropped. With
    // name u"save" and extension u"dat", the last part is save.dat.
    if (present(name)) {
        bool ok = present(extension) ? qoWide_format_path(file, u"%s.%s", name, extension)
                                     : qoWide_format_path(file, u"%s", name);
        if (!ok) {
            std::free(r);
            return false;
        }
        last = file;
    }
    bool ok = qoPath_join(out, r, folder, last);
    std::free(r);
    return ok;
}

bool qoFile2::open_r(qoDesc** out, const char16_t* folder, const char16_t* name,
                     const char16_t* extension) const {
    if (!out) return false;
    char16_t* path = nullptr;
    if (!make_path(&path, folder, name, extension)) return false;
    // With nothrow new, a failed allocation answers false like a failed open, and d is deleted on
    // either failure.
    qoDesc* d = new (std::nothrow) qoDesc;
    bool ok = d && d->open_file_r(path);
    std::free(path);
    if (!ok) {
        delete d;
        return false;
    }
    *out = d;
    return true;
}

bool qoFile2::open_w(qoDesc** out, const char16_t* folder, const char16_t* name,
                     const char16_t* extension) const {
    if (!out) return false;
    // The folder is made only when it is relative and a name follows it.
    if (present(name) && present(folder) && !qoPath_is_absolute(folder)) {
        char16_t* dir = nullptr;
        if (!make_path(&dir, folder, nullptr, nullptr)) return false;
        // A failure shows as a failed open below.
        if (private_) {
            char* os = nullptr;
            if (qoPath_to_os(dir, &os)) rzp_private_subfolder(os);
            std::free(os);
        } else {
            qoFolder_ensure(dir);
        }
        std::free(dir);
    }
    char16_t* path = nullptr;
    if (!make_path(&path, folder, name, extension)) return false;
    qoDesc* d = new (std::nothrow) qoDesc;
    bool ok = d && d->open_file_w(path);
    std::free(path);
    // A settings file is the user's alone, whatever the umask made of the new file.
    if (ok && private_ && !rzp_file_make_private(d->get_file())) {
        d->abandon();
        ok = false;
    }
    if (!ok) {
        delete d;
        return false;
    }
    *out = d;
    return true;
}

bool qoFile2::open_localized_r(qoDesc** out, const char16_t* name, const char16_t* extension) const {
    if (!localizer_) return false;
    const char16_t* folder = localizer_->get_folder();
    if (!folder) return false;
    return open_r(out, folder, name, extension);
}

// Existence means qoFile_open_r succeeds, so an unreadable file reports false. The function itself
// fails only when no path can be made.
bool qoFile2::exists(bool* out, const char16_t* folder, const char16_t* name,
                     const char16_t* extension) const {
    if (!out) return false;
    char16_t* path = nullptr;
    if (!make_path(&path, folder, name, extension)) return false;
    FILE* f = qoFile_open_r(path);
    std::free(path);
    *out = f != nullptr;
    if (f) std::fclose(f);
    return true;
}

bool qoFile2::get_file_size(int* out, const char16_t* folder, const char16_t* name,
                            const char16_t* extension) const {
    if (!out) return false;
    char16_t* path = nullptr;
    if (!make_path(&path, folder, name, extension)) return false;
    FILE* f = qoFile_open_r(path);
    std::free(path);
    if (!f) return false;
    bool ok = qoFile_get_size(f, out);
    std::fclose(f);
    return ok;
}

// The previous redirect and override are cleared first, so a failed call leaves no redirection at
// all. The redirect folder always lies under the base.
bool qoFile2::set_redirect(const char16_t* redirect_sub_folder, const char16_t* override_folder,
                           const char16_t* redirect_extension) {
    free_text(&redirect_folder_);
    free_text(&redirect_ext_);
    free_text(&override_);
    if (!base_ || !present(redirect_sub_folder)) return false;
    bool ok = qoPath_join(&redirect_folder_, base_, redirect_sub_folder);
    if (ok && present(redirect_extension)) ok = qoWide_dup(&redirect_ext_, redirect_extension);
    if (ok && present(override_folder)) ok = qoWide_dup(&override_, override_folder);
    if (!ok) {
        free_text(&redirect_folder_);
        free_text(&redirect_ext_);
        free_text(&override_);
    }
    return ok;
}

bool qoFile2::load_redirect(const char* name) {
    if (!redirect_folder_ || !name || !name[0]) return false;
    char16_t* wide_name = nullptr;
    if (!qoText_acp_to_wide(name, &wide_name, nullptr)) return false;
    char16_t file[qoPath_buffer];
    bool ok = redirect_ext_
                  ? qoWide_format_path(file, u"%s/%s.%s", redirect_folder_, wide_name, redirect_ext_)
                  : qoWide_format_path(file, u"%s/%s", redirect_folder_, wide_name);
    std::free(wide_name);
    if (!ok) return false;
    qoDesc d;
    if (!d.open_file_r(file)) return false;
    // From here the file was found: unless its text becomes the override, the override goes.
    int size = 0;
    d.get_size(&size);
    // The text is one path: a file longer than the longest path in CP932 (two bytes a
    // character at most) is refused unread.
    if (size > qoPath_max * 2) size = 0;
    char* bytes = nullptr;
    char16_t* text = nullptr;
    int units = 0;
    // The file's bytes, converted from the code page as a whole, become the override only if they
    // give 1 to qoPath_max units.
    ok = size > 0 && qoMem_zero_alloc(&bytes, size + 1) && d.read(bytes, 1, size) &&
         qoText_acp_to_wide_n(bytes, size, &text, &units) && units > 0 && units <= qoPath_max;
    std::free(bytes);
    free_text(&override_);
    if (ok)
        override_ = text;
    else
        std::free(text);
    return ok;
}

// Hands out the stored pointer, which stays valid until set_redirect or release frees it.
bool qoFile2::get_redirect_folder(const char16_t** out) const {
    if (!out || !redirect_folder_) return false;
    *out = redirect_folder_;
    return true;
}

bool qoFile2::get_redirect_ext(const char16_t** out) const {
    if (!out || !redirect_ext_) return false;
    *out = redirect_ext_;
    return true;
}
