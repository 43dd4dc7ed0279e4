// A presenter for tests: message boxes and file dialogs answer from a script, dialogs run a
// scripted action after their initialisation (set a text, click 1) through a driver that
// tests of the dialog kit provide. Every call is recorded; a call with no answer scripted fails
// the test and the call. Nothing ever blocks.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/message_presenter.h"

namespace rztest {

struct ScriptedPresenter : qoMessagePresenter {
    struct Shown {
        void* owner;
        std::u16string text, caption;
        unsigned style;
    };
    struct FileCall {
        void* owner;
        bool save;
        std::u16string folder, title, extension, path_in;
        std::vector<std::u16string> filter; // description, patterns, ...
    };
    using DialogAct = std::function<void(rzpWindow* dialog)>;
    // Builds the dialog, runs the act on it and answers its end result (-1 when the act did not
    // end it); the dialog is destroyed in every case.
    using DialogDriver = std::function<intptr_t(void* owner, const char* name, qoDialogProc proc,
                                                intptr_t param, const DialogAct& act)>;

    // Message boxes: each takes the next queued answer, else the standing answer.
    std::vector<Shown> shown;
    std::deque<int> answers;
    std::optional<int> answer;
    // File dialogs: each takes the next answer, a path (chosen) or nullopt (cancelled).
    std::vector<FileCall> files;
    std::deque<std::optional<std::u16string>> file_answers;
    // Dialogs: each takes the next act, by template name.
    std::vector<std::string> dialogs;
    std::deque<std::pair<std::string, DialogAct>> dialog_acts;
    DialogDriver driver;
    int unscripted = 0;

    int message_box(void* owner, const char16_t* text, const char16_t* caption, unsigned style) override {
        shown.push_back({owner, text ? text : u"", caption ? caption : u"", style});
        if (!answers.empty()) {
            int a = answers.front();
            answers.pop_front();
            return a;
        }
        if (answer) return *answer;
        ++unscripted;
        ADD_FAILURE() << "unscripted message box";
        return qoID_NONE;
    }

    bool file_dialog(void* owner, qoFileDialogRequest* r) override {
        FileCall call{owner, r->save, {}, {}, {}, {}, {}};
        if (r->folder) call.folder = r->folder;
        if (r->title) call.title = r->title;
        if (r->default_extension) call.extension = r->default_extension;
        if (r->path) call.path_in = r->path;
        for (const char16_t* p = r->filter; p && *p; p += std::char_traits<char16_t>::length(p) + 1)
            call.filter.push_back(p);
        files.push_back(call);
        if (file_answers.empty()) {
            ++unscripted;
            ADD_FAILURE() << "unscripted file dialog";
            return false;
        }
        std::optional<std::u16string> a = file_answers.front();
        file_answers.pop_front();
        if (!a) return false;
        // The real dialog refuses paths that do not fit; a script may not pass one either.
        if (a->size() > 259) return false;
        std::copy(a->begin(), a->end(), r->path);
        r->path[a->size()] = 0;
        return true;
    }

    intptr_t dialog_box(void* owner, const char* name, qoDialogProc proc, intptr_t param) override {
        dialogs.push_back(name ? name : "");
        if (dialog_acts.empty() || !driver || dialog_acts.front().first != dialogs.back()) {
            ++unscripted;
            ADD_FAILURE() << "unscripted dialog " << dialogs.back();
            return -1;
        }
        DialogAct act = dialog_acts.front().second;
        dialog_acts.pop_front();
        return driver(owner, name, proc, param, act);
    }
};

} // namespace rztest
