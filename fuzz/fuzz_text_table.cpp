// Separated-values tables as the words and history files give them: the first byte picks the
// encoding and the marks, the rest is the file. Whatever loads must hold the rows the line
// breaks say, cells that decode and hold no line break, lookups that find the first row of a
// key, and a save whose size is the cells' bytes; whole lines saved and loaded again come back
// unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/base/desc.h"
#include "framework/base/text.h"
#include "framework/media/text_table.h"
#include "fuzz/support/fuzz_check.h"
#include "tests/framework/text_table_rows.h"

namespace {

struct Marks {
    char sep, open, close, escape;
};
const Marks k_marks[] = {
    {',', '"', '"', '\\'},
    {';', '"', '"', '\\'},
    {',', '[', ']', '\\'},
    {'|', '\'', '\'', '/'},
    {'\\', '"', '"', '\\'},
    {'"', '"', '"', '"'},
    {'\x5C', '\x83', '\x83', '\x5C'},
};

using Rows = rztest::TextRows;

Rows rows_of(const qoTextTable& t) {
    bool complete = false;
    Rows out = rztest::text_table_rows(t, &complete);
    CHECK(complete);
    return out;
}

// Saves through a memory stream; "" with ok false when the save fails.
std::string save(const qoTextTable& t, const char* line_end, bool* ok) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    CHECK(f);
    qoDesc d;
    CHECK(d.set_file_w(f));
    *ok = t.save(&d, line_end);
    CHECK(d.close() || !*ok);
    std::string out(buf, len);
    std::free(buf);
    return out;
}

// Line breaks before the first zero byte: CR LF counts once.
int64_t breaks(const uint8_t* p, size_t n) {
    int64_t count = 0;
    for (size_t i = 0; i < n && p[i]; i++) {
        if (p[i] == '\n')
            count++;
        else if (p[i] == '\r') {
            count++;
            if (i + 1 < n && p[i + 1] == '\n') i++;
        }
    }
    return count;
}

void check_table(const qoTextTable& t, const uint8_t* text, size_t n, bool utf8) {
    const Rows rows = rows_of(t);
    CHECK(static_cast<int64_t>(rows.size()) == breaks(text, n) + 1);
    size_t cell_bytes = 0, separators = 0;
    for (size_t r = 0; r < rows.size(); r++) {
        CHECK(!rows[r].empty());
        separators += rows[r].size() - 1;
        for (const auto& cell : rows[r]) {
            CHECK(cell.find_first_of("\r\n") == std::string::npos);
            CHECK(cell.size() <= n);
            int bytes = -1;
            CHECK(utf8 ? qoUtf8_get_byte_length(cell.c_str(), &bytes)
                       : qoSjis_get_byte_length(cell.c_str(), &bytes));
            CHECK(bytes == static_cast<int>(cell.size()));
            cell_bytes += cell.size();
        }
        if (r < 64) {
            const qoTextRow* found = nullptr;
            const qoTextRow* self = nullptr;
            CHECK(t.get_row(&self, static_cast<int>(r)));
            CHECK(t.find_row(&found, 0, rows[r][0].c_str()));
            CHECK(found <= self && std::string(found->cells[0]) == rows[r][0]);
            const char* value = nullptr;
            CHECK(t.get_value(&value, 1, 0, rows[r][0].c_str()) == (found->count > 1));
            int i = 0;
            float f = 0;
            CHECK(t.get_int(&i, rows[r][0].c_str()) == (found->count > 1));
            CHECK(t.get_float(&f, rows[r][0].c_str()) == (found->count > 1));
            t.is_row_valid(static_cast<int>(r), nullptr);
        }
    }
    bool ok = false;
    const std::string saved = save(t, "\r\n", &ok);
    CHECK(ok);
    CHECK(saved.size() == cell_bytes + separators + 2 * rows.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool utf8 = data[0] & 1;
    const Marks& m = k_marks[(data[0] >> 1) % (sizeof k_marks / sizeof k_marks[0])];
    const uint8_t* text = data + 1;
    const size_t n = size - 1;

    qoDesc d;
    CHECK(d.set_memory_r(text, static_cast<int>(n)));
    qoTextTable t(m.sep, m.open, m.close, m.escape);
    const bool loaded = t.load(&d, utf8);
    int count = 0;
    if (loaded)
        check_table(t, text, n, utf8);
    else
        CHECK(!t.get_row_count(&count));

    // Whole lines: the same text decodes or not, and a save comes back unchanged.
    qoTextTable lines;
    const bool whole = lines.load_lines(&d, utf8);
    CHECK(whole == loaded);
    if (!whole) return 0;
    const Rows rows = rows_of(lines);
    CHECK(static_cast<int64_t>(rows.size()) == breaks(text, n) + 1);
    bool ok = false;
    const std::string saved = save(lines, "\r\n", &ok);
    CHECK(ok);
    qoDesc again;
    CHECK(again.set_memory_r(saved.data(), static_cast<int>(saved.size())));
    qoTextTable back;
    CHECK(back.load_lines(&again, utf8));
    Rows want = rows;
    want.push_back({""});
    CHECK(rows_of(back) == want);
    return 0;
}
