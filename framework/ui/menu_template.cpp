/*
 * Parses the indented menu text format into a flat list of qoMenuEntry records (depth, kind, id,
 * text) and builds that list into a window's menu bar. Line is a cursor over one line that reads
 * keywords, ids and quoted texts. parse walks the text line by line, works out each line's depth
 * from a stack of indentations, and stops at the first bad line, whose number it leaves in
 * error_line. qoMenuTemplate_parse wraps parse so that any failure, whether returned or thrown,
 * leaves the output empty. qoMenu_load finds a template by name in an embedded table, parses it
 * and hands the entries to the platform.
 */
#include "framework/ui/menu_template.h"

#include <cstring>

#include "framework/base/text.h"

namespace {

// The largest id allowed; number also rejects 0.
constexpr int kMaxId = 65535;

struct Line {
    const char* p;
    const char* end;

    void skip_blanks() {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
    }
    // Matches w only as a whole word followed by a blank or the line's end, so "ITEMS" does not
    // match "ITEM"; the cursor moves only on a match.
    bool word(const char* w) {
        const size_t n = std::strlen(w);
        if (static_cast<size_t>(end - p) < n || std::memcmp(p, w, n) != 0) return false;
        if (p + n < end && *(p + n) != ' ' && *(p + n) != '\t') return false;
        p += n;
        return true;
    }
    bool number(int* out) {
        skip_blanks();
        long v = 0;
        const char* start = p;
        // Accumulation stops as soon as v exceeds kMaxId, so a long number cannot overflow and is
        // rejected by the range check; 70000 stops there and fails, and so does 0.
        while (p < end && *p >= '0' && *p <= '9' && v <= kMaxId)
            v = v * 10 + (*p++ - '0');
        if (p == start || v < 1 || v > kMaxId) return false;
        *out = static_cast<int>(v);
        return true;
    }
    // A quoted UTF-8 text with \t, \" and \\ escapes.
    bool quoted(std::u16string* out) {
        skip_blanks();
        if (p >= end || *p != '"') return false;
        ++p;
        std::string bytes;
        while (p < end && *p != '"') {
            if (*p == '\\') {
                if (p + 1 >= end) return false;
                const char e = p[1];
                if (e == 't')
                    bytes.push_back('\t');
                else if (e == '"' || e == '\\')
                    bytes.push_back(e);
                else
                    return false;
                p += 2;
                continue;
            }
            bytes.push_back(*p++);
        }
        // A line that ends before the closing quote fails.
        if (p >= end) return false;
        ++p;
        char16_t* wide = nullptr;
        // The whole text is converted at once, so multi-byte UTF-8 sequences are never split.
        if (!qoText_utf8_to_wide(bytes.c_str(), &wide)) return false;
        *out = wide;
        // The converted buffer is copied into out before it is freed.
        qoMem_free(&wide);
        return true;
    }
    bool at_end() {
        skip_blanks();
        // An empty rest of line or a '#' counts as the end, so trailing comments are allowed.
        return p == end || *p == '#';
    }
};

bool parse(const char* text, int size, std::vector<qoMenuEntry>* out, int* error_line) {
    out->clear();
    // Indentation of each open popup level: levels[d] is the indentation of depth d.
    std::vector<int> levels;
    int line_no = 0;
    const char* p = text;
    const char* end = text + size;
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol) eol = end;
        // A CR before the LF is dropped, so CRLF texts parse like LF texts.
        const char* line_end = (eol > p && eol[-1] == '\r') ? eol - 1 : eol;
        ++line_no;
        // Set before each line is checked, so any early return leaves the number of the bad line;
        // blank and comment lines are counted as well.
        if (error_line) *error_line = line_no;
        int indent = 0;
        const char* q = p;
        while (q < line_end && *q == ' ') {
            ++indent;
            ++q;
        }
        Line l{q, line_end};
        const char* next = eol < end ? eol + 1 : end;
        if (l.at_end()) {
            p = next;
            continue;
        }
        if (*q == '\t') return false; // tabs would make the nesting ambiguous
        qoMenuEntry e;
        // The depth: deeper than its popup's line, the same as its siblings'.
        int depth = 0;
        // The first item line sets depth 0 at whatever indentation it has.
        if (levels.empty()) {
            levels.push_back(indent);
        } else {
            // Going deeper is allowed only directly under a POPUP at the innermost open level, by
            // any number of extra spaces; that indentation then becomes the new level.
            if (indent > levels.back()) {
                const qoMenuEntry& prev = out->back();
                if (prev.kind != rzpMENU_POPUP || prev.depth != static_cast<int>(levels.size()) - 1)
                    return false;
                levels.push_back(indent);
            } else {
                // Going back pops levels until one matches. With levels {0,2,6}, a line at 2 pops
                // 6 and gets depth 1, while a line at 4 pops 6, finds 2, and fails.
                while (!levels.empty() && indent < levels.back())
                    levels.pop_back();
                if (levels.empty() || levels.back() != indent) return false;
            }
            depth = static_cast<int>(levels.size()) - 1;
        }
        e.depth = depth;
        if (l.word("POPUP")) {
            e.kind = rzpMENU_POPUP;
            // Popups carry id -1 because they send no command.
            e.id = -1;
            if (!l.quoted(&e.text)) return false;
        } else if (l.word("ITEM") || l.word("CHECK")) {
            // The cursor sits just past the matched word, so p[-1] is its last letter: 'K' only
            // for CHECK.
            e.kind = (l.p[-1] == 'K') ? rzpMENU_CHECK : rzpMENU_ITEM;
            if (!l.number(&e.id) || !l.quoted(&e.text)) return false;
        } else if (l.word("SEPARATOR")) {
            e.kind = rzpMENU_SEPARATOR;
        } else {
            return false;
        }
        if (!l.at_end()) return false;
        out->push_back(std::move(e));
        p = next;
    }
    // Success resets error_line to 0.
    if (error_line) *error_line = 0;
    return true;
}

} // namespace

bool qoMenuTemplate_parse(const char* text, int size, std::vector<qoMenuEntry>* out, int* error_line) {
    // A null text or output, or a negative size, fails without touching error_line.
    if (!text || size < 0 || !out) return false;
    try {
        if (!parse(text, size, out, error_line)) {
            out->clear();
            return false;
        }
        return true;
    } catch (...) {
        out->clear();
        return false;
    }
}

const qoMenuText* qoMenuTable_find(const qoMenuTable* table, const char* name) {
    if (!table || !name) return nullptr;
    // A linear search by exact name; the first match wins.
    for (int i = 0; i < table->count; ++i) {
        if (std::strcmp(table->menus[i].name, name) == 0) return &table->menus[i];
    }
    return nullptr;
}

rzpMenu* qoMenu_load(rzpWindow* window, const qoMenuTable* table, const char* name) {
    const qoMenuText* m = qoMenuTable_find(table, name);
    if (!window || !m) return nullptr;
    try {
        std::vector<qoMenuEntry> entries;
        // Parse errors are not reported here: the load just returns null.
        if (!qoMenuTemplate_parse(m->text, m->size, &entries, nullptr)) return nullptr;
        std::vector<rzpMenuItem> items;
        items.reserve(entries.size());
        for (const qoMenuEntry& e : entries)
            items.push_back(rzpMenuItem{e.depth, e.kind, e.id, e.text.c_str()});
        return rzp_menu_attach(window, items.data(), static_cast<int>(items.size()));
    } catch (...) {
        return nullptr;
    }
}
