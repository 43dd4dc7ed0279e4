// qoTextTable: a whole text file of separated values read into rows of cells. The composer's
// menu words and its recent-file history are read through it.
//
// The file is decoded as UTF-8 or Shift-JIS before any mark is tested, so a mark byte that is
// the trail of a double-byte character (the 5C of 83 5C) is never taken for a mark. The text
// ends at the first zero byte; a byte sequence that does not decode fails the load, and so does
// a Shift-JIS lead byte without a trail byte behind it.
//
// Numbers read and written here follow the "C" rules whatever the process locale is.
#pragma once

#include <cstdint>

class qoDesc;

// One row: its cells, each an owned zero-terminated text (an empty cell is an empty text).
struct qoTextRow {
    char** cells = nullptr;
    int count = 0;
};

// A separator or quote must be a byte other than 0-32 and 127.
bool qoTextTable_is_mark_byte(int byte);

// A cell's number by the "C" rules whatever the process locale is, read as far as it goes
// (atoi and atof): a cell that starts with none reads 0; an integer beyond the int range
// saturates.
int qoTextTable_cell_int(const char* text);
double qoTextTable_cell_double(const char* text);
// One number printed by the "C" rules (format takes one double, as "%f"); false when it does
// not fit.
bool qoTextTable_format_double(char* out, int size, const char* format, double value);

class qoTextTable {
  public:
    // No rows, Shift-JIS, marks comma, double quote, double quote, backslash.
    qoTextTable();
    // Other marks, as the words tables use (semicolon, double quote, double quote,
    // backslash). Marks that are not mark bytes leave the defaults.
    qoTextTable(char separator, char open_quote, char close_quote, char escape);
    ~qoTextTable();
    qoTextTable(const qoTextTable&) = delete;
    qoTextTable& operator=(const qoTextTable&) = delete;

    // Nothing changes unless all three are mark bytes.
    bool set_marks(char separator, char open_quote, char close_quote);
    void clear();

    // Reads the handle's whole content as rows of cells: a cell ends at the separator outside
    // quotes or at the line end (quotes never span lines); its edge spaces and tabs go, then
    // one pair of enclosing quotes. Escapes keep quotes from toggling and stay in the cell. A
    // failed load leaves the table empty. max_bytes (when above 0): a larger content is refused
    // before anything is read, as a settings file larger than its reader can hold is.
    bool load(qoDesc* desc, bool utf8, int max_bytes = 0);
    // Reads every line whole as one cell, untrimmed, with no marks: for lists of paths, which
    // may hold commas, quotes and edge spaces. CR LF, CR and LF end a line.
    bool load_lines(qoDesc* desc, bool utf8, int max_bytes = 0);
    // The same for lists of file names, whose bytes need not be text of any encoding: every
    // byte up to the first zero byte is kept as it is.
    bool load_byte_lines(qoDesc* desc, int max_bytes = 0);
    // Writes every row: the cells as they are (no quotes, no escapes), the separator between
    // two, then the line end. Fails at the first failed write.
    bool save(qoDesc* desc, const char* line_end) const;

    // Clears and makes that many rows of no cells.
    bool alloc_rows(int count, bool utf8);
    // Replaces an existing row by two cells, key and value.
    bool set_row(int row, const char* key, const char* value);
    // Replaces an existing row by one cell, as load_lines reads a line back.
    bool set_row_line(int row, const char* text);
    bool set_row_int(int row, const char* key, int value);
    bool set_row_float(int row, const char* key, float value); // "%0.4f"

    bool is_utf8() const { return utf8_; }
    // False when the table holds no rows.
    bool get_row_count(int* count) const;
    bool get_row(const qoTextRow** row, int index) const;
    bool get_cell_count(int* count, int row) const;
    bool get_cell(const char** text, int row, int column) const;
    // False outside the table, for a row without cells, for one whose only cell is empty and
    // for a comment row (first cell starting with "//").
    bool is_row_valid(int row, const qoTextRow** out) const;
    // The first row in file order whose key column equals the key (UTF-8 tables compare by
    // characters, Shift-JIS tables by bytes). Comment rows are not skipped.
    bool find_row(const qoTextRow** row, int key_column, const char* key) const;
    bool get_value(const char** text, int value_column, int key_column, const char* key) const;
    // Column 1 of the row whose column 0 is the key, as a decimal number.
    bool get_int(int* out, const char* key) const;
    bool get_float(float* out, const char* key) const;

  private:
    // any_bytes: the bytes are not checked against the encoding (whole lines only).
    bool load_text(qoDesc* desc, bool utf8, bool whole_lines, int max_bytes, bool any_bytes = false);

    uint8_t utf8_ = 0;
    qoTextRow* rows_ = nullptr;
    int row_count_ = 0;
    char separator_ = ',';
    char open_quote_ = '"';
    char close_quote_ = '"';
    char escape_ = '\\';
};
