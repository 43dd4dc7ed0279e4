/*
 * Keeps, per dialog object, a remembered folder and file name and feeds them to the presenter's
 * open and save dialogs. init copies the texts and allocates the two path buffers; load_last fills
 * them from a small length-prefixed record under the memory folder. set_path, called on an open's
 * confirmation or by the caller after a written save, splits a chosen path back into folder and
 * name and rewrites the record through save_last. fix_folder runs before a dialog so that it
 * starts in an existing folder. The two file dialog functions only pack their arguments into one
 * request for qoFileDialog_show.
 */
#include "framework/ui/path_dialog.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/bytes_le.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/first_error.h"
#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/ui/words.h"
#include "framework/platform/os/environment.h"

namespace {

// The subfolder of the memory folder holding one record file per memory key.
const char16_t* const kMemoryFolder = u"pathdlg-last";
constexpr int kTextBytesMax = qoPath_max * 2; // 518

// A text counts as given only when it is non-null and has a first unit, so a key or name that is
// present but empty acts as none.
bool present(const char16_t* t) {
    return t && t[0];
}

// folder + '/' + name into a 260-unit buffer; the root "/" takes the name directly. Refuses a
// result over 259 units rather than cutting it.
bool join(char16_t* out, const char16_t* folder, const char16_t* name) {
    // Example: folder "/a" (2 units) and name "b.txt" (5) give total 2 + 1 + 5 = 8 and "/a/b.txt";
    // folder "/" gives 1 + 0 + 5 = 6 and "/b.txt".
    const int f = qoWide_get_length(folder);
    const int n = qoWide_get_length(name);
    const bool root = f == 1 && folder[0] == u'/';
    const int total = f + (root ? 0 : 1) + n;
    // total leaves out the terminator, so at most 259 units plus the zero fit the 260-unit buffer.
    if (total > qoPath_max) return false;
    std::memcpy(out, folder, sizeof(char16_t) * static_cast<size_t>(f));
    int at = f;
    if (!root) out[at++] = u'/';
    std::memcpy(out + at, name, sizeof(char16_t) * static_cast<size_t>(n));
    out[total] = 0;
    return true;
}

// The folder part of a path into a 260-unit buffer: "/a/b" gives "/a", "/b" gives "/".
bool folder_of(const char16_t* path, char16_t* out) {
    // The length is checked before qoWide_copy so the copy stays inside the 260-unit buffer.
    if (!path || qoWide_get_length(path) > qoPath_max || !qoWide_copy(out, path)) return false;
    if (!qoPath_remove_file_name(out)) return false;
    // An empty remainder would read as no folder at all, so callers get the root instead.
    if (!out[0]) {
        out[0] = u'/';
        out[1] = 0;
    }
    return true;
}

// Copies a filter list ended by two zeros; the scan stops at the first adjacent pair. Example:
// u"A\0*.a\0\0" stops at n = 5, the zero after "*.a" followed by the extra zero, and 7 units are
// copied. The caller must pass a non-null filter.
bool dup_filter(char16_t** out, const char16_t* filter) {
    int n = 0;
    while (filter[n] || filter[n + 1])
        ++n;
    n += 2; // the last text's zero and the extra zero
    *out = static_cast<char16_t*>(std::malloc(sizeof(char16_t) * static_cast<size_t>(n)));
    if (!*out) return false;
    std::memcpy(*out, filter, sizeof(char16_t) * static_cast<size_t>(n));
    return true;
}

// One length-prefixed text; at advances past it.
bool read_text(const unsigned char* bytes, int size, int* at, char16_t* out) {
    // The record layout: a 4-byte little-endian signed length in bytes, then that many bytes of
    // UTF-16 units, low byte first.
    if (size - *at < 4) return false;
    const int32_t len = le32s(bytes + *at);
    *at += 4;
    // An odd length is not whole units, a length over kTextBytesMax would pass the 260-unit
    // buffer, and the last test keeps the loop inside the record. Example: length 518 gives 259
    // units with the terminator at out[259].
    if (len < 0 || (len & 1) || len > kTextBytesMax || size - *at < len) return false;
    const int units = len / 2;
    for (int i = 0; i < units; ++i)
        out[i] = static_cast<char16_t>(bytes[*at + 2 * i] | bytes[*at + 2 * i + 1] << 8);
    out[units] = 0;
    *at += len;
    return true;
}

// Writes what read_text reads: units * 2 as a little-endian 32-bit length, then each unit low byte
// first, so a 3-unit folder writes 06 00 00 00 and six bytes.
bool write_text(qoDesc* d, const char16_t* text) {
    const int units = qoWide_get_length(text);
    unsigned char head[4];
    const uint32_t len = static_cast<uint32_t>(units * 2);
    for (int i = 0; i < 4; ++i)
        head[i] = static_cast<unsigned char>(len >> (8 * i));
    // Any short write ends the record here; save_last then abandons the file.
    if (!d->write(head, 1, 4)) return false;
    for (int i = 0; i < units; ++i) {
        const unsigned char unit[2] = {static_cast<unsigned char>(text[i]),
                                       static_cast<unsigned char>(text[i] >> 8)};
        if (!d->write(unit, 1, 2)) return false;
    }
    return true;
}

// Records a dialog called in the wrong mode, naming it by its title converted with
// qoText_wide_to_acp, or with nothing after the colon when there is no title or it cannot be
// converted; the converted text is freed afterwards.
void record_mode_error(const char16_t* title) {
    char* narrow = nullptr;
    if (title && qoText_wide_to_acp(title, &narrow, nullptr)) {
        qoError_set("pth-dlg-mode:%s", narrow);
        std::free(narrow);
    } else {
        qoError_set("pth-dlg-mode:%s", "");
    }
}

// Both public wrappers share this: a null path is refused before the presenter is reached;
// otherwise every argument goes unchanged into one request whose path buffer the dialog fills.
bool run_file_dialog(bool save, rzpWindow* owner, char16_t* path, const char16_t* folder,
                     const char16_t* title, const char16_t* default_extension, const char16_t* filter) {
    if (!path) return false;
    qoFileDialogRequest r;
    r.save = save;
    r.folder = folder;
    r.title = title;
    r.default_extension = default_extension;
    r.filter = filter;
    r.path = path;
    return qoFileDialog_show(owner, &r);
}

} // namespace

bool qoFileDialog_open(rzpWindow* owner, char16_t* path, const char16_t* folder, const char16_t* title,
                       const char16_t* default_extension, const char16_t* filter) {
    return run_file_dialog(false, owner, path, folder, title, default_extension, filter);
}

bool qoFileDialog_save(rzpWindow* owner, char16_t* path, const char16_t* folder, const char16_t* title,
                       const char16_t* default_extension, const char16_t* filter) {
    return run_file_dialog(true, owner, path, folder, title, default_extension, filter);
}

// Both outputs are emptied before any check, so a missing or bad record leaves empty texts rather
// than stale ones; the name is read only after the folder was.
bool qoPathDialog_parse_memory(const unsigned char* bytes, int size, char16_t* folder, char16_t* name) {
    if (!folder || !name) return false;
    folder[0] = 0;
    name[0] = 0;
    if (!bytes || size < 0) return false;
    int at = 0;
    return read_text(bytes, size, &at, folder) && read_text(bytes, size, &at, name);
}

// Returns the object to its uninitialised state and frees every owned text; the pointers are
// nulled, so a second call, including the destructor's, only frees null, which std::free accepts.
void qoPathDialog::release() {
    initialised_ = false;
    mode_ = 0;
    memory_ = nullptr;
    for (char16_t** p : {&folder_, &name_, &default_folder_, &key_, &filter_, &extension_, &title_}) {
        std::free(*p);
        *p = nullptr;
    }
}

// The given texts are copied in order and the first failed copy stops the chain; release then
// frees what was copied, so a failed init leaves nothing allocated and may be tried again. The
// mode is stored unchecked; the dialogs test it.
bool qoPathDialog::init(int mode, qoFile2* memory_folder, const char16_t* filter,
                        const char16_t* default_extension, const char16_t* memory_key, const char16_t* title,
                        const char16_t* default_folder) {
    if (initialised_) return false;
    bool ok = (!filter || dup_filter(&filter_, filter)) &&
              (!default_extension || qoWide_dup(&extension_, default_extension)) &&
              (!memory_key || qoWide_dup(&key_, memory_key)) && (!title || qoWide_dup(&title_, title)) &&
              (!default_folder || qoWide_dup(&default_folder_, default_folder));
    if (ok) {
        const int bytes = qoPath_buffer * static_cast<int>(sizeof(char16_t));
        ok = qoMem_zero_alloc(&folder_, bytes) && qoMem_zero_alloc(&name_, bytes);
        // Only a failed allocation of the two path buffers sets this error text; a failed copy
        // above sets none here.
        if (!ok) qoError_set("** qoMEM **");
    }
    if (!ok) {
        release();
        return false;
    }
    mode_ = mode;
    memory_ = memory_folder;
    initialised_ = true;
    return true;
}

// Both buffers are cleared first, so every failure leaves them empty or partly read. At most 2 *
// (518 + 4) = 1044 bytes are taken from the file.
bool qoPathDialog::load_last(bool clear_name) {
    if (!initialised_ || !present(key_) || !memory_) return false;
    folder_[0] = 0;
    name_[0] = 0;
    qoDesc* d = nullptr;
    // A missing record fails here, before anything is allocated.
    if (!memory_->open_r(&d, kMemoryFolder, key_, nullptr)) return false;
    int size = 0;
    bool ok = d->get_size(&size) && size >= 0;
    unsigned char* bytes = nullptr;
    // An empty file skips the read; bytes stays null and parse_memory then fails on it, so an
    // empty record counts as malformed.
    if (ok && size > 0) {
        // Two texts of at most 518 bytes and their lengths: nothing past that is read.
        const int take = size < 2 * (kTextBytesMax + 4) ? size : 2 * (kTextBytesMax + 4);
        bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(take)));
        ok = bytes && d->read(bytes, 1, take);
        size = take;
    }
    // The descriptor is closed before parsing, whether or not the read worked.
    d->close_and_delete();
    ok = ok && qoPathDialog_parse_memory(bytes, size, folder_, name_);
    std::free(bytes);
    // clear_name applies only after a good read, keeping the folder while forgetting the file.
    if (ok && clear_name) name_[0] = 0;
    return ok;
}

bool qoPathDialog::save_last() {
    if (!initialised_ || !present(key_) || !memory_) return false;
    qoDesc* d = nullptr;
    if (!memory_->open_w(&d, kMemoryFolder, key_, nullptr)) return false;
    // On a failed write the file is abandoned and deleted rather than closed, so the earlier
    // record stays in place.
    if (!write_text(d, folder_) || !write_text(d, name_)) {
        d->abandon();
        delete d;
        return false;
    }
    // A failed close counts as a failed save.
    return d->close_and_delete();
}

void qoPathDialog::fix_folder() {
    if (!initialised_) return;
    // The folder is kept only when it is given and exists or is a drive root.
    if (present(folder_) && (qoPath_is_folder(folder_) || qoPath_is_drive_root(folder_))) return;
    if (present(default_folder_) && qoPath_is_folder(default_folder_) &&
        qoWide_get_length(default_folder_) <= qoPath_max) {
        qoWide_copy(folder_, default_folder_);
        return;
    }
    char16_t desktop[qoPath_buffer];
    if (qoShell_get_desktop_folder(desktop) && qoPath_is_folder(desktop)) {
        qoWide_copy(folder_, desktop);
        return;
    }
    // folder_ is emptied first so that, when HOME is unset or cannot be converted, it ends empty
    // rather than holding the missing folder.
    folder_[0] = 0;
    const char* home = rzp_env("HOME");
    char16_t wide[qoPath_buffer];
    if (home && qoPath_from_os(home, wide)) qoWide_copy(folder_, wide);
}

bool qoPathDialog::dialog_open(rzpWindow* window, char16_t* path) {
    // The mode is tested before initialisation, so an uninitialised object, whose mode is 0, also
    // records a mode error.
    if (mode_ != qoPATHDLG_OPEN) {
        record_mode_error(title_);
        return false;
    }
    if (!initialised_ || !path) return false;
    fix_folder();
    // path is emptied so the open dialog starts from the folder alone, with no file name.
    path[0] = 0;
    if (!qoFileDialog_open(window, path, folder_, title_, extension_, filter_)) return false;
    // The choice stands even when it cannot be remembered.
    set_path(path);
    return true;
}

// Unlike get_save_path, the choice is remembered right after the dialog, before anything is
// written.
bool qoPathDialog::dialog_save(rzpWindow* window, char16_t* path, const char16_t* suggested_name) {
    if (!ask_save(window, path, suggested_name)) return false;
    set_path(path);
    return true;
}

bool qoPathDialog::ask_save(rzpWindow* window, char16_t* path, const char16_t* suggested_name) {
    if (mode_ != qoPATHDLG_SAVE) {
        record_mode_error(title_);
        return false;
    }
    if (!initialised_ || !path) return false;
    char16_t given_folder[qoPath_buffer];
    // A given path whose folder exists wins: its name stays in path as it is, and folder_ moves to
    // that folder in memory only, without writing the record.
    if (present(path) && folder_of(path, given_folder) && qoPath_is_folder(given_folder)) {
        qoWide_copy(folder_, given_folder);
    } else {
        fix_folder();
        // Example: with no remembered name and no suggestion, folder "/home/u" gives
        // "/home/u/NoName".
        const char16_t* file = present(name_) ? name_ : present(suggested_name) ? suggested_name : u"NoName";
        // A join too long for a path starts the dialog without a name rather than a cut one.
        if (!join(path, folder_, file)) path[0] = 0;
    }
    return qoFileDialog_save(window, path, folder_, title_, extension_, filter_);
}

bool qoPathDialog::get_save_path(rzpWindow* window, bool always_ask, char16_t* path,
                                 const char16_t* suggested_name) {
    if (!initialised_ || !path) return false;
    if (!always_ask && present(folder_) && present(name_)) {
        // Joined in a local buffer so that a failed join leaves path untouched for ask_save.
        char16_t joined[qoPath_buffer];
        if (join(joined, folder_, name_)) {
            qoWide_copy(path, joined);
            return true;
        }
    }
    // The document's file changes only once it has been written there: the caller remembers it.
    return ask_save(window, path, suggested_name);
}

bool qoPathDialog::set_path(const char16_t* path) {
    // The path is bounded before folder_of copies it; the name and folder are written only after
    // both parts were found, so a failure leaves both as they were.
    if (!path || !folder_ || !name_ || qoWide_get_length(path) > qoPath_max) return false;
    const char16_t* file = qoPath_find_file_name(path);
    char16_t folder[qoPath_buffer];
    if (!file || !folder_of(path, folder)) return false;
    qoWide_copy(name_, file);
    // Example: "/a/b.txt" gives name "b.txt" and folder "/a"; a folder that no longer exists is
    // then replaced by fix_folder before the record is written, and the result is save_last's.
    qoWide_copy(folder_, folder);
    fix_folder();
    return save_last();
}

bool qoPathDialog::get_path(char16_t* out, int size) const {
    if (!out || size <= 0 || !present(folder_) || !present(name_)) return false;
    char16_t joined[qoPath_buffer];
    // size counts the terminator: a join of 8 units needs size 9 or more.
    if (!join(joined, folder_, name_) || qoWide_get_length(joined) >= size) return false;
    qoWide_copy(out, joined);
    return true;
}

bool qoPathDialog::get_name(char16_t* out) const {
    // out must hold a name of up to 259 units and its terminator.
    if (!out || !present(name_)) return false;
    return qoWide_copy(out, name_);
}

bool qoPathDialog::get_ext(char16_t* out) const {
    // The extension was copied at init without a bound, so its length is checked here before
    // copying into out.
    if (!out || !present(extension_) || qoWide_get_length(extension_) > qoPath_max) return false;
    return qoWide_copy(out, extension_);
}

bool qoPathDialog::set_name(const char16_t* name) {
    // The name is changed in memory only; it reaches the record on the next save_last.
    if (!name_ || !name || qoWide_get_length(name) > qoPath_max) return false;
    return qoWide_copy(name_, name);
}

void qoPathDialog::clear_name() {
    // Also a no-op before init, when name_ is still null.
    if (name_) name_[0] = 0;
}

bool qoOutput_refuse_document_file(rzpWindow* owner, const char16_t* target, const char16_t* document) {
    // No box and false for a null target, a document without a file or another file; only a match
    // with the document shows the warning.
    if (!target || !document || !document[0] || !qoPath_is_same_file(target, document)) return false;
    char16_t text[qoPath_buffer * 2];
    const char16_t* format = local_is_japanese()
                                 ? u"%s は編集中のファイルです。\r\n出力先には選べません。"
                                 : u"%s is the file being edited.\r\nChoose another file to output to.";
    if (!qoWide_format_path(text, format, target)) {
        // A path near the limit makes the message too long for one buffer: the file name alone.
        const char16_t* name = qoPath_find_file_name(target);
        // When even the file name does not fit, the box appears with an empty text.
        if (!qoWide_format_path(text, format, name && name[0] ? name : u"?")) text[0] = 0;
    }
    local_message_box(owner, text, u"error", qoMB_ICONWARNING);
    return true;
}
