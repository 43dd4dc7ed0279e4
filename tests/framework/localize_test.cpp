/*
 * Tests the localiser, which picks one of nine language rows from the user's locale or from a
 * stored name and builds the folder "<base>/<code>.lproj" for that row. It also tests file opening
 * that goes through that folder, and the word tables that map "*-" keys to translations. init must
 * come before set_language or write_language. release clears the folder, and after release init is
 * accepted again. The Env helper changes environment variables for one test and puts them back
 * when it goes out of scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bytes.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/media/localize.h"
#include "framework/base/text.h"
#include "framework/media/text_table.h"
#include "temp_dir.h"

using rztest::Bytes;
using rztest::TempDir;
using rztest::u16;

namespace {

// Sets (or with null unsets) environment variables for one test and puts them back.
struct Env {
    // One entry per set call: the name, whether it existed, and its old value.
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    std::vector<Saved> saved;
    // The old state is recorded before each change, even when the same name is set twice. Because
    // restoring runs in reverse, the state from before the first change is the one left at the
    // end.
    void set(const char* name, const char* value) {
        const char* v = std::getenv(name);
        saved.push_back({name, v != nullptr, v ? v : ""});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Env() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }
};

// A null folder becomes a printable marker. Building a u16string from a null pointer would be
// undefined.
std::u16string folder_of(const qoLocalize& l) {
    const char16_t* f = l.get_folder();
    return f ? f : u"<null>";
}

// Row order is what the stored language names and qoLANGUAGE_COUNT depend on. The names are
// expected exactly as written, including "PORTUGUES".
TEST(Localize, LanguageTableHasNineRowsInOrder) {
    const char* names[] = {"ENGLISH", "JAPANESE", "CHINESE",   "FRENCH", "ITALIAN",
                           "GERMAN",  "SPANISH",  "PORTUGUES", "RUSSIAN"};
    const char16_t* codes[] = {u"en", u"ja", u"zh-Hans", u"fr", u"it", u"de", u"es", u"pt", u"ru"};
    for (int i = 0; i < qoLANGUAGE_COUNT; i++) {
        EXPECT_STREQ(qoLocalizeTable[i].name, names[i]);
        EXPECT_EQ(std::u16string(qoLocalizeTable[i].code), codes[i]);
    }
}

// Only the language part of LANG counts, so "de_AT" gives German. "fr_FR", though French has a
// row, is expected to give row 0, the same as "C".
TEST(Localize, InitTakesTheFirstLanguageFromTheUserLocale) {
    struct {
        const char* lang;
        int row;
        const char16_t* folder;
    } cases[] = {
        {"ja_JP.UTF-8", 1, u"localize/ja.lproj"}, {"es_ES.UTF-8", 6, u"localize/es.lproj"},
        {"de_AT", 5, u"localize/de.lproj"},       {"fr_FR.UTF-8", 0, u"localize/en.lproj"},
        {"C", 0, u"localize/en.lproj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        Env env;
        // LC_ALL and LC_MESSAGES override LANG in POSIX locale lookup, so both are unset to let
        // LANG decide.
        env.set("LC_ALL", nullptr);
        env.set("LC_MESSAGES", nullptr);
        env.set("LANG", c.lang);
        qoLocalize l;
        ASSERT_TRUE(l.init(u"localize"));
        EXPECT_EQ(l.get_language(), c.row);
        EXPECT_EQ(folder_of(l), c.folder);
        EXPECT_FALSE(l.init(u"localize")) << "a second init is refused";
        l.release();
        EXPECT_EQ(folder_of(l), u"<null>");
        EXPECT_TRUE(l.init(u"other")) << "after release it starts again";
    }
    qoLocalize l;
    // A null or empty base is refused and leaves the language at qoLANGUAGE_NONE.
    EXPECT_FALSE(l.init(nullptr));
    EXPECT_FALSE(l.init(u""));
    EXPECT_EQ(l.get_language(), qoLANGUAGE_NONE);
}

TEST(Localize, SetLanguageBuildsTheFolderOfTheRow) {
    qoLocalize l;
    EXPECT_FALSE(l.set_language(1)) << "not initialised";
    EXPECT_EQ(folder_of(l), u"<null>");
    ASSERT_TRUE(l.init(u"localize"));
    for (int row = 0; row < qoLANGUAGE_COUNT; row++) {
        ASSERT_TRUE(l.set_language(row));
        EXPECT_EQ(folder_of(l), u"localize/" + std::u16string(qoLocalizeTable[row].code) + u".lproj");
    }
    ASSERT_TRUE(l.set_language(2));
    EXPECT_EQ(folder_of(l), u"localize/zh-Hans.lproj");
    // Rows outside 0 to 8 are refused.
    EXPECT_FALSE(l.set_language(9));
    EXPECT_FALSE(l.set_language(-1));
    EXPECT_EQ(l.get_language(), 2) << "a refused row changes nothing";

    // A base that leaves no room for the folder gives no folder rather than a cut one.
    qoLocalize longer;
    // The "/en.lproj" suffix adds 9 units, making 259, which fits. "/zh-Hans.lproj" adds 14,
    // making 264, which does not. A refused row then leaves no folder at all.
    const std::u16string base(250, u'b');
    ASSERT_TRUE(longer.init(base.c_str()));
    EXPECT_FALSE(longer.set_language(2));
    EXPECT_EQ(folder_of(longer), u"<null>");
    EXPECT_TRUE(longer.set_language(0)) << base.size() + 9 << " units still fit";
}

// The record is an int32 byte count followed by the name. A count outside 1 to 31 is refused
// before any name bytes are read, so the position stays at 4. A count of 31 is read, moving the
// position to 35, but padded bytes stop it matching. Only an exact, case-sensitive name is
// accepted.
TEST(Localize, ReadLanguageTakesOnlyAnExactNameOfAtMost31Bytes) {
    struct {
        const char* name;
        Bytes bytes;
        bool ok;
        int row;
        int pos_after; // -1: not checked
    } cases[] = {
        {"exact name", Bytes().i32(8).tag("JAPANESE"), true, 1, 12},
        {"last row", Bytes().i32(7).tag("RUSSIAN"), true, 8, 11},
        {"prefix of a name", Bytes().i32(5).tag("JAPAN"), false, -1, -1},
        {"name with more behind it", Bytes().i32(8).tag("ENGLISHX"), false, -1, -1},
        {"lower case", Bytes().i32(7).tag("english"), false, -1, -1},
        {"empty name", Bytes().i32(0).tag("ENGLISH"), false, -1, 4},
        {"31 bytes is read", Bytes().i32(31).padded("ENGLISH", 31), false, -1, 35},
        {"32 bytes is refused before reading", Bytes().i32(32).padded("ENGLISH", 32), false, -1, 4},
        {"a negative count", Bytes().i32(-1).tag("ENGLISH"), false, -1, 4},
        {"a huge count", Bytes().u32(0x7FFFFFFF).tag("ENGLISH"), false, -1, 4},
        {"cut short", Bytes().i32(8).tag("JAPA"), false, -1, -1},
        {"no count", Bytes().u16(8), false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qoLocalize l;
        ASSERT_TRUE(l.init(u"loc"));
        ASSERT_TRUE(l.set_language(5));
        qoDesc d;
        ASSERT_TRUE(d.set_memory_r(c.bytes.vec().data(), static_cast<int>(c.bytes.size())));
        EXPECT_EQ(l.read_language(&d), c.ok);
        // Any refused record leaves row 5, set before it, in place.
        EXPECT_EQ(l.get_language(), c.ok ? c.row : 5);
        if (c.ok) {
            EXPECT_EQ(folder_of(l), u"loc/" + std::u16string(qoLocalizeTable[c.row].code) + u".lproj");
        }
        int pos = -1;
        if (c.pos_after >= 0) {
            ASSERT_TRUE(d.get_pos(&pos));
            EXPECT_EQ(pos, c.pos_after);
        }
    }
    qoLocalize l;
    EXPECT_FALSE(l.read_language(nullptr));
}

// Refuses before init, for rows outside the table, and for a null descriptor. On success it sets
// the row and writes a little-endian count of 9 followed by "PORTUGUES", 13 bytes in all, which
// read_language accepts again below.
TEST(Localize, WriteLanguageStoresTheNameAndSetsTheRow) {
    TempDir dir;
    const std::u16string path = u16((dir / "lang.bin").string());
    qoLocalize l;
    qoDesc out;
    ASSERT_TRUE(out.open_file_w(path.c_str()));
    EXPECT_FALSE(l.write_language(1, &out)) << "not initialised";
    ASSERT_TRUE(l.init(u"localize"));
    EXPECT_FALSE(l.write_language(9, &out));
    EXPECT_FALSE(l.write_language(-1, &out));
    EXPECT_FALSE(l.write_language(1, nullptr));
    ASSERT_TRUE(l.write_language(7, &out));
    EXPECT_EQ(l.get_language(), 7);
    EXPECT_EQ(folder_of(l), u"localize/pt.lproj");
    ASSERT_TRUE(out.close());
    const std::string bytes = rztest::read_file(dir / "lang.bin");
    EXPECT_EQ(bytes, std::string("\x09\0\0\0PORTUGUES", 13));

    qoLocalize back;
    ASSERT_TRUE(back.init(u"localize"));
    qoDesc in;
    ASSERT_TRUE(in.open_file_r(path.c_str()));
    ASSERT_TRUE(back.read_language(&in));
    EXPECT_EQ(back.get_language(), 7);
}

TEST(Localize, OpensFilesInTheFolderOfTheLanguage) {
    TempDir dir;
    Env env;
    // The program's base folder is the temporary one, so the localised file is looked for under
    // data_rzk/localize/ja.lproj.
    env.set("RZ_BASE_DIR", dir.str().c_str());
    std::filesystem::create_directories(dir / "data_rzk/localize/ja.lproj");
    // One word row: key, ';', and a quoted translation.
    rztest::write_file(dir / "data_rzk/localize/ja.lproj/words-menu-main.txt", "*-file;\"\xE3\x83\x95\"\r\n");

    qoFile2 data;
    ASSERT_TRUE(data.init(u"data_rzk", false));
    qoLocalize l;
    ASSERT_TRUE(l.init(u"localize"));
    qoDesc* d = nullptr;
    data.set_localize(&l);
    ASSERT_TRUE(l.set_language(1));
    ASSERT_TRUE(data.open_localized_r(&d, u"words-menu-main", u"txt"));
    qoLocalizeWindow words;
    EXPECT_TRUE(words.load_words(d, true));
    d->close_and_delete();
    qoTextHolder text;
    ASSERT_TRUE(words.find_text(&text, u"*-file"));
    EXPECT_EQ(std::u16string(text.get_wide()), u"\u30D5");

    ASSERT_TRUE(l.set_language(0));
    d = nullptr;
    // On failure the out pointer stays null.
    EXPECT_FALSE(data.open_localized_r(&d, u"words-menu-main", u"txt")) << "English has no words file here";
    EXPECT_EQ(d, nullptr);
    l.release();
    EXPECT_FALSE(data.open_localized_r(&d, u"words-menu-main", u"txt"))
        << "a released localiser has no folder";
}

// The first two characters are compared with "*-" and the result is the sign of the first
// difference. So "*x" gives 1, "*+" gives -1, "+-" gives 1 and ")-" gives -1. A text that ends
// first, such as "*" or "", counts as a match. is_not_key is true for any non-zero result and for
// null.
TEST(LocalizeWords, KeyMarkComparesTheFirstTwoCharacters) {
    struct {
        const char16_t* text;
        int result;
    } cases[] = {
        {u"*-file", 0}, {u"*-", 0},  {u"*", 0}, {u"", 0},   {u"*x", 1},     {u"*+", -1},
        {u"+-", 1},     {u")-", -1}, {u"a", 1}, {u"-*", 1}, {u"\u30D5", 1},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        int result = 99;
        ASSERT_TRUE(qoWords_compare_key_mark(c.text, &result));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(qoLocalizeWindow::is_not_key(c.text), c.result != 0);
    }
    int result = 0;
    EXPECT_FALSE(qoWords_compare_key_mark(nullptr, &result));
    EXPECT_TRUE(qoLocalizeWindow::is_not_key(nullptr));
}

// Both encodings of the same table must give the same four characters. The utf8 flag selects how
// the bytes are decoded. Quotes and the spaces around a translation are removed, lines starting
// with "//" are skipped, and a key with no ';' gives no text.
TEST(LocalizeWords, FindTextReadsTheTranslationInTheTablesEncoding) {
    struct {
        const char* name;
        bool utf8;
        std::string words;
    } cases[] = {
        {"UTF-8", true,
         "// menu words\r\n*-file;\"\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\"\r\n*-bare;\r\n"
         "*-alone\r\n*-edit ; Edit \r\n"},
        {"Shift-JIS", false,
         "// menu words\r\n*-file;\"\x83\x74\x83\x40\x83\x43\x83\x8B\"\r\n*-bare;\r\n"
         "*-alone\r\n*-edit ; Edit \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qoLocalizeWindow w;
        qoTextHolder text;
        EXPECT_FALSE(w.find_text(&text, u"*-file")) << "no table yet";
        qoDesc d;
        ASSERT_TRUE(d.set_memory_r(c.words.data(), static_cast<int>(c.words.size())));
        ASSERT_TRUE(w.load_words(&d, c.utf8));
        ASSERT_TRUE(w.find_text(&text, u"*-file"));
        EXPECT_EQ(std::u16string(text.get_wide()), u"\u30D5\u30A1\u30A4\u30EB");
        ASSERT_TRUE(w.find_text(&text, u"*-edit"));
        EXPECT_EQ(std::u16string(text.get_wide()), u"Edit");
        EXPECT_FALSE(w.find_text(&text, u"*-alone")) << "a row without a translation";
        EXPECT_FALSE(w.find_text(&text, u"*-none"));
        EXPECT_FALSE(w.find_text(nullptr, u"*-file"));
        EXPECT_FALSE(w.find_text(&text, nullptr));

        // Only the first missing key is kept; a later one does not replace it.
        w.note_missing_key(u"*-none");
        w.note_missing_key(u"*-later");
        EXPECT_EQ(std::u16string(w.get_missing_key()), u"*-none") << "the first missing key is kept";
        // Rewinds so the same table loads again.
        ASSERT_TRUE(d.seek(0, 0));
        ASSERT_TRUE(w.load_words(&d, c.utf8));
        EXPECT_EQ(w.get_missing_key(), nullptr) << "a new table drops the old missing key";
    }
    qoLocalizeWindow w;
    // Bytes that the UTF-8 reader refuses make load_words fail and leave no table.
    const std::string bad = "*-x;\xC0\x80";
    qoDesc d;
    ASSERT_TRUE(d.set_memory_r(bad.data(), static_cast<int>(bad.size())));
    EXPECT_FALSE(w.load_words(&d, true));
    EXPECT_EQ(w.get_table(), nullptr);
}

} // namespace
