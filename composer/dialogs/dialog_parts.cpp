/*
 * Helpers shared by the dialog procedures, each working on a control found by rzp_dlg_item from a
 * dialog and a control number. Short fields pass through fixed buffers of k_field_units UTF-16
 * units, while get_acp grows a heap buffer for long texts. Numbers are written with snprintf and
 * read back by read_number and read_int. A position joins three such fields into one song clock
 * through the service's master. show_targets links the dialogs to the current-unit state, listing
 * names by Unit_IsSingleTarget and Unit_IsTarget.
 */
#include "composer/dialogs/dialog_parts.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/selection.h"
#include "engine/master.h"
#include "engine/service.h"
#include "engine/unit.h"
#include "framework/base/message_presenter.h"
#include "framework/base/text.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/window_handle.h"
#include "framework/platform/qt/window_ops.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"

namespace dlgpart {

namespace {

constexpr int k_field_units = 64;

bool is_blank(char16_t c) {
    return c == u' ' || c == u'\t';
}

} // namespace

// The command is the low 16 bits of wparam and notice_of takes the next 16: wparam 0x00050064
// gives command 100 and notice 5.
int command_of(uintptr_t wparam) {
    return static_cast<int>(wparam & 0xFFFF);
}

uint32_t notice_of(uintptr_t wparam) {
    return static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
}

bool ok_pressed(rzpWindow* dialog, uintptr_t wparam) {
    const int id = command_of(wparam);
    // Cancel ends the dialog here, so callers only need to test for OK.
    if (id == IDCANCEL) rzp_dlg_end(dialog, 0);
    return id == IDOK;
}

void finish_init(rzpWindow* dialog) {
    local_apply_dialog(dialog);
    qoDialog_fit_center(dialog);
}

void set_text(rzpWindow* dialog, int id, const char16_t* text) {
    rzp_window_set_text(rzp_dlg_item(dialog, id), text ? text : u"");
}

void set_ascii(rzpWindow* dialog, int id, const char* text) {
    char16_t wide[k_field_units];
    qoWide_from_ascii(wide, k_field_units, text);
    set_text(dialog, id, wide);
}

void set_int(rzpWindow* dialog, int id, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    set_ascii(dialog, id, text);
}

void set_number(rzpWindow* dialog, int id, const char* format, double value) {
    char text[k_field_units];
    std::snprintf(text, sizeof text, format, value);
    set_ascii(dialog, id, text);
}

bool set_acp(rzpWindow* dialog, int id, const char* text) {
    char16_t* wide = nullptr;
    if (!qoText_acp_to_wide(text ? text : "", &wide, nullptr)) return false;
    set_text(dialog, id, wide);
    std::free(wide);
    return true;
}

void get_text(rzpWindow* dialog, int id, char16_t* out, int size) {
    if (size <= 0) return;
    // On a failed read the string is made empty, so callers never see whatever the buffer held
    // before.
    if (rzp_window_get_text(rzp_dlg_item(dialog, id), out, size) < 0) out[0] = 0;
}

char* get_acp(rzpWindow* dialog, int id, int* bytes) {
    rzpWindow* control = rzp_dlg_item(dialog, id);
    // A comment may be long: the buffer grows until the whole text fits.
    int size = 256;
    char16_t* wide = nullptr;
    for (;;) {
        wide = static_cast<char16_t*>(std::malloc(sizeof(char16_t) * static_cast<size_t>(size)));
        if (!wide) return nullptr;
        const int n = rzp_window_get_text(control, wide, size);
        if (n < 0) {
            std::free(wide);
            return nullptr;
        }
        // A read that fills all but the terminator may have been cut, so the buffer is quadrupled
        // and read again (256, 1024, 4096 units). The loop stops once the buffer reaches 1 << 24
        // units, even if it is still full.
        if (n < size - 1 || size >= (1 << 24)) break;
        std::free(wide);
        size *= 4;
    }
    char* narrow = nullptr;
    const bool ok = qoText_wide_to_acp(wide, &narrow, nullptr);
    std::free(wide);
    if (!ok) return nullptr;
    int n = 0;
    // When the byte length cannot be taken, the converted copy is freed and null is returned.
    if (!qoSjis_get_byte_length(narrow, &n)) {
        std::free(narrow);
        return nullptr;
    }
    if (bytes) *bytes = n;
    return narrow;
}

bool read_number(rzpWindow* dialog, int id, double* out) {
    char16_t text[k_field_units];
    get_text(dialog, id, text, k_field_units);
    double v = 0;
    if (!qoWide_read_double(text, &v)) return false;
    *out = v;
    return true;
}

bool read_int(rzpWindow* dialog, int id, int* out) {
    char16_t text[k_field_units];
    get_text(dialog, id, text, k_field_units);
    int i = 0;
    while (is_blank(text[i]))
        ++i;
    bool negative = false;
    // At most one sign is taken; '+' leaves negative false.
    if (text[i] == u'-' || text[i] == u'+') negative = text[i++] == u'-';
    if (text[i] < u'0' || text[i] > u'9') return false;
    int64_t v = 0;
    for (; text[i] >= u'0' && text[i] <= u'9'; ++i) {
        v = v * 10 + (text[i] - u'0');
        // Each digit is checked against INT_MAX + 1, so the magnitude of INT_MIN still fits and a
        // long run of digits cannot overflow int64_t. For example, 2147483648 passes here and is
        // accepted below only with a minus sign.
        if (v > static_cast<int64_t>(INT_MAX) + 1) return false;
    }
    while (is_blank(text[i]))
        ++i;
    // Any character after the trailing blanks, as in "12a", refuses the field.
    if (text[i]) return false;
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    *out = static_cast<int>(v);
    return true;
}

void warn(rzpWindow* dialog, const char16_t* text) {
    local_message_box(dialog, text, u"error", qoMB_ICONWARNING);
}

void set_position(rzpWindow* dialog, const PositionIds& ids, int32_t meas, int32_t beat, int32_t clock) {
    set_int(dialog, ids.meas, meas);
    set_int(dialog, ids.beat, beat);
    // The clock is shown divided by 10, truncated: clock 245 shows as 24, and read_position turns
    // 24 back into 240.
    set_int(dialog, ids.clock, clock / 10);
}

bool read_position(rzpWindow* dialog, const PositionIds& ids, int32_t* clock) {
    int meas = 0, beat = 0, tenths = 0;
    if (!read_int(dialog, ids.meas, &meas) || !read_int(dialog, ids.beat, &beat) ||
        !read_int(dialog, ids.clock, &tenths))
        return false;
    if (meas < 0 || beat < 0 || tenths < 0) return false;
    // The field holds tenths of the clock: ten times it may pass the int range.
    const int64_t c = static_cast<int64_t>(tenths) * 10;
    // Clamped before the call because get_clock takes an int.
    const int within = c > INT_MAX ? INT_MAX : static_cast<int>(c);
    *clock = g_composer.service->master->get_clock(meas, beat, within);
    return true;
}

void show_selection(rzpWindow* dialog, const PositionIds& start, const PositionIds& end) {
    int32_t sm = 0, sb = 0, sc = 0, em = 0, eb = 0, ec = 0;
    if_Selection_GetMeasBeatClock(&sm, &sb, &sc, &em, &eb, &ec);
    set_position(dialog, start, sm, sb, sc);
    set_position(dialog, end, em, eb, ec);
}

bool show_targets(rzpWindow* dialog, int id) {
    // With no selected unit, including no current unit, the field is left unchanged and the result
    // is false.
    if (Unit_CountSelected() == 0) return false;
    const rznaService* service = g_composer.service;
    std::u16string text;
    auto add_name = [&](int index, bool line_break) {
        const rznaUnit* unit = service->unit_get(index);
        char16_t* wide = nullptr;
        // Each name is converted from the system code page. A unit whose name fails to convert
        // adds no text but still gets its line break.
        if (unit && qoText_acp_to_wide(unit->get_name(nullptr), &wide, nullptr)) text += wide;
        std::free(wide);
        if (line_break) text += u"\r\n";
    };
    // A single target shows only the current unit's name with no break; otherwise every target's
    // name ends in \r\n.
    if (Unit_IsSingleTarget()) {
        add_name(Unit_GetCurrent(), false);
    } else {
        for (int i = 0; i < service->unit_num(); ++i)
            if (Unit_IsTarget(i)) add_name(i, true);
    }
    set_text(dialog, id, text.c_str());
    return true;
}

} // namespace dlgpart
