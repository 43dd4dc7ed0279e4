// qoFile2: one folder beside the executable (a data folder or the program's temp folder) that
// builds paths from a sub-folder, a name and an extension and opens them as qoDesc handles.
// Reads open regular files only; writes save through a temporary file beside the target, so
// the handle's close() decides whether the file is replaced.
#pragma once

#include <cstdint>

class qoDesc;

// What a qoFile2 needs of the localiser: the folder of the interface language, relative to
// the qoFile2's root, or null when there is none.
class qoLanguageFolder {
  public:
    virtual const char16_t* get_folder() const = 0;

  protected:
    ~qoLanguageFolder() = default;
};

class qoFile2 {
  public:
    qoFile2() = default;
    ~qoFile2() { release(); }
    qoFile2(const qoFile2&) = delete;
    qoFile2& operator=(const qoFile2&) = delete;

    // Frees the folders; the localiser stays.
    void release();
    // The base becomes the executable's folder and the sub folder (or the executable's folder
    // alone), created (one level) when asked; true when it is an existing folder.
    bool init(const char16_t* sub_folder, bool create);
    // The base becomes the program's settings folder of that name (qoSettingsFolder_open),
    // private to the user: the sub-folders open_w makes are 0700 and the files it writes 0600.
    // 0 when it can be used; else the reason (an error number, or one of the settings folder's
    // own), and no base.
    int init_settings(const char16_t* name);
    bool is_private() const { return private_; }
    void set_localize(const qoLanguageFolder* localizer) { localizer_ = localizer; }

    // A new owned path. A folder that is absolute is the whole path; otherwise the root (the
    // base, the base and a relative override, or an absolute override) joined with the folder,
    // the name and ".extension", as given.
    bool make_path(char16_t** out, const char16_t* folder, const char16_t* name,
                   const char16_t* extension) const;
    // A new read handle over a regular file; nothing is handed out on failure.
    bool open_r(qoDesc** out, const char16_t* folder, const char16_t* name, const char16_t* extension) const;
    // A new write handle: with a name, the folder is created first (one level). The file is
    // replaced when the handle closes after every write succeeded.
    bool open_w(qoDesc** out, const char16_t* folder, const char16_t* name, const char16_t* extension) const;
    bool open_localized_r(qoDesc** out, const char16_t* name, const char16_t* extension) const;
    bool exists(bool* out, const char16_t* folder, const char16_t* name, const char16_t* extension) const;
    bool get_file_size(int* out, const char16_t* folder, const char16_t* name,
                       const char16_t* extension) const;

    // Redirection: files may be looked up under an override folder named in a small file of
    // the redirect folder.
    bool set_redirect(const char16_t* redirect_sub_folder, const char16_t* override_folder,
                      const char16_t* redirect_extension);
    // Reads the file named (CP932) in the redirect folder and makes its text the override.
    bool load_redirect(const char* name);
    bool get_redirect_folder(const char16_t** out) const;
    bool get_redirect_ext(const char16_t** out) const;

    const char16_t* get_base() const { return base_; }
    const char16_t* get_override() const { return override_; }

  private:
    bool root(char16_t** out) const;

    int32_t reserved_ = 0; // always 0
    char16_t* base_ = nullptr;
    char16_t* override_ = nullptr;
    char16_t* redirect_folder_ = nullptr;
    char16_t* redirect_ext_ = nullptr;
    const qoLanguageFolder* localizer_ = nullptr;
    bool private_ = false;
};
