/*
 * Tests qoTextTable, which loads separated-value or whole-line text from a qoDesc into rows of
 * byte-string cells, looks values up by key, sets rows and saves them back. The tests load from
 * read-only memory handles or from files in a TempDir, flatten the rows with text_table_rows and
 * compare a bracketed rendering, so a mismatch shows every cell. Separate tests cover how the
 * separator and quote marks cut cells, how decoding errors empty the table, Shift-JIS and UTF-8
 * bytes, row validity, lookups and number cells under a decimal-comma locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "error_capture.h"
#include "numeric_locale.h"
#include "framework/base/desc.h"
#include "framework/media/text_table.h"
#include "temp_dir.h"
#include "text_table_rows.h"

using rztest::NumericLocale;
using rztest::TempDir;
using rztest::u16;

namespace {

using Rows = rztest::TextRows;

// Every counted row must be fetchable, or the test fails here.
Rows rows_of(const qoTextTable& t) {
    bool complete = false;
    Rows out = rztest::text_table_rows(t, &complete);
    EXPECT_TRUE(complete);
    return out;
}

// e.g. {{"a","b"},{""}} gives "[a|b][]", so an empty row still shows.
std::string show(const Rows& rows) {
    std::string s;
    for (const auto& r : rows) {
        s += "[";
        for (size_t i = 0; i < r.size(); i++)
            s += (i ? "|" : "") + r[i];
        s += "]";
    }
    return s;
}

bool load_text(qoTextTable& t, const std::string& text, bool utf8) {
    qoDesc d;
    d.set_memory_r(text.data(), static_cast<int>(text.size()));
    return t.load(&d, utf8);
}

bool load_lines_text(qoTextTable& t, const std::string& text, bool utf8) {
    qoDesc d;
    d.set_memory_r(text.data(), static_cast<int>(text.size()));
    return t.load_lines(&d, utf8);
}

// Saves a table to a file and answers the bytes written.
std::string saved(const qoTextTable& t, const char* line_end, bool* ok = nullptr) {
    // The folder is removed when this function returns, so the file is read back before then.
    TempDir dir;
    const std::u16string path = u16((dir / "t.txt").string());
    qoDesc d;
    if (!d.open_file_w(path.c_str())) return "<open failed>";
    const bool wrote = t.save(&d, line_end);
    if (ok) *ok = wrote;
    if (!wrote) {
        // A failed save is abandoned instead of closed.
        d.abandon();
        return "<failed>";
    }
    d.close();
    return rztest::read_file(dir / "t.txt");
}

TEST(TextTableLoad, CutsCellsAsTheMarksSay) {
    struct {
        const char* name;
        char sep, open, close;
        bool utf8;
        std::string text;
        Rows want;
    } cases[] = {
        {"quoted cell keeps its comma and space",
         ',',
         '"',
         '"',
         false,
         "alpha , \"b, c\" , gamma",
         {{"alpha", "b, c", "gamma"}}},
        {"key and quoted word with ';'", ';', '"', '"', true, "*-file;\"File\"", {{"*-file", "File"}}},
        {"CR LF at the end makes a last empty row", ',', '"', '"', false, "a\r\nb\r\n", {{"a"}, {"b"}, {""}}},
        {"no final line break", ',', '"', '"', false, "a\r\nb", {{"a"}, {"b"}}},
        {"CR, LF and CR LF each end one row",
         ',',
         '"',
         '"',
         false,
         "a\rb\nc\r\n\r\nd\n\re",
         {{"a"}, {"b"}, {"c"}, {""}, {"d"}, {""}, {"e"}}},
        {"an open quote ends at the line end and stays",
         ',',
         '"',
         '"',
         false,
         "\"abc,def\nz",
         {{"\"abc,def"}, {"z"}}},
        {"escaped quote does not close and stays two bytes",
         ',',
         '"',
         '"',
         false,
         "\"a\\\"b,c\",d",
         {{"a\\\"b,c", "d"}}},
        {"escaped separator outside quotes still ends the cell",
         ',',
         '"',
         '"',
         false,
         "a\\,b",
         {{"a\\", "b"}}},
        {"separator inside quotes does not", ',', '"', '"', false, "\"a,b\",c", {{"a,b", "c"}}},
        {"empty cells", ',', '"', '"', false, ",,", {{"", "", ""}}},
        {"edge blanks go, inner ones stay",
         ',',
         '"',
         '"',
         false,
         " \t a b \t ,\t\" x \"  ",
         {{"a b", " x "}}},
        {"a lone quote is kept", ',', '"', '"', false, " \" ", {{"\""}}},
        {"a quote inside a cell toggles", ',', '"', '"', false, "a\"b,c", {{"a\"b,c"}}},
        {"different open and close quotes", ',', '[', ']', false, "[a,b],c,]d,e", {{"a,b", "c", "]d", "e"}}},
        {"a zero byte ends the text", ',', '"', '"', false, std::string("a,b\0c,d\nx", 9), {{"a", "b"}}},
        {"a UTF-8 byte order mark stays in the first cell",
         ',',
         '"',
         '"',
         true,
         "\xEF\xBB\xBFkey,val",
         {{"\xEF\xBB\xBFkey", "val"}}},
        // 83 5C is one Shift-JIS character: its 5C is no escape, so the quote after it closes.
        {"Shift-JIS trail 5C in quotes is no escape",
         ',',
         '"',
         '"',
         false,
         "\"\x83\x5C\",x",
         {{"\x83\x5C", "x"}}},
        {"Shift-JIS trail 5C before a separator", ',', '"', '"', false, "\x83\x5C,x", {{"\x83\x5C", "x"}}},
        // A lead byte before a byte that cannot trail it is a character of its own, as the
        // converter reads it.
        {"Shift-JIS lead byte before a space", ',', '"', '"', false, "a\x81 b,c", {{"a\x81 b", "c"}}},
        {"Shift-JIS lead byte before a separator", ',', '"', '"', false, "\x81,x", {{"\x81", "x"}}},
        {"Shift-JIS lead byte before a closing quote", ',', '"', '"', false, "\"\x81\",x", {{"\x81", "x"}}},
        {"UTF-8 characters pass whole",
         ';',
         '"',
         '"',
         true,
         "*-open;\"\xE9\x96\x8B\xE3\x81\x8F\"",
         {{"*-open", "\xE9\x96\x8B\xE3\x81\x8F"}}},
    };
    // Cells lose blanks at their edges and one pair of enclosing quotes; an unclosed quote ends at
    // the line end and is kept; inside quotes a backslash keeps both bytes and hides the quote
    // after it, but outside quotes it does not protect a separator. In Shift-JIS text a trail byte
    // 5C belongs to its character, and a lead before a byte that cannot trail it stands alone. CR,
    // LF and CR LF each end a row, so text ending in a break gets a last empty row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qoTextTable t;
        ASSERT_TRUE(t.set_marks(c.sep, c.open, c.close));
        ASSERT_TRUE(load_text(t, c.text, c.utf8));
        EXPECT_EQ(show(rows_of(t)), show(c.want));
        // is_utf8 must match the flag passed to load.
        EXPECT_EQ(t.is_utf8(), c.utf8);
    }
}

TEST(TextTableLoad, RefusesWhatDoesNotDecodeAndLeavesAnEmptyTable) {
    struct {
        const char* name;
        bool utf8;
        std::string text;
        const char* recorded;
    } cases[] = {
        {"no characters at all", true, std::string("\0\0", 2), "** qoMEM-z **"},
        {"overlong UTF-8", true, "a,\xC0\x80", ""},
        {"UTF-8 surrogate", true, "\xED\xA0\x80", ""},
        {"UTF-8 cut at the end", true, "ok\n\xE3\x81", ""},
        {"UTF-8 lead before a line break", true, "\xE3\n", ""},
        {"Shift-JIS lead byte at the end", false, "a,b\x83", ""},
        {"Shift-JIS lead byte before CR LF", false, "a\x83\r\nb", ""},
        {"Shift-JIS lead byte before a zero byte", false, std::string("a\x83\0b", 4), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rztest::FirstErrorBuffer errors;
        qoTextTable t;
        // A good load first, so the failing load must also drop the rows it would replace.
        ASSERT_TRUE(load_text(t, "old,row\n", false));
        EXPECT_FALSE(load_text(t, c.text, c.utf8));
        int n = -1;
        EXPECT_FALSE(t.get_row_count(&n)) << "a failed load leaves no rows";
        // Only the all-zero text records an error text; the decoding failures record nothing.
        EXPECT_EQ(errors.text(), c.recorded);
    }
    qoTextTable t;
    // A null handle and an empty file are refused.
    EXPECT_FALSE(t.load(nullptr, true));
    TempDir dir;
    rztest::write_file(dir / "empty", "");
    qoDesc d;
    ASSERT_TRUE(d.open_file_r(u16((dir / "empty").string()).c_str()));
    EXPECT_FALSE(t.load(&d, true)) << "an empty file does not load";
}

TEST(TextTableLoad, ReadsTheWholeFileWhereverTheHandleStands) {
    TempDir dir;
    rztest::write_file(dir / "w.txt", "k1;v1\r\nk2;\"v 2\"\r\n");
    qoDesc d;
    ASSERT_TRUE(d.open_file_r(u16((dir / "w.txt").string()).c_str()));
    char skip[3];
    // Three bytes are read first, yet the load still starts at the file's first byte.
    ASSERT_TRUE(d.read(skip, 1, 3));
    qoTextTable t(';', '"', '"', '\\');
    ASSERT_TRUE(t.load(&d, true));
    EXPECT_EQ(show(rows_of(t)), show({{"k1", "v1"}, {"k2", "v 2"}, {""}}));
}

TEST(TextTableLines, WholeLineLoadKeepsPathsAsWritten) {
    const std::string text = "path-his170121a\r\n/home/u/My Song, v2.rzkop\r\n  /edge spaces/a.rzkop  \r\n"
                             "\"/quoted\\dir\"/b.rzkop\n/c;d.rzkop\r\n";
    for (bool utf8 : {true, false}) {
        qoTextTable t;
        // Line loading keeps each line whole, with its blanks, quotes, commas and semicolons; only
        // the line break is cut.
        ASSERT_TRUE(load_lines_text(t, text, utf8));
        EXPECT_EQ(show(rows_of(t)), show({{"path-his170121a"},
                                          {"/home/u/My Song, v2.rzkop"},
                                          {"  /edge spaces/a.rzkop  "},
                                          {"\"/quoted\\dir\"/b.rzkop"},
                                          {"/c;d.rzkop"},
                                          {""}}));
        // The separated-values load cuts the same file apart.
        qoTextTable cut;
        ASSERT_TRUE(load_text(cut, text, utf8));
        const char* cell = nullptr;
        // The separated-values load cuts row 1 at its comma, leaving "/home/u/My Song".
        ASSERT_TRUE(cut.get_cell(&cell, 1, 0));
        EXPECT_STREQ(cell, "/home/u/My Song");
    }
    qoTextTable t;
    // FF is never valid UTF-8, so line loading fails in UTF-8 mode, while Shift-JIS 83 5C twice
    // stays as written.
    EXPECT_FALSE(load_lines_text(t, "ok\n\xFF\n", true)) << "the lines are decoded too";
    EXPECT_TRUE(load_lines_text(t, "\x83\x5C\x83\x5C\n", false));
    EXPECT_EQ(show(rows_of(t)), show({{"\x83\x5C\x83\x5C"}, {""}}));
}

TEST(TextTableSave, WritesCellsBareWithTheSeparatorAndLineEnd) {
    qoTextTable t(';', '"', '"', '\\');
    // Cells go out unquoted and trimmed as loaded, and every row, the last one too, is followed by
    // the line end: rows [a|b c|d], [] and [e] give "a;b c;d\r\n\r\ne\r\n".
    ASSERT_TRUE(load_text(t, "a; \"b c\" ;d\n\ne", false));
    EXPECT_EQ(saved(t, "\r\n"), "a;b c;d\r\n\r\ne\r\n");
    EXPECT_EQ(saved(t, "\n"), "a;b c;d\n\ne\n");

    // Whole lines go out and come back unchanged.
    qoTextTable lines;
    const std::string text = "path-his170121a\r\n My Song, v2.rzkop \r\n\"q\"\r\n";
    ASSERT_TRUE(load_lines_text(lines, text, true));
    EXPECT_EQ(saved(lines, "\r\n"), text + "\r\n") << "the last empty row is a line of its own";

    bool ok = true;
    qoTextTable bad;
    // alloc_rows with true makes a UTF-8 table, so saving the overlong C0 80 cell fails.
    ASSERT_TRUE(bad.alloc_rows(1, true));
    ASSERT_TRUE(bad.set_row(0, "key", "\xC0\x80"));
    saved(bad, "\r\n", &ok);
    EXPECT_FALSE(ok) << "a UTF-8 table holding bytes that are not UTF-8";
    EXPECT_FALSE(t.save(nullptr, "\r\n"));
    qoDesc reader;
    const char one = 'x';
    ASSERT_TRUE(reader.set_memory_r(&one, 1));
    EXPECT_FALSE(t.save(&reader, "\r\n")) << "a read handle takes no writes";
}

TEST(TextTableRows, ValidRowsAreNeitherEmptyNorComments) {
    qoTextTable t;
    // Rows: 0 "//,note", 1 empty, 2 "key,v", 3 "// x", 4 "/,a", 5 ",b", 6 "//", and 7 is past the
    // end. A single slash, or an empty first cell followed by more cells, keeps a row valid.
    ASSERT_TRUE(load_text(t, "//,note\n\nkey,v\n// x\n/,a\n,b\n//", false));
    struct {
        int row;
        bool valid;
    } cases[] = {{0, false}, {1, false}, {2, true},  {3, false}, {4, true},
                 {5, true},  {6, false}, {7, false}, {-1, false}};
    for (const auto& c : cases) {
        const qoTextRow* row = nullptr;
        EXPECT_EQ(t.is_row_valid(c.row, &row), c.valid) << "row " << c.row;
        if (c.valid) {
            EXPECT_NE(row, nullptr);
        }
    }
    // The row output may be null when only the answer is wanted.
    EXPECT_TRUE(t.is_row_valid(2, nullptr));
    qoTextTable empty_rows;
    ASSERT_TRUE(empty_rows.alloc_rows(2, false));
    EXPECT_FALSE(empty_rows.is_row_valid(0, nullptr)) << "a row without cells";
}

TEST(TextTableLookup, FindsTheFirstRowInFileOrder) {
    qoTextTable t;
    ASSERT_TRUE(
        load_text(t,
                  "//x,comment\nname,first\nname,second\nshort\nvol,-12\nratio,0.25\nbig,99999999999\n"
                  "junk,12abc\nx,\xC3\xA9,\xE2\x82\xAC",
                  true));
    const char* v = nullptr;
    // get_value takes the value column, then the key column, then the key; the first matching row
    // wins, so "name" gives "first".
    ASSERT_TRUE(t.get_value(&v, 1, 0, "name"));
    EXPECT_STREQ(v, "first");
    ASSERT_TRUE(t.get_value(&v, 1, 0, "//x")) << "lookups do not skip comment rows";
    EXPECT_STREQ(v, "comment");
    EXPECT_FALSE(t.get_value(&v, 1, 0, "short")) << "the row is shorter than the value column";
    EXPECT_FALSE(t.get_value(&v, 1, 0, "missing"));
    ASSERT_TRUE(t.get_value(&v, 0, 1, "\xC3\xA9")) << "any column can be the key";
    EXPECT_STREQ(v, "x");
    ASSERT_TRUE(t.get_value(&v, 2, 1, "\xC3\xA9"));
    EXPECT_STREQ(v, "\xE2\x82\xAC");
    const qoTextRow* row = nullptr;
    const qoTextRow* second = nullptr;
    ASSERT_TRUE(t.find_row(&row, 0, "name"));
    ASSERT_TRUE(t.get_row(&second, 1));
    EXPECT_EQ(row, second);
    EXPECT_FALSE(t.find_row(&row, 0, "\xC0\x80")) << "a key that is not UTF-8 matches nothing";
    EXPECT_FALSE(t.find_row(&row, -1, "name"));

    int i = 0;
    float f = 0;
    // The value is read from its start and held to the int range, so 99999999999 gives 2147483647
    // and "12abc" gives 12.
    ASSERT_TRUE(t.get_int(&i, "vol"));
    EXPECT_EQ(i, -12);
    ASSERT_TRUE(t.get_int(&i, "big"));
    EXPECT_EQ(i, 2147483647) << "held to the int range";
    ASSERT_TRUE(t.get_int(&i, "junk"));
    EXPECT_EQ(i, 12) << "the text itself is not checked";
    ASSERT_TRUE(t.get_float(&f, "ratio"));
    EXPECT_EQ(f, 0.25f);
    EXPECT_FALSE(t.get_int(&i, "short"));
    EXPECT_FALSE(t.get_float(&f, "missing"));

    // Shift-JIS tables compare bytes: the same bytes match, whatever they decode to.
    qoTextTable sjis;
    ASSERT_TRUE(load_text(sjis, "\x83\x74\x83\x40\x83\x43\x83\x8B,file\n", false));
    ASSERT_TRUE(sjis.get_value(&v, 1, 0, "\x83\x74\x83\x40\x83\x43\x83\x8B"));
    EXPECT_STREQ(v, "file");
}

TEST(TextTableRows, SetRowReplacesARowByKeyAndValue) {
    rztest::FirstErrorBuffer errors;
    qoTextTable t;
    // A count of 0 is refused and records "** qoMEM-z **".
    EXPECT_FALSE(t.alloc_rows(0, true));
    EXPECT_EQ(errors.text(), "** qoMEM-z **");
    ASSERT_TRUE(t.alloc_rows(4, true));
    int n = 0;
    ASSERT_TRUE(t.get_row_count(&n));
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(t.set_row(0, "name", ""));
    EXPECT_TRUE(t.set_row_int(1, "count", -2147483647 - 1));
    EXPECT_TRUE(t.set_row_float(2, "gain", 0.5f));
    // Floats are written with four decimals and every integer digit, so -FLT_MAX comes out as 39
    // digits followed by .0000.
    EXPECT_TRUE(t.set_row_float(3, "big", -3.40282346638528859811704183484516925440e38f));
    EXPECT_TRUE(t.set_row(0, "name", "again")) << "a row can be replaced";
    EXPECT_FALSE(t.set_row(4, "k", "v"));
    EXPECT_FALSE(t.set_row(-1, "k", "v"));
    EXPECT_FALSE(t.set_row(0, nullptr, "v"));
    EXPECT_EQ(show(rows_of(t)), show({{"name", "again"},
                                      {"count", "-2147483648"},
                                      {"gain", "0.5000"},
                                      {"big", "-340282346638528859811704183484516925440.0000"}}));
    const char* cell = nullptr;
    // get_cell takes the row, then the column: row 0 has two cells, so column 2 is out of range,
    // and row 4 is past the 4 rows.
    EXPECT_FALSE(t.get_cell(&cell, 0, 2));
    EXPECT_FALSE(t.get_cell(&cell, 4, 0));
    int cells = 0;
    ASSERT_TRUE(t.get_cell_count(&cells, 1));
    EXPECT_EQ(cells, 2);
    t.clear();
    // After clear there are no rows, so counting fails.
    EXPECT_FALSE(t.get_row_count(&n));
}

TEST(TextTableNumbers, KeepCNumbersUnderACommaLocale) {
    NumericLocale locale;
    // Skipped where no decimal-comma locale exists; the probe then confirms that printf writes
    // 0,5000.
    if (!locale.use_comma_locale()) GTEST_SKIP() << "no locale with a decimal comma could be made";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%0.4f", 0.5);
    ASSERT_STREQ(probe, "0,5000") << "the process locale writes a comma";

    qoTextTable t;
    ASSERT_TRUE(t.alloc_rows(1, false));
    ASSERT_TRUE(t.set_row_float(0, "ratio", 0.5f));
    const char* v = nullptr;
    ASSERT_TRUE(t.get_value(&v, 1, 0, "ratio"));
    // The table still writes and reads a point under that locale.
    EXPECT_STREQ(v, "0.5000");
    ASSERT_TRUE(load_text(t, "ratio,0.75\n", false));
    float f = 0;
    ASSERT_TRUE(t.get_float(&f, "ratio"));
    EXPECT_EQ(f, 0.75f);
}

TEST(TextTableMarks, OnlyVisibleBytesBecomeMarks) {
    qoTextTable t;
    // NUL, tab, LF, CR, space and DEL are refused in each of the three mark positions; visible
    // ASCII and bytes above 127 are accepted.
    for (int b : {0, 9, 10, 13, 32, 127}) {
        EXPECT_FALSE(qoTextTable_is_mark_byte(b)) << b;
        EXPECT_FALSE(t.set_marks(static_cast<char>(b), '"', '"')) << b;
        EXPECT_FALSE(t.set_marks(';', static_cast<char>(b), '"')) << b;
        EXPECT_FALSE(t.set_marks(';', '"', static_cast<char>(b))) << b;
    }
    for (int b : {33, int{','}, int{';'}, int{'|'}, 126, 128, 255})
        EXPECT_TRUE(qoTextTable_is_mark_byte(b)) << b;
    // After the refused calls the separator is still the default comma, so ';' is plain text.
    ASSERT_TRUE(load_text(t, "a,b;c", false));
    EXPECT_EQ(show(rows_of(t)), show({{"a", "b;c"}})) << "refused marks changed nothing";
    ASSERT_TRUE(t.set_marks('|', '<', '>'));
    // With '<' and '>' as quotes, the '|' inside them stays in the cell.
    ASSERT_TRUE(load_text(t, "<a|b>|c", false));
    EXPECT_EQ(show(rows_of(t)), show({{"a|b", "c"}}));
}

} // namespace
