/*
 * Each command returns false when playback did not stop, then works on the service's units and
 * keeps the event list in step. A move renumbers the moved unit's events and the undo entries; a
 * removal drops the unit and empties the undo history. After a change the unit names are redrawn,
 * a unit is selected and the title is marked as changed. Add takes its name and voice from a
 * dialog, and Remove asks the user for a yes first.
 */
#include "composer/units.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/dialogs/dialogs.h"
#include "composer/project.h"
#include "composer/ui/unit_list.h"
#include "composer/undo.h"
#include "engine/evelist.h"
#include "engine/service.h"
#include "engine/unit.h"
#include "framework/base/message_presenter.h"
#include "framework/base/text.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"

namespace {

// The confirmation text holds at most 48 UTF-16 units, so a long unit name is cut short there.
constexpr int k_remove_text_units = 48;

void warn(const char16_t* text) {
    local_message_box(g_composer.window, text, u"error", qoMB_ICONWARNING);
}

void mark_title() {
    if (g_composer.title_mark) g_composer.title_mark->set();
}

// Appends while the buffer holds the units and a terminator.
void append(char16_t* out, int size, const char16_t* text) {
    // Starts writing at the current terminator, so out must already be terminated. With size 49
    // and 45 units held, three more units are copied and the rest of text is dropped.
    int n = qoWide_get_length(out);
    for (int i = 0; text[i] && n < size - 1; ++i)
        out[n++] = text[i];
    out[n] = 0;
}

} // namespace

bool Unit_Add() {
    if (!Player_StopAndWait()) return false;
    rznaService* service = g_composer.service;
    // Checked before the dialog, so the user is not asked for a unit that cannot be added.
    if (service->unit_num() >= service->unit_max()) {
        warn(u"full unit");
        return false;
    }
    AddUnitRequest request;
    if (!Dialog_AddUnit(g_composer.window, &request)) return false;
    // The new unit takes the index equal to the count before unit_add, so the count is read first.
    const int index = service->unit_num();
    if (!service->unit_add()) {
        warn(u"add unit");
        return false;
    }
    rznaUnit* unit = service->unit_get_writable(index);
    // Terminates the dialog's name before its byte length is measured; when the length cannot be
    // measured, no name is set.
    request.name[sizeof request.name - 1] = 0;
    int bytes = 0;
    if (qoSjis_get_byte_length(request.name, &bytes)) unit->set_name(request.name, bytes);
    // A voice-number event at clock 0 gives the new unit the chosen voice, but only when the song
    // has a voice to name.
    if (service->woice_num() > 0)
        service->evelist->add_event(0, index, rznaEVENTKIND_VOICE_NO, request.woice);
    service->unit_set_operated_all(false);
    Unit_Select(index, true);
    if_UnitName_RenderOne(index);
    if_UnitName_ScrollToCurrent();
    mark_title();
    return true;
}

bool Unit_Config(int index) {
    if (!Player_StopAndWait()) return false;
    if (!Dialog_Unit(g_composer.window, index)) return true;
    if_UnitName_RenderAll(nullptr);
    mark_title();
    return true;
}

bool Unit_Move(int from, int to) {
    if (!Player_StopAndWait()) return false;
    rznaService* service = g_composer.service;
    const int count = service->unit_num();
    if (from < 0 || from >= count) return false;
    // The service clamps only upwards and the event list not at all: a target outside the
    // song would name a unit that does not exist.
    if (to < 0) to = 0;
    // For example, with 5 units a target of 9 becomes 4 and a target of -2 becomes 0.
    if (to > count - 1) to = count - 1;
    // After clamping, a move onto itself succeeds without touching the events or the history.
    if (from == to) return true;
    if (!service->unit_move(from, to)) return false;
    service->evelist->unit_moved(from, to);
    // Entries hold events deleted before the move as well: they follow the units always.
    Undo_OnUnitMoved(from, to);
    if_UnitName_RenderAll(nullptr);
    Unit_Select(to, true);
    mark_title();
    return true;
}

bool Unit_Remove(int index) {
    if (!Player_StopAndWait()) return false;
    rznaService* service = g_composer.service;
    const rznaUnit* unit = service->unit_get(index);
    if (!unit) {
        warn(u"no unit");
        return false;
    }
    char16_t* name = nullptr;
    // The name comes from the system code page; a failed conversion ends the command without a
    // message. The wide copy is freed once the text is built.
    if (!qoText_acp_to_wide(unit->get_name(nullptr), &name, nullptr)) return false;
    char16_t text[k_remove_text_units + 1] = {};
    if (g_composer.japanese) {
        append(text, k_remove_text_units + 1, u"ユニット '");
        append(text, k_remove_text_units + 1, name);
        append(text, k_remove_text_units + 1, u"'を削除します");
    } else {
        append(text, k_remove_text_units + 1, u"Remove : '");
        append(text, k_remove_text_units + 1, name);
        append(text, k_remove_text_units + 1, u"'");
    }
    std::free(name);
    // Answering no counts as success and removes nothing.
    if (!qoYesNo_ask(g_composer.window, text)) return true;
    service->unit_remove(index);
    service->evelist->unit_removed(index);
    if_UnitName_RenderAll(nullptr);
    Unit_Select(0, true);
    mark_title();
    // Entries may still hold events of the removed unit, so the history is emptied rather than
    // renumbered.
    Undo_Clear();
    return true;
}
