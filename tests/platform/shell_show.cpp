// Shows one of the shell's dialogs on the display for a few seconds, for looking at them:
// shell_show yesno-en | yesno-ja | yesno-voice-ja | open <folder>.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <string>

#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/presenter_qt.h"
#include "framework/ui/words.h"

// Dialog tables linked in from elsewhere in the build; which one is added depends on the argument.
extern const rzpDialogTable rzdialogs_test_rzkalidor;
extern const rzpDialogTable rzdialogs_test_rzvoice;

int main(int argc, char** argv) {
    // Exits with 2 when no dialog is named or Qt does not start.
    if (argc < 2 || !rzp_qt_start(&argc, argv)) return 2;
    const std::string what = argv[1];
    qoQtPresenter presenter;
    qoMessage_set_presenter(&presenter);
    // Closes whatever modal is open after a while, as a user would.
    QTimer::singleShot(4000, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
    });
    rzp_dialog_add_table(what == "yesno-voice-ja" ? &rzdialogs_test_rzvoice : &rzdialogs_test_rzkalidor);
    // Rows for items 1007, 1 and 2 with their Japanese texts, passed with their count 3.
    const qoLocalDialogRow ja[] = {
        {1007, u"\u672c\u5f53\u306b\u3088\u308d\u3057\u3044\u3067\u3059\u304b\uff1f", 0},
        {1, u"\u306f\u3044", 0},
        {2, u"\u30ad\u30e3\u30f3\u30bb\u30eb", 0},
    };
    local_set_dialog_table(ja, 3);
    int r = 0;
    if (what == "yesno-en") {
        r = static_cast<int>(qoYesNo_ask(nullptr, u"Delete unit \"Piano 1\"?"));
    } else if (what == "yesno-ja" || what == "yesno-voice-ja") {
        // Only the two Japanese choices switch the language; yesno-en keeps the default.
        local_set_japanese(true);
        r = static_cast<int>(
            qoYesNo_ask(nullptr, u"\u30e6\u30cb\u30c3\u30c8\u3092\u524a\u9664\u3057\u307e\u3059\u3002"));
    } else if (what == "open" && argc > 2) {
        char16_t path[260] = {};
        const std::u16string folder = QString::fromUtf8(argv[2]).toStdU16String();
        r = qoFileDialog_open(nullptr, path, folder.c_str(), u"Load Project", u"rzkop",
                              u"project {*.rzkop}\0*.rzkop\0all files\0*\0\0");
    }
    qoMessage_set_presenter(nullptr);
    Localize_Release();
    rzp_qt_stop();
    // Exits with 0 for any result of 0 or more, including an unknown argument or "open" without a
    // folder, where r stays 0; a negative result exits with 1.
    return r >= 0 ? 0 : 1;
}
