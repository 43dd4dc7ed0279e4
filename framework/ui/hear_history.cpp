#include "framework/ui/hear_history.h"

#include <cstdlib>
#include <cstring>

#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/text.h"
#include "framework/media/text_table.h"
#include "framework/platform/os/files.h"

namespace {

constexpr const char16_t* kFolder = u"hear-select";

bool same(const char16_t* a, const char16_t* b) {
    return !qoWide_differs(a, b);
}

// One line of the file as a path: valid UTF-8 that fits, absolute.
bool take_line(const char* line, char16_t* out) {
    out[0] = 0;
    int bytes = 0;
    if (!line || !line[0] || !qoUtf8_get_byte_length(line, &bytes)) return false;
    // Each unit takes at least one byte: a longer line cannot fit.
    if (bytes > 4 * qoPath_max) return false;
    char16_t* wide = nullptr;
    int units = 0;
    if (!qoText_utf8_to_wide_n(line, bytes, &wide, &units)) return false;
    const bool ok =
        units > 0 && units <= qoPath_max && qoWide_get_length(wide) == units && qoPath_is_absolute(wide);
    if (ok) std::memcpy(out, wide, static_cast<size_t>(units + 1) * sizeof(char16_t));
    std::free(wide);
    return ok;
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
    if (!desc || !table.load_lines(desc, true, most)) return false;
    int rows = 0;
    if (!table.get_row_count(&rows)) return false;
    char16_t path[qoPath_buffer];
    for (int r = 0; r < rows; ++r) {
        const char* line = nullptr;
        if (!table.get_cell(&line, r, 0)) continue;
        if (r == 0) {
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
    for (int i = -1; i < count_; ++i) {
        const char16_t* text = i < 0 ? folder_ : files_[i];
        char* utf8 = nullptr;
        int bytes = 0;
        if (!qoText_wide_to_utf8(text, &utf8, &bytes)) return false;
        const bool ok = (bytes == 0 || desc->write(utf8, 1, bytes)) && desc->write("\n", 1, 1);
        std::free(utf8);
        if (!ok) return false;
    }
    return true;
}

bool rezonaHearHistory::save(const qoFile2* temp, const char16_t* key) const {
    if (!temp || !key_is_name(key)) return false;
    qoDesc* d = nullptr;
    if (!temp->open_w(&d, kFolder, key, nullptr)) return false;
    if (!write(d)) {
        d->abandon();
        delete d;
        return false;
    }
    return d->close_and_delete();
}

bool rezonaHearHistory::add(const char16_t* path) {
    const int length = qoWide_get_length(path);
    if (length < 1 || length > qoPath_max) return false;
    int at = count_ < k_max ? count_ : k_max - 1;
    for (int i = 0; i < count_; ++i) {
        if (same(files_[i], path)) {
            at = i;
            break;
        }
    }
    if (at == count_) ++count_;
    for (int i = at; i > 0; --i)
        std::memcpy(files_[i], files_[i - 1], sizeof files_[i]);
    std::memcpy(files_[0], path, static_cast<size_t>(length + 1) * sizeof(char16_t));
    return true;
}

bool rezonaHearHistory::set_folder(const char16_t* folder) {
    const int length = qoWide_get_length(folder);
    if (!folder || length > qoPath_max) return false;
    std::memcpy(folder_, folder, static_cast<size_t>(length + 1) * sizeof(char16_t));
    return true;
}
