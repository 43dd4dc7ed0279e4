// The interface language: which of nine languages is shown, and the folder of that language's
// files ("<base>/<code>.lproj"), which qoFile2::open_localized_r opens files in. Beside it,
// qoLocalizeWindow keeps a words table and replaces key texts (starting with the key mark
// "*-") by their translations.
#pragma once

#include "framework/base/file2.h"

class qoDesc;
class qoTextHolder;
class qoTextTable;

struct qoLocalizeTableRow {
    const char* name;     // as stored in settings files
    const char16_t* code; // the folder's name without ".lproj"
};

enum : int {
    qoLANGUAGE_COUNT = 9,
    qoLANGUAGE_NONE = 9,
    qoLANGUAGE_NAME_MAX = 31, // bytes of a stored language name
};

// ENGLISH en, JAPANESE ja, CHINESE zh-Hans, FRENCH fr, ITALIAN it, GERMAN de, SPANISH es,
// PORTUGUES pt, RUSSIAN ru, in that order.
extern const qoLocalizeTableRow qoLocalizeTable[qoLANGUAGE_COUNT];

class qoLocalize : public qoLanguageFolder {
  public:
    qoLocalize() = default;
    ~qoLocalize() { release(); }
    qoLocalize(const qoLocalize&) = delete;
    qoLocalize& operator=(const qoLocalize&) = delete;

    void release();
    // Copies the base and takes the first language from the user's locale: Japanese, Spanish
    // or German when the locale is one of those, English otherwise. Fails when initialised or
    // for a null or empty base.
    bool init(const char16_t* base);
    // Rows 0-8; false when not initialised or when the folder cannot be built.
    bool set_language(int row);
    // Rebuilds the language folder from the base and the row's code; without a language the
    // folder is null.
    void update_folder();
    // An int32 byte count (0-31) and the name; sets the row whose name matches exactly.
    bool read_language(qoDesc* desc);
    // Sets the row and writes its name as an int32 byte count and the bytes.
    bool write_language(int row, qoDesc* desc);

    int get_language() const { return row_; }
    bool is_initialised() const { return initialised_; }
    // Null when not initialised.
    const char16_t* get_folder() const override { return initialised_ ? folder_ : nullptr; }

  private:
    bool initialised_ = false;
    int row_ = qoLANGUAGE_NONE;
    char16_t* base_ = nullptr;
    char16_t* folder_ = nullptr;
};

// Compares the first two characters of the text (fewer when it is shorter) with "*-": 0 when
// equal, -1 or 1 by the first differing character. Fails for null.
bool qoWords_compare_key_mark(const char16_t* text, int* result);

class qoLocalizeWindow {
  public:
    qoLocalizeWindow() = default;
    ~qoLocalizeWindow() { release(); }
    qoLocalizeWindow(const qoLocalizeWindow&) = delete;
    qoLocalizeWindow& operator=(const qoLocalizeWindow&) = delete;

    // Frees the missing key and the words table.
    void release();
    // Drops the previous missing key and table and loads a words table (marks semicolon,
    // double quote, double quote, backslash).
    bool load_words(qoDesc* words, bool utf8);
    // The translation of a key: column 1 of the row whose column 0 is the key, into the
    // holder. The key is converted to the table's encoding.
    bool find_text(qoTextHolder* holder, const char16_t* key) const;
    // Remembers the first key that had no translation.
    void note_missing_key(const char16_t* key);
    const char16_t* get_missing_key() const { return missing_key_; }
    const qoTextTable* get_table() const { return table_; }

    // True unless the text starts with the key mark.
    static bool is_not_key(const char16_t* text);

  private:
    char16_t* missing_key_ = nullptr;
    qoTextTable* table_ = nullptr;
};
