/*
 * Keeps the selection dialog's last folder and up to k_max chosen files, newest first, in fixed
 * arrays. load opens the named file under the temp folder and read parses it line by line,
 * dropping any line that fails a check. add and set_folder change the arrays in memory. save
 * writes them back through write, with the folder line first.
 */
#include "framework/ui/hear_history.h"

#include <cstdlib>
#include <cstring>

#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/media/text_table.h"
#include "framework/platform/os/files.h"

namespace {

constexpr const char16_t* kFolder = u"hear-select";

bool same(const char16_t* a, const char16_t* b) {
    return !qoWide_differs(a, b);
}

// One line of the file as a path: its bytes as a name keeps them (qoPath_from_os), absolute,
// within a path's length.
bool take_line(const char* line, char16_t* out) {
    // The output is emptied on every failure, so a refused line never leaves a partial path
    // behind.
    out[0] = 0;
    if (!line || !line[0] || !qoPath_from_os(line, out)) {
        out[0] = 0;
        return false;
    }
    return qoPath_is_absolute(out);
}

bool is_regular_file(const char16_t* path) {
    char* os = nullptr;
    if (!qoPath_to_os(path, &os)) return false;
    const bool ok = rzp_is_regular_file(os);
    std::free(os);
    return ok;
}

bool key_is_name(const char16_t* key) {
    if (!key || !key[0]) return false;
    for (const char16_t* p = key; *p; ++p)
        if (*p == u'/') return false;
    // Together with the slash test, this keeps the key a single name directly inside hear-select.
    return !same(key, u".") && !same(key, u"..");
}

} // namespace

void rezonaHearHistory::clear() {
    folder_[0] = 0;
    for (auto& f : files_)
        f[0] = 0;
    count_ = 0;
}

const char16_t* rezonaHearHistory::get_file(int index) const {
    return index >= 0 && index < count_ ? files_[index] : nullptr;
}

bool rezonaHearHistory::read(qoDesc* desc) {
    clear();
    qoTextTable table;
    // Nothing larger than the longest history written is read: the folder and k_max files,
    // each of the longest UTF-8 form and a line end (CR LF allowed).
    constexpr int most = (k_max + 1) * (qoPath_utf8_max + 2);
    if (!desc || !table.load_byte_lines(desc, most)) return false;
    int rows = 0;
    if (!table.get_row_count(&rows)) return false;
    char16_t path[qoPath_buffer];
    for (int r = 0; r < rows; ++r) {
        const char* line = nullptr;
        if (!table.get_cell(&line, r, 0)) continue;
        if (r == 0) {
            // Row 0 is only ever the folder; if it is not an existing folder it is dropped and the
            // files are still read.
            if (take_line(line, path) && qoPath_is_folder(path)) qoWide_copy(folder_, path);
            continue;
        }
        if (count_ == k_max) break;
        if (!take_line(line, path) || !is_regular_file(path)) continue;
        bool repeated = false;
        for (int i = 0; i < count_ && !repeated; ++i)
            repeated = same(files_[i], path);
        if (!repeated) qoWide_copy(files_[count_++], path);
    }
    // Success means the table loaded, even when every line was dropped.
    return true;
}

bool rezonaHearHistory::load(const qoFile2* temp, const char16_t* key) {
    clear();
    if (!temp || !key_is_name(key)) return false;
    qoDesc* d = nullptr;
    if (!temp->open_r(&d, kFolder, key, nullptr)) return false;
    const bool ok = read(d);
    d->close_and_delete();
    return ok;
}

bool rezonaHearHistory::write(qoDesc* desc) const {
    if (!desc) return false;
    // Index −1 stands for the folder line. An empty folder still writes its line end, so the files
    // always begin on the second line.
    for (int i = -1; i < count_; ++i) {
        const char16_t* text = i < 0 ? folder_ : files_[i];
        // The name's own bytes, kept bytes too, as the file system has them.
        char* os = nullptr;
        if (text[0] && !qoPath_to_os(text, &os)) return false;
        const size_t bytes = os ? std::strlen(os) : 0;
        const bool ok =
            (bytes == 0 || desc->write(os, 1, static_cast<int>(bytes))) && desc->write("\n", 1, 1);
        std::free(os);
        if (!ok) return false;
    }
    return true;
}

bool rezonaHearHistory::save(const qoFile2* temp, const char16_t* key) const {
    if (!temp || !key_is_name(key)) return false;
    qoDesc* d = nullptr;
    if (!temp->open_w(&d, kFolder, key, nullptr)) return false;
    if (!write(d)) {
        // Abandoning the descriptor, rather than closing it, leaves the old history file in place.
        d->abandon();
        delete d;
        return false;
    }
    return d->close_and_delete();
}

bool rezonaHearHistory::add(const char16_t* path) {
    const int length = qoWide_get_length(path);
    if (length < 1 || length > qoPath_max) return false;
    // A new path takes the next free slot, or the last one once the list is full, so the oldest
    // entry is overwritten.
    int at = count_ < k_max ? count_ : k_max - 1;
    for (int i = 0; i < count_; ++i) {
        if (same(files_[i], path)) {
            at = i;
            break;
        }
    }
    if (at == count_) ++count_;
    // Entries above the slot shift down by one. For a path found at 5, entries 0..4 move to 1..5
    // over its old copy; for a full list of 20, entry 19 is dropped.
    for (int i = at; i > 0; --i)
        std::memcpy(files_[i], files_[i - 1], sizeof files_[i]);
    std::memcpy(files_[0], path, static_cast<size_t>(length + 1) * sizeof(char16_t));
    return true;
}

bool rezonaHearHistory::set_folder(const char16_t* folder) {
    const int length = qoWide_get_length(folder);
    // An empty folder is accepted; it is written back as an empty first line.
    if (!folder || length > qoPath_max) return false;
    std::memcpy(folder_, folder, static_cast<size_t>(length + 1) * sizeof(char16_t));
    return true;
}
