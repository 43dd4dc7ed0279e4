/*
 * Keeps a newest-first list of up to n paths in fixed slots of k_path_units units and mirrors it
 * into a sub-menu, where item k carries command id ids[k]. set_menu binds the menu, file name, ids
 * and folder. Until it has, add, remove, remove_path, clear, get_path, load and save do nothing or
 * return false. add, remove, remove_path, clear and load rebuild the menu through show after
 * changing paths_ and count_. load and save read and write the file as k_magic followed by one
 * path per line.
 */
#include "composer/history.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/base/debug_log.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/media/text_table.h"

namespace {

// Paths are equal only when qoWide_differs finds no difference; this is the duplicate test of
// insert_top and remove_path.
bool same_path(const char16_t* a, const char16_t* b) {
    return !qoWide_differs(a, b);
}

// The path as a menu shows it: '&' doubled.
bool menu_text(const char16_t* path, char16_t* out, int size) {
    int o = 0;
    for (const char16_t* p = path; *p; ++p) {
        const int need = *p == u'&' ? 2 : 1;
        // Keeps one unit free for the terminator: with size 4, "a&b" fails at 'b' since 3 + 1 >=
        // 4, so it needs 5 units.
        if (o + need >= size) return false;
        out[o++] = *p;
        if (*p == u'&') out[o++] = u'&';
    }
    out[o] = 0;
    return true;
}

} // namespace

// Frees and nulls every buffer, so it may run again, as the destructor does; placeholder_id_ is
// left as it was.
void qohis::release() {
    std::free(file_name_);
    file_name_ = nullptr;
    std::free(ids_);
    ids_ = nullptr;
    std::free(paths_);
    paths_ = nullptr;
    count_ = 0;
    n_ = 0;
    menu_ = nullptr;
    folder_ = nullptr;
}

bool qohis::set_menu(rzpMenu* sub_menu, const char* file_name, int n, const int* ids, int placeholder_id,
                     const qoFile2* folder) {
    qoDebugLog_printf("qohis: set menu");
    if (n <= 0 || !ids || !file_name || !sub_menu) return false;
    // Rebinding drops the previous buffers and any entries held, leaving count_ at 0.
    release();
    file_name_ = static_cast<char*>(std::malloc(std::strlen(file_name) + 1));
    ids_ = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(n)));
    // calloc zeroes the n slots, so each starts as an empty string.
    paths_ = static_cast<char16_t(*)[k_path_units]>(std::calloc(static_cast<size_t>(n), sizeof *paths_));
    // One failed allocation releases the others and leaves the list unbound.
    if (!file_name_ || !ids_ || !paths_) {
        release();
        return false;
    }
    std::strcpy(file_name_, file_name);
    std::memcpy(ids_, ids, sizeof(int) * static_cast<size_t>(n));
    n_ = n;
    placeholder_id_ = placeholder_id;
    folder_ = folder;
    menu_ = sub_menu;
    return true;
}

void qohis::show() {
    if (!menu_) return;
    // Stops if a removal fails, so a menu that keeps its items cannot loop forever.
    while (rzp_menu_count(menu_) > 0)
        if (!rzp_menu_remove(menu_, 0)) break;
    if (count_ == 0) {
        rzp_menu_insert(menu_, 0, placeholder_id_, u"=");
        rzp_menu_enable(menu_, placeholder_id_, false);
        return;
    }
    for (int k = 0; k < count_; ++k) {
        char16_t text[k_path_units * 2];
        if (!menu_text(paths_[k], text, k_path_units * 2)) text[0] = 0;
        // Ids belong to positions, not paths: after an erase, a path moves to the id of the slot
        // above.
        rzp_menu_insert(menu_, k, ids_[k], text);
    }
}

void qohis::clear() {
    if (!menu_) return;
    qoDebugLog_printf("qohis: clear");
    // Only the count is reset; the buffers stay and no file is written.
    count_ = 0;
    show();
}

void qohis::erase(int k) {
    if (k < 0 || k >= count_) return;
    // Shifts later entries up one slot; the old last slot keeps a stale copy outside count_.
    for (int i = k; i + 1 < count_; ++i)
        std::memcpy(paths_[i], paths_[i + 1], sizeof *paths_);
    --count_;
}

bool qohis::insert_top(const char16_t* path) {
    const int len = qoWide_get_length(path);
    // Length 1 to 259, so the path and its terminator fit one slot.
    if (len <= 0 || len >= k_path_units) return false;
    // Walks downward so erase's shifting never skips an entry, and every equal path is removed.
    for (int k = count_ - 1; k >= 0; --k)
        if (same_path(paths_[k], path)) erase(k);
    // When full, the oldest entry is dropped by the shift below. With n_ = 3 and count_ = 3,
    // count_ becomes 2, slots 1 and 0 move to 2 and 1, the path goes to 0 and count_ is 3 again.
    if (count_ == n_) --count_;
    for (int i = count_; i > 0; --i)
        std::memcpy(paths_[i], paths_[i - 1], sizeof *paths_);
    std::memcpy(paths_[0], path, sizeof(char16_t) * static_cast<size_t>(len + 1));
    ++count_;
    return true;
}

void qohis::add(const char16_t* path) {
    if (!menu_ || !path || !*path) return;
    qoDebugLog_printf("qohis: add");
    if (insert_top(path)) show();
}

void qohis::remove(int id) {
    if (!menu_) return;
    qoDebugLog_printf("qohis: delete");
    // Searches all n_ ids, because an id names a position; a position at or past count_ holds no
    // entry, so nothing changes.
    for (int k = 0; k < n_; ++k) {
        if (ids_[k] != id) continue;
        if (k < count_) {
            erase(k);
            show();
        }
        return;
    }
}

void qohis::remove_path(const char16_t* path) {
    if (!menu_ || !path) return;
    qoDebugLog_printf("qohis: delete");
    for (int k = 0; k < count_; ++k) {
        if (same_path(paths_[k], path)) {
            erase(k);
            show();
            return;
        }
    }
}

bool qohis::get_path(int id, char16_t* out) const {
    if (!menu_ || !out) return false;
    qoDebugLog_printf("qohis: get path");
    for (int k = 0; k < count_; ++k) {
        if (ids_[k] == id) {
            // Copies the whole slot, so out must hold k_path_units units.
            std::memcpy(out, paths_[k], sizeof *paths_);
            return true;
        }
    }
    return false;
}

bool qohis::load() {
    if (!menu_) return false;
    qoDebugLog_printf("qohis: load");
    // Cleared first, so any failure leaves an empty history and the placeholder.
    count_ = 0;
    bool ok = false;
    char16_t* wide_name = nullptr;
    qoDesc* desc = nullptr;
    qoTextTable* table = new (std::nothrow) qoTextTable();
    // Nothing larger than the longest history the list writes is read: the first line and n
    // paths of the longest UTF-8 form, each with its line end.
    const int most = static_cast<int>(std::strlen(k_magic)) + 2 + n_ * (qoPath_utf8_max + 2);
    if (table && folder_ && qoText_acp_to_wide(file_name_, &wide_name, nullptr) &&
        folder_->open_r(&desc, nullptr, wide_name, nullptr) && table->load_byte_lines(desc, most)) {
        const char* magic = nullptr;
        // Rows after the first are read only when row 0 matches k_magic exactly.
        ok = table->get_cell(&magic, 0, 0) && std::strcmp(magic, k_magic) == 0;
        for (int i = 0; ok && i < n_; ++i) {
            const char* cell = nullptr;
            // Reads rows 1 to n_, stopping at the first missing or empty cell.
            if (!table->get_cell(&cell, i + 1, 0) || !*cell) break;
            // The name's bytes, kept where they are not UTF-8 (qoPath_from_os). A path too long
            // to open is dropped rather than cut into another one.
            if (qoPath_from_os(cell, paths_[count_])) ++count_;
        }
    }
    if (desc) desc->close_and_delete();
    delete table;
    std::free(wide_name);
    if (!ok) count_ = 0;
    show();
    return ok;
}

bool qohis::save() {
    if (!menu_) return false;
    qoDebugLog_printf("qohis: save");
    char16_t* wide_name = nullptr;
    qoDesc* desc = nullptr;
    bool ok = folder_ && qoText_acp_to_wide(file_name_, &wide_name, nullptr) &&
              folder_->open_w(&desc, nullptr, wide_name, nullptr);
    auto line = [&](const char* text) {
        const size_t bytes = std::strlen(text);
        // An empty text writes only the line end; desc is set whenever this runs, since ok guards
        // every call.
        return (bytes == 0 || desc->write(text, 1, static_cast<int>(bytes))) && desc->write("\r\n", 1, 2);
    };
    ok = ok && line(k_magic);
    for (int k = 0; ok && k < count_; ++k) {
        // The name's own bytes, as the file system has them, kept bytes too.
        char* os = nullptr;
        // A failed conversion stops the save; each converted name is freed before the next.
        ok = qoPath_to_os(paths_[k], &os) && line(os);
        std::free(os);
    }
    // On any failure the descriptor is abandoned and deleted instead of closed; otherwise the
    // result is that of close_and_delete.
    if (desc && !ok) {
        desc->abandon();
        delete desc;
    } else if (desc) {
        ok = desc->close_and_delete();
    }
    std::free(wide_name);
    return ok;
}
