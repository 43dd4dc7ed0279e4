// Word tables and message boxes, the yes/no dialog in both templates and languages, and the
// localisation walks over menus (nested popups) and dialogs (every control class). Qt's own
// words (the buttons of boxes, the file dialogs) follow the interface's language, not the
// locale's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data.h"
#include "framework/base/desc.h"
#include "framework/base/first_error.h"
#include "framework/base/tool_io.h"
#include "framework/platform/os/files.h"
#include "framework/platform/qt/boxes.h"
#include "framework/ui/ask_save.h"
#include "framework/ui/localize_walk.h"
#include "framework/ui/menu_template.h"
#include "framework/ui/presenter_qt.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/words.h"
#include "as_user.h"
#include "scripted_dialogs.h"
#include "shell_support.h"
#include "tests/framework/temp_dir.h"

extern const qoMenuTable rzmenus_test;

namespace {

using rztest::text_of;

// Reads the item's text into a 260-unit buffer. A negative count means the read failed, and it
// becomes "<fail>" so that the failure shows in the expectation rather than passing as an empty
// text.
std::u16string menu_text(rzpMenu* m, int pos) {
    char16_t buf[260];
    int n = rzp_menu_get_text(m, pos, buf, 260);
    return n < 0 ? u"<fail>" : std::u16string(buf, static_cast<size_t>(n));
}

// Every box and dialog in these tests goes through a scripted presenter instead of Qt. TearDown
// puts the words back to English with no tables, so no test inherits another's language or rows.
// It also checks that no box appeared without a script to answer it.
class Words : public ::testing::Test {
  protected:
    void SetUp() override {
        // Dialogs run the scripts queued in dialog_acts. Plain boxes answer OK unless an answer is
        // queued.
        presenter_.driver = rztest::run_dialog_script;
        presenter_.answer = qoID_OK;
        qoMessage_set_presenter(&presenter_);
    }
    void TearDown() override {
        qoMessage_set_presenter(nullptr);
        local_set_japanese(false);
        Localize_Release();
        EXPECT_EQ(presenter_.unscripted, 0);
    }
    rztest::ScriptedPresenter presenter_;
};

// The third key differs from the first only in case. The second case below shows that the folded
// "OPEN FILE" finds the first row's word, so the earlier row wins.
const qoLocalMessageRow kMessages[] = {
    {u"open file", u"\u958b\u304f"},
    {u"error", u"\u30a8\u30e9\u30fc"},
    {u"Open File", u"second row"},
};

// In English the texts pass through untouched. In Japanese, caption and text are each looked up
// with case folded. A text in no row ("open file!") stays as it is. After local_release, Japanese
// finds nothing either.
TEST_F(Words, MessageBoxesTranslateByCaseFoldedKeysOnlyInJapanese) {
    ASSERT_TRUE(local_set_message_table(kMessages, 3));
    struct Case {
        bool japanese;
        bool released;
        const char16_t *text, *caption;
        std::u16string shown_text, shown_caption;
    } cases[] = {
        {false, false, u"open file", u"error", u"open file", u"error"},
        {true, false, u"OPEN FILE", u"Error", u"\u958b\u304f", u"\u30a8\u30e9\u30fc"},
        {true, false, u"open file!", u"other", u"open file!", u"other"},
        {true, true, u"open file", u"error", u"open file", u"error"},
        {false, true, u"open file", u"error", u"open file", u"error"},
    };
    for (const Case& c : cases) {
        local_set_japanese(c.japanese);
        // The release lasts. The English case that follows also runs with the table gone, and this
        // loop never installs the table again.
        if (c.released) local_release();
        presenter_.shown.clear();
        // The style reaches the presenter unchanged, and the box's answer is the presenter's
        // default OK.
        EXPECT_EQ(local_message_box(nullptr, c.text, c.caption, qoMB_ICONWARNING), qoID_OK);
        ASSERT_EQ(presenter_.shown.size(), 1u);
        EXPECT_EQ(presenter_.shown[0].text, c.shown_text);
        EXPECT_EQ(presenter_.shown[0].caption, c.shown_caption);
        EXPECT_EQ(presenter_.shown[0].style, static_cast<unsigned>(qoMB_ICONWARNING));
    }
    presenter_.shown.clear();
    message_box(nullptr, u"open file", u"error", qoMB_OK);
    EXPECT_EQ(presenter_.shown[0].text, u"open file") << "message_box never translates";
}

// A program's rows extend the rows the three programs share: both are looked up, the program's
// own word for a shared text wins, and installing the tables again leaves nothing of the last.
TEST_F(Words, AProgramsRowsExtendTheSharedRowsAndItsOwnWordWins) {
    // Only the menu and message rows are looked at here. The one dialog row just fills the dialog
    // part of the tables.
    const qoLocalDialogRow dialog[] = {{1, u"d", 0}};
    const qoLocalMenuRow own_menu[] = {{u"Volume", u"own volume"}, {u"Quit", u"own quit"}};
    const qoLocalMessageRow own[] = {{u"ERROR", u"own error"}, {u"meas", u"own meas"}};
    // The counts add the program's rows to the shared ones without merging them. "ERROR" and the
    // shared "error" are counted as two rows.
    const qoLocalTables tables = local_tables(dialog, own_menu, own);
    EXPECT_EQ(tables.menu_rows(), 2 + local_k_shared_menu_count);
    EXPECT_EQ(tables.message_rows(), 2 + local_k_shared_message_count);
    // Installing with true turns Japanese on, as the next line checks.
    ASSERT_TRUE(local_set_tables(tables, true));
    EXPECT_TRUE(local_is_japanese());
    struct Case {
        const char16_t* english;
        std::u16string shown;
    } cases[] = {
        {u"meas", u"own meas"},
        {u"Error", u"own error"}, // the program's row comes before the shared "error"
        {u"open file", u"ファイルが開けませんでした"},
        {u"Unknown Format", u"無効なフォーマットです"},
        {qoAskSave_k_question, u"%s への変更を保存しますか？"},
        {u"in no row", u"in no row"},
    };
    // Lookup folds case and tries the program's rows before the shared ones. "Error" meets "ERROR"
    // first, while "open file" and the save question fall through to the shared rows.
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(local_word(c.english)), c.shown);

    QMainWindow w;
    // Items 40003 and 40004 differ only in case, which shows that menu lookup, unlike message
    // lookup, is case-sensitive.
    const rzpMenuItem items[] = {{0, rzpMENU_ITEM, 40001, u"File"},
                                 {0, rzpMENU_ITEM, 40002, u"Volume"},
                                 {0, rzpMENU_ITEM, 40003, u"Quit"},
                                 {0, rzpMENU_ITEM, 40004, u"quit"}};
    rzpMenu* bar = rzp_menu_attach(reinterpret_cast<rzpWindow*>(&w), items, 4);
    ASSERT_NE(bar, nullptr);
    // Only the texts change. The check on the id of item 2 shows the command is kept.
    local_apply_menu(bar);
    EXPECT_EQ(menu_text(bar, 0), u"ファイル");
    EXPECT_EQ(menu_text(bar, 1), u"own volume");
    EXPECT_EQ(menu_text(bar, 2), u"own quit");
    EXPECT_EQ(rzp_menu_get_id(bar, 2), 40003);
    EXPECT_EQ(menu_text(bar, 3), u"quit") << "menus keep case";

    // A null program table with count 0 keeps the shared rows and drops the last program rows.
    ASSERT_TRUE(local_set_message_table_shared(nullptr, 0));
    EXPECT_EQ(std::u16string(local_word(u"meas")), u"meas") << "the last program rows are gone";
    EXPECT_EQ(std::u16string(local_word(u"error")), u"エラー");
    // The plain setter installs its rows alone, without the shared ones, so a shared key such as
    // "open file" is no longer found.
    ASSERT_TRUE(local_set_message_table(own, 2));
    EXPECT_EQ(std::u16string(local_word(u"open file")), u"open file") << "a table of its own alone";
    // A null table with a nonzero count is refused. The table installed before is dropped too, so
    // afterwards nothing is translated.
    EXPECT_FALSE(local_set_message_table_shared(nullptr, 1));
    EXPECT_EQ(std::u16string(local_word(u"error")), u"error") << "a refused table leaves none";
}

// The boxes of a failed save and of a file that did not open name the file and say why: the
// system's reason, in the interface's language. Each case prepares a folder "songs" with
// "song.rzkop", then takes its step as the given user, in a child when that is not root.
struct ReasonBoxCase {
    const char* what;
    bool as_user; // user 1000 (root only), else the test's own user
    bool japanese;
    mode_t folder_mode;   // "songs", owned by the user when as_user and writable
    bool folder_of_users; // the user owns "songs"
    mode_t file_mode;     // 0: no "song.rzkop"; else its mode (the user's file when as_user)
    bool save;            // a save of song.rzkop, else an open of it
    bool fault_rename;    // the save's rename fails (a failing disk)
    // The box's text: %p the file, %f its folder.
    const char16_t* text;
};

// Save cases expect the message word for "open file", the path, then whether the file or its
// folder could not be written, with the system's reason in brackets. Open cases expect a sentence
// with the path, CR LF, and the reason alone. The read-only cases run as the plain user because
// root would write through a 0444 mode.
const ReasonBoxCase k_reason_boxes[] = {
    {"a read-only song of one's own", true, false, 0755, true, 0444, true, false,
     u"open file\n%p\nThe file can't be written (Permission denied): nothing was saved."},
    {"a read-only song of one's own, in Japanese", true, true, 0755, true, 0444, true, false,
     u"ファイルが開けませんでした\n%p\n"
     u"ファイルに書き込めません（アクセスが許可されていません）。保存しませんでした。"},
    {"a writable file in a folder of root's", true, false, 0755, false, 0666, true, false,
     u"open file\n%p\nThe folder %f can't be written (Permission denied): nothing was saved."},
    {"a writable file in a folder of root's, in Japanese", true, true, 0755, false, 0666, true, false,
     u"ファイルが開けませんでした\n%p\n"
     u"フォルダ %f に書き込めません（アクセスが許可されていません）。保存しませんでした。"},
    {"a new file in a folder of root's", true, false, 0755, false, 0, true, false,
     u"open file\n%p\nThe folder %f can't be written (Permission denied): nothing was saved."},
    {"a disk that fails at the rename", false, false, 0755, false, 0644, true, true,
     u"open file\n%p\nThe file can't be written (Input/output error): nothing was saved."},
    {"a disk that fails at the rename, in Japanese", false, true, 0755, false, 0644, true, true,
     u"ファイルが開けませんでした\n%p\nファイルに書き込めません（入出力エラーです）。保存しませんでした。"},
    {"a song the user may not read", true, false, 0755, true, 0200, false, false,
     u"Can't open %p.\r\nPermission denied"},
    {"a song the user may not read, in Japanese", true, true, 0755, true, 0200, false, false,
     u"%p は開けません。\r\nアクセスが許可されていません"},
    {"a missing song", false, false, 0755, false, 0, false, false,
     u"Can't open %p.\r\nNo such file or directory"},
    {"a missing song, in Japanese", false, true, 0755, false, 0, false, false,
     u"%p は開けません。\r\nファイルやフォルダがありません"},
};

// Replaces every %p with the file's path and every %f with its folder.
std::u16string with_paths(std::u16string text, const std::filesystem::path& file) {
    for (const auto& [mark, value] : {std::pair<std::u16string, std::u16string>{u"%p", file.u16string()},
                                      {u"%f", file.parent_path().u16string()}}) {
        // The next search starts past the inserted value, so a value that contains the mark is not
        // expanded again.
        for (size_t at = text.find(mark); at != std::u16string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}

TEST_F(Words, TheBoxesOfAFailedSaveAndOpenNameTheFileAndTheSystemsReason) {
    const bool root = ::geteuid() == 0;
    // Only the shared rows are installed. The Japanese word for "open file" in the expected texts
    // comes from them.
    ASSERT_TRUE(local_set_message_table_shared(nullptr, 0));
    for (const ReasonBoxCase& c : k_reason_boxes) {
        SCOPED_TRACE(c.what);
        // Without root the test cannot become user 1000, so those cases are skipped rather than
        // failed.
        if (c.as_user && !root) continue; // another user's rights need root
        rztest::TempDir top;
        // The top folder is opened to others so the plain user can reach "songs" through it.
        ASSERT_EQ(chmod(top.path.c_str(), 0755), 0);
        const auto folder = top.path / "songs";
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
        const auto file = folder / "song.rzkop";
        // A file_mode of 0 leaves no file, which gives the "new file" and "missing song" cases.
        if (c.file_mode) {
            std::ofstream(file) << "old";
            ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
        }
        if (c.as_user && c.folder_of_users) {
            ASSERT_EQ(chown(folder.c_str(), rztest::k_plain_uid, rztest::k_plain_gid), 0);
        }
        if (c.as_user && c.file_mode) {
            ASSERT_EQ(chown(file.c_str(), rztest::k_plain_uid, rztest::k_plain_gid), 0);
        }
        const std::u16string path = file.u16string();
        const std::u16string want = with_paths(c.text, file);
        presenter_.shown.clear();
        local_set_japanese(c.japanese);
        // What the box said, or why there was none.
        const auto step = [&]() -> std::u16string {
            if (c.save) {
                qoDesc d;
                if (d.open_file_w(path.c_str())) {
                    // The fault is armed only around the write and close, so the rename inside the
                    // close fails. Clearing it at once keeps it from reaching the box or the next
                    // case.
                    if (c.fault_rename) rzp_fault_arm(rzpFault::rename);
                    const bool saved = d.write_text("new") && d.close();
                    rzp_fault_clear();
                    if (saved) return u"<saved>";
                }
                local_save_failed_box(nullptr, u"open file", u"error", qoMB_ICONWARNING, path.c_str());
            } else {
                local_cant_open_box(nullptr, path.c_str(), rznaERR_VOID);
            }
            return presenter_.shown.size() == 1 ? presenter_.shown[0].text : u"<no box>";
        };
        // The step runs as the plain user. Its result comes back only as a number, so on a
        // mismatch the text is printed from there and the number is checked here.
        if (c.as_user) {
            const int answer = rztest::as_user({rztest::k_plain_uid, rztest::k_plain_gid, {}}, [&] {
                const std::u16string shown = step();
                if (shown == want) return 0;
                std::fprintf(stderr, "the box said: %s\n",
                             QString::fromStdU16String(shown).toUtf8().constData());
                return 1;
            });
            EXPECT_EQ(answer, 0) << "1: another text (above); below 0: the child";
        } else {
            EXPECT_EQ(step(), want);
        }
        // Every failed save must leave the old contents, "old", in place.
        if (c.file_mode && c.save) {
            std::ifstream in(file);
            std::string bytes;
            std::getline(in, bytes);
            EXPECT_EQ(bytes, "old");
        }
        // The folder holds the original file or nothing, so a failed save left no temporary file
        // behind.
        EXPECT_EQ(rztest::names_in(folder).size(), c.file_mode ? 1u : 0u) << "no temporary file is left";
    }
}

// The menu comes from the MENU_TEST template in rzmenus_test.
TEST_F(Words, MenuTableKeepsCaseWalksTranslatedPopupsOnlyAndReadsThirtyOneUnits) {
    QMainWindow w;
    rzpMenu* bar = qoMenu_load(reinterpret_cast<rzpWindow*>(&w), &rzmenus_test, "MENU_TEST");
    ASSERT_NE(bar, nullptr);
    rzpMenu* file = rzp_menu_get_sub(bar, 0);
    // Position -1 appends. The 34-unit text ends up as File's item 5.
    rzp_menu_insert(file, -1, 40200, u"0123456789012345678901234567890123"); // 34 units
    // "&open..." differs from the item "&Open..." only in case, so it must not apply. "Deeper"
    // sits under "*-recent", which has no row, so this walk never reaches it. The long key equals
    // the appended item in full.
    const qoLocalMenuRow rows[] = {
        {u"&File", u"F-ja"},
        {u"&open...\tCtrl+O", u"wrong case"},
        {u"E&xit", u"X-ja"},
        {u"*-edit", u"E-ja"}, // a popup translated; its items are walked
        {u"*-loop", u"L-ja"},
        {u"Deeper", u"never"}, // under "*-recent", which is in no row
        {u"0123456789012345678901234567890123", u"cut"},
    };
    ASSERT_TRUE(local_set_menu_table(rows, 7));
    // The table is installed but the language is English, so applying it changes nothing.
    local_apply_menu(bar);
    EXPECT_EQ(menu_text(bar, 0), u"&File") << "English: nothing changes";
    local_set_japanese(true);
    local_apply_menu(bar);
    EXPECT_EQ(menu_text(bar, 0), u"F-ja");
    EXPECT_EQ(menu_text(file, 0), u"&Open...\tCtrl+O");
    EXPECT_EQ(menu_text(file, 4), u"X-ja");
    EXPECT_EQ(rzp_menu_get_id(file, 4), 40003);
    EXPECT_EQ(menu_text(bar, 1), u"E-ja");
    EXPECT_EQ(menu_text(rzp_menu_get_sub(bar, 1), 0), u"L-ja");
    // "*-deep" is two popups down under "*-recent" and has no row, so it stays.
    EXPECT_EQ(menu_text(rzp_menu_get_sub(rzp_menu_get_sub(file, 3), 1), 0), u"*-deep");
    EXPECT_EQ(menu_text(rzp_menu_get_sub(file, 3), 1), u"Deeper") << "under an untranslated popup";
    // The item's text is read as at most 31 units, which no longer equals the 34-unit key, so the
    // item keeps its text.
    EXPECT_EQ(menu_text(file, 5), u"0123456789012345678901234567890123") << "only 31 units are compared";
}

TEST_F(Words, ApplyDialogSetsRowsWhoseControlsExist) {
    // The template table has to be registered before qoYesNo_ask can build DLG_YESNO.
    ASSERT_TRUE(rzp_dialog_add_table(&rzdialogs_test_rzkalidor));
    // A repeated id: every row is applied in order, so the last one stays.
    const qoLocalDialogRow rows[] = {{1, u"first", 0},
                                     {1007, u"\u672c\u5f53\u306b\uff1f", 0},
                                     {4242, u"absent", 0},
                                     {2, u"C-ja", 0},
                                     {1, u"Ok-ja", 0}};
    // Rows are applied in order. Id 4242 has no control and is skipped, and the second row for id
    // 1 overwrites the first.
    ASSERT_TRUE(local_set_dialog_table(rows, 5));
    local_set_japanese(true);
    // The script runs once the dialog is built and translated. It checks the three controls, then
    // clicks control 1, which answers yes.
    presenter_.dialog_acts.push_back({"DLG_YESNO", [](rzpWindow* d) {
                                          EXPECT_EQ(text_of(rzp_dlg_item(d, 1007)),
                                                    u"\u672c\u5f53\u306b\uff1f");
                                          EXPECT_EQ(text_of(rzp_dlg_item(d, 2)), u"C-ja");
                                          EXPECT_EQ(text_of(rzp_dlg_item(d, 1)), u"Ok-ja");
                                          rzp_dlg_user_click(d, 1);
                                      }});
    EXPECT_TRUE(qoYesNo_ask(nullptr, u"Delete?"));
    rzp_dialog_remove_table(&rzdialogs_test_rzkalidor);
}

// The two templates put the question text in different controls, 1002 and 1000. The case carries
// the control id to check.
struct YesNoCase {
    const rzpDialogTable* table;
    int message_id;
    bool japanese;
    int act; // 1 Ok, 2 Cancel, 3 the close box, 4 Esc, 5 Enter
    intptr_t expected;
};

// Only control 1007 and button 1 have Japanese rows. Cancel keeps its English text in either
// language. OK and Enter answer 1, while Cancel, the close box and Esc answer 0.
TEST_F(Words, YesNoAnswersOkOneCancelAndCloseZeroInBothTemplatesAndLanguages) {
    const qoLocalDialogRow ja[] = {{1007, u"\u672c\u5f53\u306b\uff1f", 0}, {1, u"\u306f\u3044", 0}};
    ASSERT_TRUE(local_set_dialog_table(ja, 2));
    const YesNoCase cases[] = {
        {&rzdialogs_test_rzkalidor, 1002, false, 1, 1}, {&rzdialogs_test_rzkalidor, 1002, false, 2, 0},
        {&rzdialogs_test_rzkalidor, 1002, true, 3, 0},  {&rzdialogs_test_rzkalidor, 1002, true, 4, 0},
        {&rzdialogs_test_rzkalidor, 1002, true, 5, 1},  {&rzdialogs_test_rzvoice, 1000, false, 1, 1},
        {&rzdialogs_test_rzvoice, 1000, true, 2, 0},    {&rzdialogs_test_rzvoice, 1000, true, 3, 0},
    };
    for (const YesNoCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.table->name << " act " << c.act << " ja " << c.japanese);
        ASSERT_TRUE(rzp_dialog_add_table(c.table));
        local_set_japanese(c.japanese);
        presenter_.dialog_acts.push_back(
            {"DLG_YESNO", [&c](rzpWindow* d) {
                 EXPECT_EQ(text_of(rzp_dlg_item(d, c.message_id)), u"Delete the unit?");
                 EXPECT_EQ(text_of(rzp_dlg_item(d, 1007)),
                           c.japanese ? u"\u672c\u5f53\u306b\uff1f" : u"Are you sure?");
                 EXPECT_EQ(text_of(rzp_dlg_item(d, 2)), u"Cancel");
                 switch (c.act) {
                 case 1:
                     rzp_dlg_user_click(d, 1);
                     break;
                 case 2:
                     rzp_dlg_user_click(d, 2);
                     break;
                 case 3:
                     rzp_dlg_user_close(d);
                     break;
                 case 4:
                     rzp_dlg_user_key(d, VK_ESCAPE);
                     break;
                 default:
                     rzp_dlg_user_key(d, VK_RETURN);
                     break;
                 }
             }});
        // The question's text is passed as the dialog's init value, and dlg_YesNo puts it into the
        // template's message control.
        EXPECT_EQ(
            qoDialog_box(nullptr, "DLG_YESNO", dlg_YesNo, reinterpret_cast<intptr_t>(u"Delete the unit?")),
            c.expected);
        // The table is removed each time, so the next case builds DLG_YESNO from its own table.
        rzp_dialog_remove_table(c.table);
    }
}

// A words file in memory, as the composer's files are read.
struct WordsFile {
    // The bytes member comes before desc, so the string exists when the constructor points desc at
    // its data. The string must stay unchanged while desc reads it.
    std::string bytes;
    qoDesc desc;
    explicit WordsFile(std::string b) : bytes(std::move(b)) {
        desc.set_memory_r(bytes.data(), static_cast<int>(bytes.size()));
    }
};

// The save question: its text names the file (a '%' in the name is no conversion), in the
// table's language; each answer decides whether the work is saved and whether the caller goes on.
TEST_F(Words, TheSaveQuestionNamesTheFileAndEachAnswerDecides) {
    // The question's key maps to a text in which %s stands for the file's name. The fallback text
    // has a row of its own.
    const qoLocalMessageRow rows[] = {{qoAskSave_k_question, u"%s への変更"},
                                      {u"Save changes to the new one?", u"新しい"}};
    ASSERT_TRUE(local_set_message_table(rows, 2));
    struct Text {
        bool japanese;
        const char16_t* path;
        std::u16string shown;
    };
    // Only the last path component is named. A '%' in it is copied literally. An empty or null
    // path gives the fallback text, which is itself translated in Japanese.
    const Text texts[] = {
        {false, u"/music/bell.rzvoice", u"Save changes to bell.rzvoice?"},
        {false, u"/music/100%s%d.rzvoice", u"Save changes to 100%s%d.rzvoice?"},
        {false, u"bare.rznoise", u"Save changes to bare.rznoise?"},
        {false, u"", u"Save changes to the new one?"},
        {false, nullptr, u"Save changes to the new one?"},
        {true, u"/music/bell.rzvoice", u"bell.rzvoice への変更"},
        {true, nullptr, u"新しい"},
    };
    for (const Text& t : texts) {
        local_set_japanese(t.japanese);
        char16_t out[400];
        ASSERT_TRUE(qoAskSave_text(out, 400, t.path, u"Save changes to the new one?"));
        EXPECT_EQ(std::u16string(out), t.shown);
    }
    // Ten units cannot hold the question, so the call fails and leaves an empty string rather than
    // a cut one.
    char16_t small[10];
    EXPECT_FALSE(qoAskSave_text(small, 10, u"/music/bell.rzvoice", u"x"));
    EXPECT_EQ(small[0], 0);
    local_set_japanese(false);

    struct Answer {
        bool changed;
        int box; // 0: none asked
        bool save_writes;
        int saves;
        bool go_on;
    };
    // An unchanged document asks nothing and goes on. Yes saves, and goes on only if the save
    // wrote. No goes on unsaved. Cancel and any other answer stop without saving.
    const Answer answers[] = {
        {false, 0, true, 0, true},
        {true, qoID_YES, true, 1, true},
        {true, qoID_YES, false, 1, false},
        {true, qoID_NO, true, 0, true},
        {true, qoID_CANCEL, true, 0, false},
        {true, qoID_OK, true, 0, false}, // an answer the box should not give keeps the work
    };
    for (const Answer& a : answers) {
        presenter_.shown.clear();
        // Each box takes the next queued answer. With no box expected, nothing is queued.
        if (a.box) presenter_.answers.push_back(a.box);
        struct Saver {
            bool writes;
            int calls = 0;
        } saver{a.save_writes};
        // Capturing nothing, the lambda converts to the plain callback type. It counts its calls
        // through the user pointer.
        auto save = [](rzpWindow*, void* user) {
            auto* s = static_cast<Saver*>(user);
            ++s->calls;
            return s->writes;
        };
        EXPECT_EQ(qoAskSave(nullptr, a.changed, u"/a/b.rzvoice", u"new", u"caption", save, &saver), a.go_on)
            << a.box;
        EXPECT_EQ(saver.calls, a.saves) << a.box;
        ASSERT_EQ(presenter_.shown.size(), a.box ? 1u : 0u);
        if (a.box) {
            EXPECT_EQ(presenter_.shown[0].caption, u"caption");
            EXPECT_EQ(presenter_.shown[0].style, static_cast<unsigned>(qoMB_YESNOCANCEL));
        }
    }
}

TEST(LocalizeWalk, MenusAreWalkedThroughNestedPopupsAndTheFirstMissingKeyKept) {
    QMainWindow w;
    rzpMenu* bar = qoMenu_load(reinterpret_cast<rzpWindow*>(&w), &rzmenus_test, "MENU_TEST");
    ASSERT_NE(bar, nullptr);
    // Each line is a key, ';' and the word, ending in CR LF. The quoted word "Save" is read
    // without its quotes.
    WordsFile f("*-save;\"Save\"\r\n*-recent;Recent\r\n*-deep;Deep\r\n&File;Datei\r\n*-loop;Loop\r\n");
    qoLocalizeWindow words;
    // This walk, unlike local_apply_menu, also goes under popups that have no row. "*-loop" under
    // "*-edit" and "*-deep" two levels down are translated.
    ASSERT_TRUE(localize_menu(&words, bar, &f.desc, true));
    rzpMenu* file = rzp_menu_get_sub(bar, 0);
    EXPECT_EQ(menu_text(bar, 0), u"Datei") << "any whole text that is a key";
    EXPECT_EQ(menu_text(file, 1), u"Save");
    EXPECT_EQ(rzp_menu_get_id(file, 1), 40002);
    EXPECT_EQ(menu_text(file, 3), u"Recent");
    EXPECT_EQ(menu_text(rzp_menu_get_sub(rzp_menu_get_sub(file, 3), 1), 0), u"Deep");
    EXPECT_EQ(menu_text(rzp_menu_get_sub(bar, 1), 0), u"Loop") << "under an untranslated popup too";
    // Items of File such as "E&xit" have no row either, yet the key reported is "*-edit", the
    // first such key met.
    ASSERT_NE(words.get_missing_key(), nullptr);
    EXPECT_EQ(std::u16string(words.get_missing_key()), u"*-edit");
    EXPECT_FALSE(localize_menu(&words, nullptr, &f.desc, true));
    WordsFile empty("");
    // An empty words file gives no table, and the walk fails.
    EXPECT_FALSE(localize_menu(&words, bar, &empty.desc, true)) << "a table that does not load";
}

// A dialog procedure that answers 0 to every message, so the built dialog does nothing of its own.
intptr_t words_quiet_proc(rzpWindow*, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

// Each combo item is looked up on its own. The selected index stays 2 and the combo shows the
// translated text. Edit controls are skipped even when their text is a key.
TEST(LocalizeWalk, DialogsTranslateTitlesLabelsButtonsGroupsAndCombosKeepingTheSelection) {
    ASSERT_TRUE(rzp_dialog_add_table(&rzdialogs_kittest));
    rzpWindow* d = rzp_dialog_build("DLG_KITTEST", nullptr, words_quiet_proc, 0);
    ASSERT_NE(d, nullptr);
    rzpWindow* combo = rzp_dlg_item(d, 1007);
    rzp_combo_add(combo, u"*-one");
    rzp_combo_add(combo, u"plain");
    rzp_combo_add(combo, u"*-three");
    rzp_combo_select(combo, 2);
    // The edit's text is set to a key that has a row, to show that edits are not translated.
    rzp_window_set_text(rzp_dlg_item(d, 1008), u"*-label"); // an edit is left alone
    WordsFile f(
        "*-title;Titel\r\n*-label;Beschriftung\r\n*-check;Kasten\r\n*-group;Gruppe\r\n*-radio-a;Eins\r\n"
        "*-nested;Innen\r\n*-one;Eins\r\n*-three;Drei\r\n");
    qoLocalizeWindow words;
    EXPECT_TRUE(localize_dialog(&words, d, &f.desc, true));
    EXPECT_EQ(text_of(d), u"Titel");
    EXPECT_EQ(text_of(rzp_dlg_item(d, 1001)), u"Beschriftung");
    EXPECT_EQ(text_of(rzp_dlg_item(d, 1003)), u"Kasten");
    EXPECT_EQ(text_of(rzp_dlg_item(d, 1006)), u"Gruppe");
    EXPECT_EQ(text_of(rzp_dlg_item(d, 1004)), u"Eins");
    EXPECT_EQ(text_of(rzp_dlg_item(d, 1008)), u"*-label");
    // "*-action" has no row. It keeps its text and is the missing key reported.
    EXPECT_EQ(text_of(rzp_dlg_item(d, 1010)), u"*-action") << "no translation";
    ASSERT_NE(words.get_missing_key(), nullptr);
    EXPECT_EQ(std::u16string(words.get_missing_key()), u"*-action");
    ASSERT_EQ(rzp_combo_count(combo), 3);
    char16_t buf[32];
    rzp_combo_get_text(combo, 0, buf, 32);
    EXPECT_EQ(std::u16string(buf), u"Eins");
    rzp_combo_get_text(combo, 1, buf, 32);
    EXPECT_EQ(std::u16string(buf), u"plain");
    EXPECT_EQ(rzp_combo_selection(combo), 2);
    EXPECT_EQ(text_of(combo), u"Drei");
    rzp_dialog_destroy(d);

    // An empty combo box fails its part of the walk; the rest is still translated.
    d = rzp_dialog_build("DLG_KITTEST", nullptr, words_quiet_proc, 0);
    ASSERT_TRUE(qoError_init());
    WordsFile g("*-label;L\r\n");
    EXPECT_FALSE(localize_dialog(&words, d, &g.desc, true));
    EXPECT_EQ(text_of(rzp_dlg_item(d, 1001)), u"L");
    char err[64];
    qoError_get_text(err, 64);
    EXPECT_STREQ(err, "** qoMEM-z **");
    qoError_release();
    // A null dialog fails at once.
    EXPECT_FALSE(localize_dialog(&words, nullptr, &g.desc, true));
    rzp_dialog_destroy(d);
    rzp_dialog_remove_table(&rzdialogs_kittest);
}

} // namespace

namespace {

// The real presenter: the dialog centres (and so shows) itself during its initialisation and is
// still modal in the loop that follows.
TEST(YesNoQt, ShowsCentredAndModalAndAnswersOk) {
    // The real presenter shows Qt's own dialog, so the answer must come from inside its modal
    // loop.
    ASSERT_TRUE(rzp_dialog_add_table(&rzdialogs_test_rzkalidor));
    qoQtPresenter presenter;
    qoMessage_set_presenter(&presenter);
    bool modal = false;
    // A zero-delay timer fires only once an event loop runs, here the dialog's modal one. Finding
    // a modal widget then shows that the dialog is modal, and clicking 1 answers yes.
    QTimer::singleShot(0, [&] {
        QWidget* m = QApplication::activeModalWidget();
        modal = m != nullptr;
        if (m) rzp_dlg_user_click(reinterpret_cast<rzpWindow*>(m), 1);
    });
    EXPECT_TRUE(qoYesNo_ask(nullptr, u"Sure?"));
    EXPECT_TRUE(modal);
    qoMessage_set_presenter(nullptr);
    rzp_dialog_remove_table(&rzdialogs_test_rzkalidor);
}

// The texts of the push buttons of the box or dialog Qt shows next, read from inside its loop,
// which is then left as Esc leaves it.
struct ShownButtons {
    std::vector<std::u16string> texts;
    std::u16string title;
    // The timer fires inside the next modal loop. It records the title and the visible push
    // buttons only, then rejects the dialog as Esc would, which ends the loop.
    void read_next() {
        QTimer::singleShot(0, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m) return;
            title = m->windowTitle().toStdU16String();
            for (const QPushButton* b : m->findChildren<QPushButton*>())
                if (b->isVisible()) texts.push_back(b->text().toStdU16String());
            if (auto* dialog = qobject_cast<QDialog*>(m)) dialog->reject();
        });
    }
};

// The order in which Qt lays out a box's buttons depends on its style, so texts are compared as
// sorted lists.
std::vector<std::u16string> sorted(std::vector<std::u16string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

struct QtWordsCase {
    bool japanese;
    QLocale::Language locale;
    unsigned style;
    std::vector<std::u16string> buttons;
};

// Debian's qt6-translations-l10n holds Qt's Japanese; without it Qt can only speak English.
bool qt_japanese_installed() {
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                             QStringLiteral("/qtbase_ja.qm"));
}

TEST(QtWords, TheButtonsOfABoxSpeakTheInterfacesLanguageWhateverTheLocale) {
    if (!qt_japanese_installed()) GTEST_SKIP() << "Qt's Japanese translation is not installed";
    // The default locale is saved here and restored after the cases, since setDefault changes it
    // for the whole process.
    const QLocale before;
    // Japanese interface with an English locale gives Japanese buttons. English interface with a
    // Japanese locale gives English buttons, so the locale never decides.
    const QtWordsCase cases[] = {
        {true, QLocale::English, qoMB_OKCANCEL, {u"OK", u"キャンセル"}},
        {true, QLocale::English, qoMB_YESNOCANCEL, {u"はい(&Y)", u"いいえ(&N)", u"キャンセル"}},
        {true, QLocale::English, qoMB_YESNO, {u"はい(&Y)", u"いいえ(&N)"}},
        {false, QLocale::Japanese, qoMB_OKCANCEL, {u"OK", u"Cancel"}},
        {false, QLocale::Japanese, qoMB_YESNOCANCEL, {u"&Yes", u"&No", u"Cancel"}},
        {false, QLocale::English, qoMB_YESNO, {u"&Yes", u"&No"}},
    };
    for (const QtWordsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "japanese " << c.japanese << " style " << c.style);
        QLocale::setDefault(QLocale(c.locale));
        local_set_japanese(c.japanese);
        ShownButtons shown;
        shown.read_next();
        // Blocks in the box's loop until ShownButtons rejects it.
        rzp_message_box(nullptr, u"text", u"caption", c.style);
        EXPECT_EQ(sorted(shown.texts), sorted(c.buttons));
    }
    local_set_japanese(false);
    QLocale::setDefault(before);
}

TEST(QtWords, TheFileDialogsSpeakTheInterfacesLanguage) {
    if (!qt_japanese_installed()) GTEST_SKIP() << "Qt's Japanese translation is not installed";
    for (const bool japanese : {true, false}) {
        SCOPED_TRACE(japanese ? "japanese" : "english");
        local_set_japanese(japanese);
        std::u16string look_in;
        QTimer::singleShot(0, [&] {
            // The label is found by its object name in Qt's own file dialog. If some other dialog
            // is shown, look_in stays empty and the last check fails.
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel")))
                look_in = label->text().toStdU16String();
            dialog->reject();
        });
        char16_t path[260] = {};
        // The filter is a description and a pattern separated by NULs. The literal's own
        // terminator adds the closing empty entry.
        const rzpFileDialogArgs args{false, nullptr, u"Load Project..", u"rzkop",
                                     u"rzkop {*.rzkop}\0*.rzkop\0"};
        // A rejected dialog returns false and leaves path unset.
        EXPECT_FALSE(rzp_file_dialog(nullptr, &args, path));
        // In Japanese only a difference from the English label is checked.
        if (japanese)
            EXPECT_NE(look_in, u"Look in:");
        else
            EXPECT_EQ(look_in, u"Look in:");
        EXPECT_FALSE(look_in.empty());
    }
    local_set_japanese(false);
}

// The template's title is the program's English name; a question asked in Japanese bears the
// program's caption, as its other windows do.
TEST(YesNoQt, TheTitleIsTheProgramsCaptionInJapanese) {
    ASSERT_TRUE(rzp_dialog_add_table(&rzdialogs_test_rzkalidor));
    qoQtPresenter presenter;
    qoMessage_set_presenter(&presenter);
    struct Case {
        bool japanese;
        const char16_t* caption;
        std::u16string title;
    };
    // In Japanese the title is the caption that was set. In English it stays the template's own
    // title whatever the caption.
    for (const Case& c : {Case{true, u"レゾナ・カリドール", u"レゾナ・カリドール"},
                          Case{false, u"rezona Kalidor", u"rzKalidor"}}) {
        SCOPED_TRACE(c.japanese ? "japanese" : "english");
        local_set_japanese(c.japanese);
        ASSERT_TRUE(Main_SetCaption(c.caption));
        ShownButtons shown;
        shown.read_next();
        // ShownButtons rejects the question, which answers no.
        EXPECT_FALSE(qoYesNo_ask(nullptr, u"初期化します"));
        EXPECT_EQ(shown.title, c.title);
    }
    // The caption is reset so that later tests see the template's title.
    Main_SetCaption(nullptr);
    local_set_japanese(false);
    qoMessage_set_presenter(nullptr);
    rzp_dialog_remove_table(&rzdialogs_test_rzkalidor);
}

} // namespace
