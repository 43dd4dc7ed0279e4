// The composer's dialogs over a song of their own, played by the scripted presenter: the
// template is built and initialised as the real presenter would, the act plays the user (finds
// controls by number, types, chooses, presses 1 or 2) and records what the dialog showed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "composer/dialogs/dialogs.h"
#include "composer_run.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/ui/words.h"
#include "scripted_dialogs.h"
#include "song_fixture.h"

extern const rzpDialogTable rzdialogs_rzkalidor;

namespace rztest {

// The text of a control, or of the dialog's title for id 0; "<none>" when there is no such
// control.
inline std::u16string text_of(rzpWindow* dialog, int id) {
    char16_t buf[1024];
    const int n = rzp_window_get_text(id ? rzp_dlg_item(dialog, id) : dialog, buf, 1024);
    return n < 0 ? u"<none>" : std::u16string(buf, static_cast<size_t>(n));
}

inline void type_into(rzpWindow* dialog, int id, const std::u16string& text) {
    ASSERT_NE(rzp_dlg_item(dialog, id), nullptr) << id;
    ASSERT_TRUE(rzp_window_set_text(rzp_dlg_item(dialog, id), text.c_str())) << id;
}

inline std::vector<std::u16string> combo_items(rzpWindow* dialog, int id) {
    std::vector<std::u16string> out;
    rzpWindow* combo = rzp_dlg_item(dialog, id);
    for (int i = 0; i < rzp_combo_count(combo); ++i) {
        char16_t buf[200] = {};
        rzp_combo_get_text(combo, i, buf, 200);
        out.push_back(buf);
    }
    return out;
}

inline bool ended(rzpWindow* dialog) {
    return rzp_dlg_is_ended(dialog, nullptr);
}

class DialogFixture : public SongFixture {
  protected:
    void SetUp() override {
        SongFixture::SetUp();
        rzp_dialog_add_table(&rzdialogs_rzkalidor);
        presenter.driver = run_dialog_script;
        Localize_SetLanguage(false);
    }
    void TearDown() override {
        Localize_SetLanguage(false);
        rzp_dialog_remove_table(&rzdialogs_rzkalidor);
        SongFixture::TearDown();
    }
    void act(const char* name, ScriptedPresenter::DialogAct a) {
        presenter.dialog_acts.push_back({name, std::move(a)});
    }
    // The texts of the message boxes shown since the last call.
    std::vector<std::u16string> boxes() {
        std::vector<std::u16string> out;
        for (size_t i = seen_; i < presenter.shown.size(); ++i)
            out.push_back(presenter.shown[i].text);
        seen_ = presenter.shown.size();
        return out;
    }
    size_t seen_ = 0;
};

} // namespace rztest
