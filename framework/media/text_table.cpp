/*
 * Reads a text through a qoDesc into a table of rows of zero-terminated cell strings, and writes
 * such a table back. load_text first checks that every character up to the first zero byte decodes
 * as UTF-8 or Shift-JIS, counts one row per line, then lets Cutter split each line into cells at
 * the separator, honouring quote and escape marks, trimming blanks and one enclosing quote pair.
 * The line loaders instead keep each line whole. Tables can also be built with alloc_rows followed
 * by the set_row calls. Lookups take column 0 as the key and column 1 as the value, and numbers
 * are read and written under the "C" locale. The table owns every row and cell through malloc and
 * calloc, and clear, which each loader calls first, frees them all.
 */
#include "framework/media/text_table.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "framework/base/desc.h"
#include "framework/base/first_error.h"
#include "framework/base/text.h"

namespace {

// The "C" numeric rules, whatever locale the process runs under: a words table written on one
// machine must read the same on every other.
locale_t c_locale() {
    // Made once, on first call, and kept for the process; newlocale answers null on failure, and
    // every caller then falls back to the process's own locale rules.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// A byte that may follow a Shift-JIS lead byte as the second half of a two-byte character.
inline bool is_sjis_trail(uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Bytes of the character at s (s[0] is not 0), or 0 when it does not decode. The text behind
// s is zero-terminated, so no decoder step reads past it.
int char_length(const uint8_t* s, bool utf8) {
    // Bytes below 0x80 are one character in both encodings, so CR and LF are always single-byte.
    if (s[0] < 0x80) return 1;
    if (utf8) {
        int len = 0;
        // A failed decode answers 0, which makes load_text reject the whole file.
        return qoUtf8_get_code(nullptr, reinterpret_cast<const char*>(s), &len) ? len : 0;
    }
    if (!qoSjis_is_lead(s[0])) return 1;
    // With lead byte L: L followed by 'A' is one 2-byte character; L followed by a space is taken
    // as 1 byte.
    if (is_sjis_trail(s[1])) return 2;
    // A lead byte at the end or before a line break would swallow what follows it: such a
    // file is not Shift-JIS. Before any other byte it stands alone, as the converter reads it.
    return s[1] == 0 || s[1] == '\r' || s[1] == '\n' ? 0 : 1;
}

inline bool is_blank(uint8_t c) {
    return c == ' ' || c == '\t';
}

// Leaves the row empty, so it may run again on the same row; null cells in the array are allowed.
void free_row(qoTextRow* row) {
    if (row->cells) {
        for (int i = 0; i < row->count; i++)
            std::free(row->cells[i]);
        std::free(row->cells);
    }
    row->cells = nullptr;
    row->count = 0;
}

// Copies n bytes into a new block with a terminating zero; n = 0 gives an empty string; null when
// out of memory.
char* copy_bytes(const uint8_t* p, size_t n) {
    char* s = static_cast<char*>(std::malloc(n + 1));
    if (!s) return nullptr;
    if (n) std::memcpy(s, p, n);
    s[n] = 0;
    return s;
}

char** new_cells(int count) {
    if (count < 1) return nullptr;
    // calloc starts every cell pointer null, so a row filled only part way can still be freed cell
    // by cell.
    return static_cast<char**>(std::calloc(static_cast<size_t>(count), sizeof(char*)));
}

// Splits a decoded text into rows and cells.
struct Cutter {
    const uint8_t* end; // the first zero byte
    bool utf8;
    uint8_t sep, open, close, escape;

    // One cell from p: [p, *cell_end) are its raw bytes; *next is where the next cell or row
    // begins; *row_ends says whether this was the row's last cell.
    void scan_cell(const uint8_t* p, const uint8_t** cell_end, const uint8_t** next, bool* row_ends) const {
        // Quoting decides only whether a separator ends the cell; CR and LF end it quoted or not,
        // so a cell never spans lines and the row count stays one per line.
        bool quoted = false;
        bool escape_before = false;
        while (p < end) {
            const uint8_t c = *p;
            if (c == '\r' || c == '\n') break;
            // load_text has checked every character before end, so len is never 0 here; multi-byte
            // characters are stepped over whole, so a trail byte equal to a mark is never taken
            // for one.
            const int len = char_length(p, utf8);
            if (len != 1) {
                escape_before = false;
                p += len;
                continue;
            }
            // The state before this character: with escape '\' and quote '"', \" does not toggle
            // quoting, while \\" does, since the second backslash is itself escaped.
            const bool escaped = escape_before;
            // An escaped separator outside quotes still ends the cell.
            if (c == sep && !quoted) break;
            if (!escaped) {
                // Equal marks toggle on each unescaped quote; with distinct marks a close outside
                // quotes or an open inside them is plain text.
                if (open == close) {
                    if (c == open) quoted = !quoted;
                } else if (!quoted && c == open) {
                    quoted = true;
                } else if (quoted && c == close) {
                    quoted = false;
                }
            }
            escape_before = c == escape && !escaped;
            p++;
        }
        *cell_end = p;
        // A CR LF pair counts as one break; a separator does not end the row, so "a,b," yields
        // three cells, the last empty.
        if (p >= end) {
            *next = end;
            *row_ends = true;
        } else if (*p == '\r') {
            *next = p + (p + 1 < end && p[1] == '\n' ? 2 : 1);
            *row_ends = true;
        } else if (*p == '\n') {
            *next = p + 1;
            *row_ends = true;
        } else {
            *next = p + 1; // the separator
            *row_ends = false;
        }
    }

    // The raw bytes of one line and where the next begins.
    void scan_line(const uint8_t* p, const uint8_t** line_end, const uint8_t** next) const {
        // Same line rule as scan_cell, but marks are ignored and nothing is decoded, so any bytes
        // are accepted.
        while (p < end && *p != '\r' && *p != '\n')
            p++;
        *line_end = p;
        if (p >= end)
            *next = end;
        else if (*p == '\r')
            *next = p + (p + 1 < end && p[1] == '\n' ? 2 : 1);
        else
            *next = p + 1;
    }

    // The cell text: edge spaces and tabs removed, then one pair of enclosing quotes.
    char* cut(const uint8_t* a, const uint8_t* b) const {
        while (a < b && is_blank(*a))
            a++;
        const uint8_t* last_end = a;
        const uint8_t* last_start = a;
        // Walks by character so last_start marks where the last non-blank character begins; the
        // quote check needs to know it is a single byte.
        for (const uint8_t* p = a; p < b;) {
            const int len = char_length(p, utf8);
            if (!(len == 1 && is_blank(*p))) {
                last_start = p;
                last_end = p + len;
            }
            p += len;
        }
        b = last_end;
        // Example: ' "a b" ' is trimmed to '"a b"' and unquoted to 'a b'; a lone '"' or '"a"b'
        // stays as it is. Blanks inside the quotes and escape bytes are kept.
        if (b - a >= 2 && *a == open && char_length(a, utf8) == 1 && last_start == b - 1 &&
            *last_start == close) {
            a++;
            b--;
        }
        return copy_bytes(a, static_cast<size_t>(b - a));
    }
};

} // namespace

bool qoTextTable_is_mark_byte(int byte) {
    // Marks must be visible bytes, so space, tab, CR, LF and zero can never be separators or
    // quotes.
    return byte > 32 && byte != 127 && byte <= 255;
}

qoTextTable::qoTextTable() = default;

qoTextTable::qoTextTable(char separator, char open_quote, char close_quote, char escape) {
    // An unusable escape leaves the existing escape_; an unusable separator or quote leaves all
    // three marks, since set_marks then changes none.
    if (qoTextTable_is_mark_byte(static_cast<uint8_t>(escape))) escape_ = escape;
    set_marks(separator, open_quote, close_quote);
}

qoTextTable::~qoTextTable() {
    clear();
}

bool qoTextTable::set_marks(char separator, char open_quote, char close_quote) {
    // Checked before any assignment, so a rejected call leaves every mark unchanged.
    if (!qoTextTable_is_mark_byte(static_cast<uint8_t>(separator)) ||
        !qoTextTable_is_mark_byte(static_cast<uint8_t>(open_quote)) ||
        !qoTextTable_is_mark_byte(static_cast<uint8_t>(close_quote)))
        return false;
    separator_ = separator;
    open_quote_ = open_quote;
    close_quote_ = close_quote;
    return true;
}

void qoTextTable::clear() {
    if (rows_) {
        for (int i = 0; i < row_count_; i++)
            free_row(&rows_[i]);
        std::free(rows_);
    }
    rows_ = nullptr;
    row_count_ = 0;
}

bool qoTextTable::load(qoDesc* desc, bool utf8, int max_bytes) {
    return load_text(desc, utf8, false, max_bytes);
}

bool qoTextTable::load_lines(qoDesc* desc, bool utf8, int max_bytes) {
    return load_text(desc, utf8, true, max_bytes);
}

// Any non-zero byte is accepted: the encoding is not checked, and each line is one raw cell.
bool qoTextTable::load_byte_lines(qoDesc* desc, int max_bytes) {
    return load_text(desc, true, true, max_bytes, true);
}

bool qoTextTable::load_text(qoDesc* desc, bool utf8, bool whole_lines, int max_bytes, bool any_bytes) {
    // Cleared first, so every failure below leaves an empty table; the encoding flag is set even
    // then, for later save and find_row.
    clear();
    utf8_ = utf8 ? 1 : 0;
    if (!desc) return false;
    int size = 0;
    // max_bytes of 0 or below sets no limit; e.g. 1000 bytes with max_bytes 512 fails.
    if (!desc->get_size(&size) || size < 1 || (max_bytes > 0 && size > max_bytes)) return false;
    if (!desc->seek(0, 0)) return false;
    uint8_t* text = nullptr;
    // The extra zeroed byte terminates the text, which char_length and the decoders rely on.
    if (!qoMem_zero_alloc(&text, size + 1)) return false;
    if (!desc->read(text, 1, size)) {
        std::free(text);
        return false;
    }

    // Decode up to the first zero byte before anything is cut.
    const uint8_t* p = text;
    // Only for load_byte_lines: jumps to the first zero byte, so the check below runs on nothing.
    while (*p && any_bytes)
        p++;
    // One undecodable character fails the whole load; bytes after the first zero byte are ignored.
    while (*p) {
        const int len = char_length(p, utf8);
        if (!len) {
            std::free(text);
            return false;
        }
        p += len;
    }
    const Cutter cut{p,
                     utf8,
                     static_cast<uint8_t>(separator_),
                     static_cast<uint8_t>(open_quote_),
                     static_cast<uint8_t>(close_quote_),
                     static_cast<uint8_t>(escape_)};
    if (cut.end == text) {
        qoError_set("** qoMEM-z **");
        std::free(text);
        return false;
    }

    // One row, and one more per line break (CR LF counts once). Trail bytes are never CR or LF
    // in either encoding, so the bytes can be scanned directly.
    int64_t rows = 1;
    // Example: "a\r\nb\nc" gives 3 rows; "a\n" gives 2, the last holding one empty cell.
    for (const uint8_t* q = text; q < cut.end; q++) {
        if (*q == '\n')
            rows++;
        else if (*q == '\r') {
            rows++;
            if (q + 1 < cut.end && q[1] == '\n') q++;
        }
    }
    // calloc leaves each row with null cells and count 0, so clear can free a table filled only
    // part way.
    rows_ = static_cast<qoTextRow*>(std::calloc(static_cast<size_t>(rows), sizeof(qoTextRow)));
    if (!rows_) {
        qoError_set("** qoMEM **");
        std::free(text);
        return false;
    }
    row_count_ = static_cast<int>(rows);

    bool ok = true;
    const uint8_t* at = text;
    for (int r = 0; r < row_count_ && ok; r++) {
        qoTextRow* row = &rows_[r];
        if (whole_lines) {
            const uint8_t *line_end = nullptr, *next = nullptr;
            cut.scan_line(at, &line_end, &next);
            // Line rows keep the raw bytes: no trimming and no unquoting.
            row->cells = new_cells(1);
            if (row->cells) {
                row->count = 1;
                row->cells[0] = copy_bytes(at, static_cast<size_t>(line_end - at));
            }
            ok = row->cells && row->cells[0];
            at = next;
            continue;
        }
        // Count the cells, then cut them.
        int count = 0;
        const uint8_t* q = at;
        for (bool row_ends = false; !row_ends;) {
            const uint8_t *cell_end = nullptr, *next = nullptr;
            cut.scan_cell(q, &cell_end, &next, &row_ends);
            q = next;
            count++;
        }
        row->cells = new_cells(count);
        if (!row->cells) {
            ok = false;
            break;
        }
        row->count = count;
        q = at;
        for (int c = 0; c < count; c++) {
            const uint8_t *cell_end = nullptr, *next = nullptr;
            bool row_ends = false;
            cut.scan_cell(q, &cell_end, &next, &row_ends);
            row->cells[c] = cut.cut(q, cell_end);
            // Later cells stay null with count already set; clear frees them with the rest.
            if (!row->cells[c]) {
                ok = false;
                break;
            }
            q = next;
        }
        at = q;
    }
    std::free(text);
    if (!ok) {
        qoError_set("** qoMEM **");
        clear();
    }
    return ok;
}

bool qoTextTable::save(qoDesc* desc, const char* line_end) const {
    if (!desc || !line_end) return false;
    const int end_bytes = static_cast<int>(std::strlen(line_end));
    for (int r = 0; r < row_count_; r++) {
        const qoTextRow& row = rows_[r];
        for (int c = 0; c < row.count; c++) {
            // Cells go out raw, with no quotes or escapes added; line_end follows every row, the
            // last one too, and an empty line_end writes none.
            if (c > 0 && !desc->write(&separator_, 1, 1)) return false;
            const char* cell = row.cells[c];
            int bytes = 0;
            // The length is measured in the table's encoding; a null cell writes nothing. A failed
            // write leaves what was already written in the handle.
            if (cell &&
                !(utf8_ ? qoUtf8_get_byte_length(cell, &bytes) : qoSjis_get_byte_length(cell, &bytes)))
                return false;
            if (bytes && !desc->write(cell, 1, bytes)) return false;
        }
        if (end_bytes && !desc->write(line_end, 1, end_bytes)) return false;
    }
    return true;
}

bool qoTextTable::alloc_rows(int count, bool utf8) {
    clear();
    utf8_ = utf8 ? 1 : 0;
    // Zero rows records an error; a negative count fails silently.
    if (count == 0) {
        qoError_set("** qoMEM-z **");
        return false;
    }
    if (count < 0) return false;
    // Rows start with no cells, so is_row_valid rejects them until a set_row call fills them.
    rows_ = static_cast<qoTextRow*>(std::calloc(static_cast<size_t>(count), sizeof(qoTextRow)));
    if (!rows_) {
        qoError_set("** qoMEM **");
        return false;
    }
    row_count_ = count;
    return true;
}

bool qoTextTable::set_row(int row, const char* key, const char* value) {
    if (row < 0 || row >= row_count_ || !key || !value) return false;
    char** cells = new_cells(2);
    if (cells) {
        cells[0] = copy_bytes(reinterpret_cast<const uint8_t*>(key), std::strlen(key));
        cells[1] = copy_bytes(reinterpret_cast<const uint8_t*>(value), std::strlen(value));
    }
    // The new cells are complete before the old row is freed, so a failed call leaves the row as
    // it was.
    if (!cells || !cells[0] || !cells[1]) {
        if (cells) {
            std::free(cells[0]);
            std::free(cells[1]);
            std::free(cells);
        }
        qoError_set("** qoMEM **");
        return false;
    }
    free_row(&rows_[row]);
    rows_[row].cells = cells;
    rows_[row].count = 2;
    return true;
}

bool qoTextTable::set_row_line(int row, const char* text) {
    if (row < 0 || row >= row_count_ || !text) return false;
    char** cells = new_cells(1);
    if (cells) cells[0] = copy_bytes(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    if (!cells || !cells[0]) {
        std::free(cells);
        qoError_set("** qoMEM **");
        return false;
    }
    free_row(&rows_[row]);
    rows_[row].cells = cells;
    rows_[row].count = 1;
    return true;
}

bool qoTextTable::set_row_int(int row, const char* key, int value) {
    // Holds the longest 32-bit int, "-2147483648", with its terminating zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return set_row(row, key, text);
}

bool qoTextTable::set_row_float(int row, const char* key, float value) {
    // The largest float takes 39 digits before the point.
    char text[64];
    // Formatted under "C", so the point is '.'; e.g. 1.5f becomes "1.5000".
    if (!qoTextTable_format_double(text, sizeof text, "%0.4f", static_cast<double>(value))) return false;
    return set_row(row, key, text);
}

bool qoTextTable::get_row_count(int* count) const {
    // An empty table answers false, not a count of 0.
    if (!count || row_count_ < 1) return false;
    *count = row_count_;
    return true;
}

bool qoTextTable::get_row(const qoTextRow** row, int index) const {
    if (!row || index < 0 || index >= row_count_) return false;
    *row = &rows_[index];
    return true;
}

bool qoTextTable::get_cell_count(int* count, int row) const {
    if (!count || row < 0 || row >= row_count_) return false;
    *count = rows_[row].count;
    return true;
}

bool qoTextTable::get_cell(const char** text, int row, int column) const {
    if (!text || row < 0 || row >= row_count_ || column < 0 || column >= rows_[row].count) return false;
    *text = rows_[row].cells[column];
    return true;
}

bool qoTextTable::is_row_valid(int row, const qoTextRow** out) const {
    if (row < 0 || row >= row_count_) return false;
    const qoTextRow& r = rows_[row];
    if (r.count < 1) return false;
    // A blank line loads as one empty cell. Since cells are trimmed, a loaded line "  // note"
    // also counts as a comment row here.
    if (r.count == 1 && r.cells[0][0] == 0) return false;
    if (r.cells[0][0] == '/' && r.cells[0][1] == '/') return false;
    if (out) *out = &r;
    return true;
}

bool qoTextTable::find_row(const qoTextRow** row, int key_column, const char* key) const {
    if (!row || !key || key_column < 0) return false;
    // The first match in row order wins; rows too short for key_column are skipped.
    for (int r = 0; r < row_count_; r++) {
        const qoTextRow& candidate = rows_[r];
        if (key_column >= candidate.count) continue;
        const char* cell = candidate.cells[key_column];
        bool equal;
        if (utf8_) {
            int result = 1;
            equal = qoUtf8_compare(cell, key, &result) && result == 0;
        } else {
            equal = std::strcmp(cell, key) == 0;
        }
        if (equal) {
            *row = &candidate;
            return true;
        }
    }
    return false;
}

bool qoTextTable::get_value(const char** text, int value_column, int key_column, const char* key) const {
    if (!text || value_column < 0) return false;
    const qoTextRow* row = nullptr;
    // A matching row that lacks value_column fails; later rows with the same key are not tried.
    if (!find_row(&row, key_column, key) || value_column >= row->count) return false;
    *text = row->cells[value_column];
    return true;
}

bool qoTextTable::get_int(int* out, const char* key) const {
    const char* text = nullptr;
    // Column 0 is the key, column 1 the value.
    if (!out || !get_value(&text, 1, 0, key)) return false;
    *out = qoTextTable_cell_int(text);
    return true;
}

bool qoTextTable::get_float(float* out, const char* key) const {
    const char* text = nullptr;
    if (!out || !get_value(&text, 1, 0, key)) return false;
    const locale_t loc = c_locale();
    *out = loc ? strtof_l(text, nullptr, loc) : std::strtof(text, nullptr);
    return true;
}

int qoTextTable_cell_int(const char* text) {
    if (!text) return 0;
    const locale_t loc = c_locale();
    const long v = loc ? strtol_l(text, nullptr, 10, loc) : std::strtol(text, nullptr, 10);
    // Clamped where long is wider than int: "3000000000" gives INT_MAX; "12abc" gives 12, "abc"
    // gives 0.
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

double qoTextTable_cell_double(const char* text) {
    if (!text) return 0.0;
    const locale_t loc = c_locale();
    return loc ? strtod_l(text, nullptr, loc) : std::strtod(text, nullptr);
}

bool qoTextTable_format_double(char* out, int size, const char* format, double value) {
    if (!out || size < 1 || !format) return false;
    const locale_t loc = c_locale();
    // uselocale changes only the calling thread's locale, and the old one is back right after
    // snprintf.
    const locale_t old = loc ? uselocale(loc) : static_cast<locale_t>(nullptr);
    const int n = std::snprintf(out, static_cast<size_t>(size), format, value);
    if (loc) uselocale(old);
    // True only if the whole text fit: size 8 and "%0.4f" of 123.45 needs "123.4500", n = 8, so
    // false.
    return n >= 0 && n < size;
}
