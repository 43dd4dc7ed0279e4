/*
 * Keeps the interface language as a row of qoLocalizeTable and the folder built from a base path
 * for that row. The first row comes from the user's locale at init; later rows come from
 * set_language, read_language or write_language, and each of these calls update_folder.
 * update_folder frees and rebuilds the folder only while initialised. qoLocalizeWindow owns one
 * words table loaded from a description. It looks a key up by converting it to the table's
 * encoding and reading the matching row's translation, and it remembers the first key that had
 * none.
 */
#include "framework/media/localize.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/base/desc.h"
#include "framework/base/first_error.h"
#include "framework/base/path.h"
#include "framework/base/system.h"
#include "framework/base/text.h"
#include "framework/media/text_table.h"

// row_of_locale_answer returns indices into this order, so moving a row changes which language a
// locale answer selects.
const qoLocalizeTableRow qoLocalizeTable[qoLANGUAGE_COUNT] = {
    {"ENGLISH", u"en"}, {"JAPANESE", u"ja"}, {"CHINESE", u"zh-Hans"}, {"FRENCH", u"fr"},  {"ITALIAN", u"it"},
    {"GERMAN", u"de"},  {"SPANISH", u"es"},  {"PORTUGUES", u"pt"},    {"RUSSIAN", u"ru"},
};

namespace {

// The locale answers 0 other, 1 Japanese, 2 Spanish, 3 German; the table orders its rows
// differently.
int row_of_locale_answer(int answer) {
    // For example, answer 2 gives row 6, the SPANISH row. Any answer outside 0-3 gives
    // qoLANGUAGE_NONE, which leaves init with no folder.
    switch (answer) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 6;
    case 3:
        return 5;
    default:
        return qoLANGUAGE_NONE;
    }
}

} // namespace

// row_ is kept, but a later init sets it again from the locale.
void qoLocalize::release() {
    initialised_ = false;
    std::free(base_);
    std::free(folder_);
    base_ = nullptr;
    folder_ = nullptr;
}

bool qoLocalize::init(const char16_t* base) {
    // An empty base would make the folder "/xx.lproj", the root of the file system.
    if (initialised_ || !base || !base[0]) return false;
    if (!qoWide_dup(&base_, base)) {
        release();
        return false;
    }
    // With qoLANGUAGE_NONE the folder stays null and init still succeeds; only a chosen language
    // whose folder could not be built fails it.
    row_ = row_of_locale_answer(qoLang_from_user_locale());
    // Must come before update_folder, which does nothing while not initialised.
    initialised_ = true;
    update_folder();
    if (row_ != qoLANGUAGE_NONE && !folder_) {
        release();
        return false;
    }
    return true;
}

bool qoLocalize::set_language(int row) {
    if (!initialised_ || row < 0 || row >= qoLANGUAGE_COUNT) return false;
    // The row stays changed even when the folder then cannot be built and false is returned.
    row_ = row;
    update_folder();
    return folder_ != nullptr;
}

void qoLocalize::update_folder() {
    if (!initialised_) return;
    std::free(folder_);
    folder_ = nullptr;
    if (row_ < 0 || row_ >= qoLANGUAGE_COUNT) return;
    char16_t path[qoPath_buffer];
    // A base too long for a path leaves no folder rather than a cut one.
    if (!qoWide_format_path(path, u"%s/%s.lproj", base_, qoLocalizeTable[row_].code)) return;
    if (!qoWide_dup(&folder_, path)) {
        folder_ = nullptr;
        qoError_set("strt-alc");
    }
}

// Does not check initialisation; before init the row is set but update_folder leaves no folder. A
// name that matches no row leaves the row as it was.
bool qoLocalize::read_language(qoDesc* desc) {
    if (!desc) return false;
    int32_t count = 0;
    if (!desc->read(&count, 4, 1)) return false;
    if (count < 0 || count > qoLANGUAGE_NAME_MAX) return false;
    char name[qoLANGUAGE_NAME_MAX + 1] = {};
    if (count > 0 && !desc->read(name, 1, count)) return false;
    for (int row = 0; row < qoLANGUAGE_COUNT; row++) {
        const char* want = qoLocalizeTable[row].name;
        // The length test makes the match exact. For example, count 6 with "ENGLIS" fails even
        // though it is a prefix of "ENGLISH".
        if (static_cast<int>(std::strlen(want)) == count &&
            std::memcmp(want, name, static_cast<size_t>(count)) == 0) {
            row_ = row;
            update_folder();
            return true;
        }
    }
    return false;
}

bool qoLocalize::write_language(int row, qoDesc* desc) {
    if (!initialised_ || !desc || row < 0 || row >= qoLANGUAGE_COUNT) return false;
    // The result is ignored, so the name is written even when no folder could be built.
    set_language(row);
    const char* name = qoLocalizeTable[row].name;
    const int32_t count = static_cast<int32_t>(std::strlen(name));
    return desc->write(&count, 4, 1) && desc->write(name, 1, count);
}

// ---- key mark and words table -------------------------------------------------------------

bool qoWords_compare_key_mark(const char16_t* text, int* result) {
    if (!text || !result) return false;
    static const char16_t mark[2] = {u'*', u'-'};
    *result = 0;
    // The loop stops at the text's end, so "*" and the empty text both compare as 0.
    for (int i = 0; i < 2 && text[i]; i++) {
        if (text[i] != mark[i]) {
            *result = text[i] < mark[i] ? -1 : 1;
            break;
        }
    }
    return true;
}

bool qoLocalizeWindow::is_not_key(const char16_t* text) {
    int result = 0;
    // A null text fails the comparison and so counts as not a key.
    return !qoWords_compare_key_mark(text, &result) || result != 0;
}

void qoLocalizeWindow::release() {
    std::free(missing_key_);
    missing_key_ = nullptr;
    delete table_;
    table_ = nullptr;
}

bool qoLocalizeWindow::load_words(qoDesc* words, bool utf8) {
    release();
    if (!words) return false;
    table_ = new (std::nothrow) qoTextTable(';', '"', '"', '\\');
    if (!table_) {
        qoError_set("** qoMEM **");
        return false;
    }
    // On a failed load the table is deleted, so find_text answers false until a later load
    // succeeds.
    if (table_->load(words, utf8)) return true;
    delete table_;
    table_ = nullptr;
    return false;
}

bool qoLocalizeWindow::find_text(qoTextHolder* holder, const char16_t* key) const {
    if (!holder || !key || !table_) return false;
    // The key is asked for in the table's own encoding and the translation read back from it.
    const bool utf8 = table_->is_utf8();
    char* narrow = nullptr;
    if (!(utf8 ? qoText_wide_to_utf8(key, &narrow, nullptr) : qoText_wide_to_acp(key, &narrow, nullptr)))
        return false;
    const char* value = nullptr;
    // The value points into the table, so it stays valid after the narrow key is freed.
    const bool found = narrow && table_->get_value(&value, 1, 0, narrow);
    std::free(narrow);
    if (!found) return false;
    return utf8 ? holder->set_utf8(value) : holder->set_acp(value);
}

void qoLocalizeWindow::note_missing_key(const char16_t* key) {
    // Only the first missing key is kept until release or load_words clears it.
    if (missing_key_ || !key) return;
    if (!qoWide_dup(&missing_key_, key)) missing_key_ = nullptr;
}
