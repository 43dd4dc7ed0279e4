// The about and property boxes, and the song's comment.
#include <cstdlib>
#include <cstring>

#include "composer/app.h"
#include "composer/dialogs/dialog_parts.h"
#include "composer/dialogs/dialogs.h"
#include "composer/project.h"
#include "engine/evelist.h"
#include "engine/service.h"
#include "engine/text.h"
#include "framework/base/message_presenter.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"

using namespace dlgpart;

namespace {

constexpr int k_about_version = 1035;
constexpr int k_about_state = 1002;
constexpr int k_comment = 1127;

// Property: each count beside the song's limit.
struct CountRow {
    int count_id, max_id, max;
};
constexpr CountRow k_voices{1041, 1045, rznaService::k_woice_max};
constexpr CountRow k_units{1038, 1039, rznaService::k_unit_max};
constexpr CountRow k_events{1036, 1037, k_composer_event_pool};

void fill_about(rzpWindow* dialog) {
    char16_t version[96];
    About_VersionText(version, 96);
    set_text(dialog, k_about_version, version);
    set_text(dialog, k_about_state, u"beta test");
}

void fill_property(rzpWindow* dialog) {
    const rznaService* s = g_composer.service;
    const int counts[] = {s->woice_num(), s->unit_num(), s->evelist->count_all()};
    const CountRow rows[] = {k_voices, k_units, k_events};
    for (int i = 0; i < 3; ++i) {
        set_int(dialog, rows[i].count_id, counts[i]);
        set_int(dialog, rows[i].max_id, rows[i].max);
    }
}

// A box that only shows: filled at its start, ended with 1 by OK and 0 by Cancel.
intptr_t info_box(rzpWindow* dialog, uint32_t message, uintptr_t wparam, void (*fill)(rzpWindow*)) {
    switch (message) {
    case WM_INITDIALOG:
        fill(dialog);
        finish_init(dialog);
        return 1;
    case WM_COMMAND:
        if (ok_pressed(dialog, wparam)) rzp_dlg_end(dialog, 1);
        return 1;
    default:
        return 0;
    }
}

// Whether the narrow text the comment box gives back is what it gives for the song's comment
// as shown.
bool unchanged_comment(const rznaText* song_text, const char* narrow) {
    char16_t* wide = nullptr;
    char* again = nullptr;
    const char* comment = song_text->get_comment(nullptr);
    const bool same = qoText_acp_to_wide(comment ? comment : "", &wide, nullptr) &&
                      qoText_wide_to_acp(wide, &again, nullptr) && again && std::strcmp(again, narrow) == 0;
    std::free(wide);
    std::free(again);
    return same;
}

} // namespace

intptr_t dlg_About(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t) {
    return info_box(dialog, message, wparam, fill_about);
}

intptr_t dlg_Property(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t) {
    return info_box(dialog, message, wparam, fill_property);
}

intptr_t dlg_Comment(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t) {
    switch (message) {
    case WM_INITDIALOG:
        set_acp(dialog, k_comment, g_composer.service->text->get_comment(nullptr));
        finish_init(dialog);
        return 1;
    case WM_COMMAND: {
        if (!ok_pressed(dialog, wparam)) return 1;
        int bytes = 0;
        char* text = get_acp(dialog, k_comment, &bytes);
        rznaText* song_text = g_composer.service->text;
        // A comment left as shown keeps its bytes: one read from a file may hold bytes that no
        // character has, which show as a stray character that encodes back to two bytes and so
        // could take the comment past its limit.
        const bool stored =
            text && (unchanged_comment(song_text, text) || song_text->set_comment(text, bytes));
        std::free(text);
        if (stored)
            rzp_dlg_end(dialog, 1);
        else
            warn(dialog, u"set comment");
        return 1;
    }
    default:
        return 0;
    }
}

void Dialog_About(rzpWindow* window) {
    qoDialog_box(window, "DLG_ABOUT", dlg_About, 0);
}

void Dialog_Property(rzpWindow* window) {
    qoDialog_box(window, "DLG_PROPERTY", dlg_Property, 0);
}

bool Dialog_Comment(rzpWindow* window) {
    if (!Player_StopAndWait()) return false;
    if (qoDialog_box(window, "DLG_COMMENT", dlg_Comment, 0) != 1) return false;
    // The comment is part of the song: a close asks to save it.
    if (g_composer.title_mark) g_composer.title_mark->set();
    return true;
}
