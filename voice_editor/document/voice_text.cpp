// The voice's text form: a comma-separated UTF-8 table, one record per line, written by File >
// Output text and read from a dropped ".txt" file. "coodinate" is the format's own spelling.
#include <cstdio>
#include <cstring>

#include "engine/woice.h"
#include "framework/base/desc.h"
#include "framework/media/text_table.h"
#include "voice_editor/document/woice_edit.h"

namespace {

constexpr const char* k_header = "rzvoice";
constexpr int k_version = 800;
constexpr int k_head_slots = WoiceEdit::k_wave_points;
// A text holds two units of at most 31 wave and 31 envelope points: about 140 lines, some 8 KB
// even with numbers of ten digits. A longer file is no voice text; read whole, 50 MB of line
// ends made a table of 4 GB.
constexpr int k_text_max_bytes = 64 * 1024;

// What the text may change in a unit, kept aside while a text is read.
struct TextUnit {
    int32_t volume, pan;
    float tuning;
    int32_t wave_type, wave_reso, wave_num;
    rznaPoint wave[WoiceEdit::k_wave_points];
    rznaPoint envelope[WoiceEdit::k_envelope_points];
};

void take(TextUnit* t, const rznaVoiceUnit& u) {
    t->volume = u.volume;
    t->pan = u.pan;
    t->tuning = u.tuning;
    t->wave_type = u.wave_type;
    t->wave_reso = u.wave_reso;
    t->wave_num = u.wave_num;
    std::memcpy(t->wave, u.wave_points, sizeof t->wave);
    std::memcpy(t->envelope, u.envelope_points, sizeof t->envelope);
}

// The envelope counts and rate are the editor's fixed ones and stay as they are.
void give(rznaVoiceUnit* u, const TextUnit& t) {
    u->volume = t.volume;
    u->pan = t.pan;
    u->tuning = t.tuning;
    u->wave_type = t.wave_type;
    u->wave_reso = t.wave_reso;
    u->wave_num = t.wave_num;
    std::memcpy(u->wave_points, t.wave, sizeof t.wave);
    std::memcpy(u->envelope_points, t.envelope, sizeof t.envelope);
}

int used_wave_points(const rznaVoiceUnit& u) {
    const int n = u.wave_num;
    return n < 0 ? 0 : (n > WoiceEdit::k_wave_points ? WoiceEdit::k_wave_points : n);
}

bool sounds(const rznaVoiceUnit& u) {
    if (u.volume <= 0 || !u.wave_points) return false;
    for (int i = 0; i < used_wave_points(u); i++)
        if (u.wave_points[i].y != 0) return true;
    return false;
}

// Rows are set only when a table is given; the count is the same either way.
struct RowWriter {
    qoTextTable* table;
    int row;
    bool ok = true;

    void line(const char* text) {
        if (table && ok) ok = table->set_row_line(row, text);
        row++;
    }
    void pair(const char* key, const char* value) {
        if (table && ok) ok = table->set_row(row, key, value);
        row++;
    }
    void number(const char* key, int value) {
        if (table && ok) ok = table->set_row_int(row, key, value);
        row++;
    }
    void point(int32_t x, int32_t y) {
        if (table && ok) {
            char cx[16], cy[16];
            std::snprintf(cx, sizeof cx, "%4d", static_cast<int>(x));
            std::snprintf(cy, sizeof cy, "%4d", static_cast<int>(y));
            ok = table->set_row(row, cx, cy);
        }
        row++;
    }
};

int write_header(qoTextTable* table) {
    RowWriter w{table, 0};
    char version[16];
    std::snprintf(version, sizeof version, "%04d", k_version);
    w.line(k_header);
    w.pair("version", version);
    return w.ok ? w.row : -1;
}

// The text of one document: false when a row could not be made.
bool make_table(const WoiceEdit& doc, qoTextTable* table) {
    int rows = write_header(nullptr);
    for (int i = 0; i < WoiceEdit::k_unit_num; i++)
        if (doc.unit(i) && sounds(*doc.unit(i))) rows += WoiceText_WriteUnit(nullptr, 0, i, doc.unit(i));
    if (!table->alloc_rows(rows, true) || write_header(table) < 0) return false;
    int row = write_header(nullptr);
    for (int i = 0; i < WoiceEdit::k_unit_num; i++) {
        if (!doc.unit(i) || !sounds(*doc.unit(i))) continue;
        const int n = WoiceText_WriteUnit(table, row, i, doc.unit(i));
        if (n < 0) return false;
        row += n;
    }
    return true;
}

// Reads the rows of a table into the scratch units; false at the first refused row.
class TextReader {
  public:
    TextReader(const qoTextTable& table, TextUnit* units) : table_(table), units_(units) {}

    bool run() {
        const char* first = nullptr;
        if (!table_.get_cell(&first, 0, 0) || std::strcmp(first, k_header) != 0) return false;
        int row = 1;
        const char* key = nullptr;
        while (table_.get_cell(&key, row, 0)) {
            if (!record(key, &row)) return false;
            row++;
        }
        return true;
    }

  private:
    bool value(int row, const char** out) const { return table_.get_cell(out, row, 1); }

    // Both cells of a point row.
    bool point(int row, int32_t* x, int32_t* y) const {
        const char *cx = nullptr, *cy = nullptr;
        if (!table_.get_cell(&cx, row, 0) || !table_.get_cell(&cy, row, 1)) return false;
        *x = qoTextTable_cell_int(cx);
        *y = qoTextTable_cell_int(cy);
        return true;
    }

    bool record(const char* key, int* row) {
        const char* text = nullptr;
        if (!std::strcmp(key, "channel")) {
            if (!value(*row, &text)) return false;
            const int channel = qoTextTable_cell_int(text);
            if (channel < 0 || channel >= WoiceEdit::k_unit_num) return false;
            unit_ = &units_[channel];
            return true;
        }
        const bool known = !std::strcmp(key, "volume") || !std::strcmp(key, "pan") ||
                           !std::strcmp(key, "tuning") || !std::strcmp(key, "envelope") ||
                           !std::strcmp(key, "coodinate");
        if (!known) return true;
        if (!unit_ || !value(*row, &text)) return false;
        if (!std::strcmp(key, "volume")) {
            unit_->volume = qoTextTable_cell_int(text);
        } else if (!std::strcmp(key, "pan")) {
            unit_->pan = qoTextTable_cell_int(text);
        } else if (!std::strcmp(key, "tuning")) {
            unit_->tuning = static_cast<float>(qoTextTable_cell_double(text));
        } else if (!std::strcmp(key, "envelope")) {
            return envelope(qoTextTable_cell_int(text), row);
        } else {
            return coordinate(qoTextTable_cell_int(text), row);
        }
        return true;
    }

    bool envelope(int count, int* row) {
        rznaPoint* e = unit_->envelope;
        const rznaPoint release = e[WoiceEdit::k_release_index];
        for (int i = 0; i < WoiceEdit::k_envelope_points; i++)
            e[i] = {0, 0};
        e[0] = {0, 96};
        // The release time is not part of the text.
        e[WoiceEdit::k_release_index] = release;
        if (count < 0 || count > k_head_slots) return false;
        int slot = 0;
        for (int k = 0; k < count; k++) {
            int32_t x = 0, y = 0;
            if (!point(++*row, &x, &y) || x < 0 || y < 0 || y > 128) return false;
            // An empty point after the first would leave a hole the editor takes for the end of
            // the envelope: it takes no slot.
            if (slot > 0 && x == 0 && y == 0) continue;
            e[slot++] = {x, y};
        }
        return true;
    }

    bool coordinate(int count, int* row) {
        unit_->wave_type = rznaWAVE_COORDINATE;
        unit_->wave_reso = WoiceEdit::k_reso;
        unit_->wave_num = 1;
        for (rznaPoint& p : unit_->wave)
            p = {0, 0};
        if (count < 0 || count > WoiceEdit::k_wave_points) return false;
        for (int k = 0; k < count; k++) {
            int32_t x = 0, y = 0;
            if (!point(++*row, &x, &y)) return false;
            // y -128 is what the editor's invert preset makes of 128; x may repeat (a vertical
            // step) but never go back.
            if (x < 0 || x > 255 || y < -128 || y > 127) return false;
            if (k > 0 && x < unit_->wave[k - 1].x) return false;
            unit_->wave[k] = {x, y};
        }
        unit_->wave_num = count;
        return true;
    }

    const qoTextTable& table_;
    TextUnit* units_;
    TextUnit* unit_ = nullptr;
};

} // namespace

int WoiceText_WriteUnit(qoTextTable* table, int row, int index, const rznaVoiceUnit* unit) {
    if (!unit || !unit->wave_points || !unit->envelope_points) return -1;
    RowWriter w{table, row};
    char tuning[64];
    if (!qoTextTable_format_double(tuning, sizeof tuning, "%f", static_cast<double>(unit->tuning))) return -1;
    w.number("channel", index);
    w.number("volume", unit->volume);
    w.number("pan", unit->pan);
    w.pair("tuning", tuning);
    if (unit->wave_type == rznaWAVE_COORDINATE || unit->wave_type == rznaWAVE_OVERTONE) {
        const int n = used_wave_points(*unit);
        w.number(unit->wave_type == rznaWAVE_COORDINATE ? "coodinate" : "overtone", n);
        for (int i = 0; i < n; i++)
            w.point(unit->wave_points[i].x, unit->wave_points[i].y);
    }
    // Slot 0 is the envelope's start even at (0, 0) (a swell from silence): left out, the next
    // point would read back in its place.
    auto used = [unit](int i) {
        return i == 0 || unit->envelope_points[i].x != 0 || unit->envelope_points[i].y != 0;
    };
    int count = 0;
    for (int i = 0; i < k_head_slots; i++)
        if (used(i)) count++;
    w.number("envelope", count);
    for (int i = 0; i < k_head_slots; i++)
        if (used(i)) w.point(unit->envelope_points[i].x, unit->envelope_points[i].y);
    return w.ok ? w.row - row : -1;
}

bool WoiceEdit::WoiceText_Write(qoDesc* desc) const {
    if (!initialised_ || !desc) return false;
    qoTextTable table;
    return make_table(*this, &table) && table.save(desc, "\n");
}

bool WoiceEdit::WoiceText_Write(const char16_t* path) const {
    if (!initialised_ || !path) return false;
    qoDesc desc;
    if (!desc.open_file_w(path)) return false;
    if (!WoiceText_Write(&desc)) {
        desc.abandon();
        return false;
    }
    return desc.close();
}

bool WoiceEdit::WoiceText_Read(qoDesc* desc) {
    if (!initialised_ || !desc) return false;
    int size = 0, at = 0;
    if (!desc->get_size(&size) || !desc->get_pos(&at) || size - at > k_text_max_bytes) return false;
    qoTextTable table;
    if (!table.load(desc, true)) return false;
    TextUnit scratch[k_unit_num];
    for (int i = 0; i < k_unit_num; i++)
        take(&scratch[i], *unit(i));
    if (!TextReader(table, scratch).run()) return false;
    // The stream thread reads the units' tuning when a note starts: it lets go first.
    if (!let_go()) return false;
    for (int i = 0; i < k_unit_num; i++)
        give(unit(i), scratch[i]);
    return true;
}

bool WoiceEdit::WoiceText_Read(const char16_t* path) {
    if (!initialised_ || !path) return false;
    qoDesc desc;
    return desc.open_file_r(path) && WoiceText_Read(&desc);
}
