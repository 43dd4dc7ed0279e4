// Path dialogs: starting paths, remembered folders and names, the memory file and its failures.
// File dialogs are answered by the scripted presenter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../framework/temp_dir.h"
#include "framework/base/file2.h"
#include "framework/base/first_error.h"
#include "framework/platform/os/files.h"
#include "framework/ui/path_dialog.h"
#include "scripted_presenter.h"

namespace {

namespace fs = std::filesystem;
using rztest::u16;

// A run of zero-terminated strings closed by an empty one; SaveDialogsStartPaths expects the
// presenter to receive it as the two strings u"project {*.rzkop}" and u"*.rzkop", so the closing
// empty string adds no entry.
const char16_t kFilter[] = u"project {*.rzkop}\0*.rzkop\0\0";

class PathDialog : public ::testing::Test {
  protected:
    // Points RZ_BASE_DIR, HOME and XDG_CONFIG_HOME into the temporary folder, so the memory file,
    // the home folder and its Desktop all live there; the old HOME is kept so that TearDown can
    // put it back.
    void SetUp() override {
        ASSERT_FALSE(dir_.path.empty());
        setenv("RZ_BASE_DIR", dir_.str().c_str(), 1);
        old_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", (dir_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        fs::create_directories(dir_ / "home");
        fs::create_directories(dir_ / "docs");
        // The memory file's folder is made before temp_.init, so memory() names a file that can be
        // written before any dialog has run.
        fs::create_directories(dir_ / "temp/pathdlg-last");
        ASSERT_TRUE(temp_.init(u"temp", true));
        // From here on, every file dialog goes to the scripted presenter, which records the
        // request and pops the next queued answer.
        qoMessage_set_presenter(&presenter_);
    }
    // Disarms any fault a failed test left armed and restores the environment; the final check
    // fails a test that opened a dialog with no answer queued for it.
    void TearDown() override {
        qoMessage_set_presenter(nullptr);
        rzp_fault_clear();
        unsetenv("RZ_BASE_DIR");
        unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", old_home_.c_str(), 1);
        EXPECT_EQ(presenter_.unscripted, 0);
    }
    // The title "Project" comes back in error texts (see TheWrongModeIsRecordedAndFails),
    // "rzk-proj.path" names the memory file, and default_folder is optional. Because the ASSERT
    // sits in a helper, a failed init ends only this call, not the test.
    void make(qoPathDialog& d, int mode, const char16_t* default_folder = nullptr) {
        ASSERT_TRUE(d.init(mode, &temp_, kFilter, u"rzkop", u"rzk-proj.path", u"Project", default_folder));
    }
    std::u16string p(const std::string& rel) const { return u16((dir_ / rel).string()); }
    // Where the dialog keeps its memory file: the name given to init, inside temp/pathdlg-last.
    fs::path memory() const { return dir_ / "temp/pathdlg-last/rzk-proj.path"; }
    // Builds the memory file's bytes. For the folder and then the name, it writes a 4-byte
    // little-endian byte count (units × 2) followed by the UTF-16 units, low byte first. Example:
    // name u"y" gives 02 00 00 00 79 00.
    static std::string record(const std::u16string& folder, const std::u16string& name) {
        std::string out;
        for (const std::u16string* t : {&folder, &name}) {
            uint32_t n = static_cast<uint32_t>(t->size() * 2);
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<char>(n >> (8 * i)));
            for (char16_t c : *t) {
                out.push_back(static_cast<char>(c & 0xFF));
                out.push_back(static_cast<char>(c >> 8));
            }
        }
        return out;
    }
    rztest::TempDir dir_;
    std::string old_home_;
    // The temporary-folder handle passed to every init.
    qoFile2 temp_;
    rztest::ScriptedPresenter presenter_;
};

// Each row writes a memory file, loads it with load_last(false), cancels one save dialog and
// checks the path the dialog was offered. A remembered name beats the suggested one. A missing
// remembered folder falls back to the default folder if one was given, and to home/Desktop if not.
// A given path is used only when its folder exists; otherwise the remembered folder and name are
// offered.
TEST_F(PathDialog, SaveDialogsStartPaths) {
    fs::create_directories(dir_ / "home/Desktop");
    struct Case {
        const char* what;
        std::u16string folder, name; // remembered
        const char16_t* suggested;
        std::u16string given;
        bool with_default;
        std::u16string start; // the path the dialog is offered
    } cases[] = {
        {"NoName", p("docs"), u"", nullptr, u"", false, p("docs") + u"/NoName"},
        {"suggested", p("docs"), u"", u"song", u"", false, p("docs") + u"/song"},
        {"remembered name first", p("docs"), u"old.rzkop", u"song", u"", false, p("docs") + u"/old.rzkop"},
        {"deleted folder: default", p("gone"), u"a", nullptr, u"", true, p("docs") + u"/a"},
        {"deleted folder: desktop", p("gone"), u"a", nullptr, u"", false, p("home/Desktop") + u"/a"},
        {"root", u"/", u"a.rzkop", nullptr, u"", false, u"/a.rzkop"},
        {"given path in an existing folder", p("gone"), u"x", nullptr, p("docs") + u"/given.rzkop", false,
         p("docs") + u"/given.rzkop"},
        {"given path in a missing folder", p("docs"), u"x", nullptr, p("gone") + u"/given.rzkop", false,
         p("docs") + u"/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rztest::write_file(memory(), record(c.folder, c.name));
        qoPathDialog d;
        make(d, qoPATHDLG_SAVE, c.with_default ? p("docs").c_str() : nullptr);
        // false keeps the remembered name;
        // AConfirmedDialogIsRememberedAndWrittenACancelChangesNothing shows that true forgets it.
        d.load_last(false);
        presenter_.files.clear();
        // std::nullopt answers the dialog with a cancel.
        presenter_.file_answers.push_back(std::nullopt);
        // The buffer is zero-filled, so a copied given path is terminated, and an empty given path
        // leaves an empty string.
        char16_t path[260] = {};
        std::copy(c.given.begin(), c.given.end(), path);
        EXPECT_FALSE(d.dialog_save(nullptr, path, c.suggested)) << "cancelled";
        ASSERT_EQ(presenter_.files.size(), 1u);
        EXPECT_TRUE(presenter_.files[0].save);
        EXPECT_EQ(presenter_.files[0].path_in, c.start);
        EXPECT_EQ(presenter_.files[0].extension, u"rzkop");
        EXPECT_EQ(presenter_.files[0].filter,
                  (std::vector<std::u16string>{u"project {*.rzkop}", u"*.rzkop"}));
    }
}

// No Desktop folder is made here, the remembered folder is gone and there is no default, so
// fix_folder falls back to HOME, which SetUp pointed at home.
TEST_F(PathDialog, WithoutDesktopTheHomeFolder) {
    rztest::write_file(memory(), record(p("gone"), u""));
    qoPathDialog d;
    make(d, qoPATHDLG_OPEN);
    d.load_last(false);
    d.fix_folder();
    EXPECT_EQ(std::u16string(d.folder()), p("home"));
}

TEST_F(PathDialog, AConfirmedDialogIsRememberedAndWrittenACancelChangesNothing) {
    qoPathDialog d;
    make(d, qoPATHDLG_OPEN, p("docs").c_str());
    // The first dialog is confirmed with a file in docs; the second is cancelled.
    presenter_.file_answers.push_back(p("docs") + u"/song.rzkop");
    presenter_.file_answers.push_back(std::nullopt);
    char16_t path[260];
    ASSERT_TRUE(d.dialog_open(nullptr, path));
    EXPECT_EQ(std::u16string(path), p("docs") + u"/song.rzkop");
    EXPECT_EQ(presenter_.files[0].folder, p("docs"));
    EXPECT_FALSE(presenter_.files[0].save);
    // A confirmed open writes the memory file at once, with the chosen file split into its folder
    // and its name.
    EXPECT_EQ(rztest::read_file(memory()), record(p("docs"), u"song.rzkop"));
    // The cancel returns false and leaves the remembered name as it was.
    EXPECT_FALSE(d.dialog_open(nullptr, path));
    EXPECT_EQ(std::u16string(d.name()), u"song.rzkop");

    // The next run: load_last (true) keeps the folder and forgets the name.
    qoPathDialog next;
    make(next, qoPATHDLG_OPEN);
    ASSERT_TRUE(next.load_last(true));
    EXPECT_EQ(std::u16string(next.folder()), p("docs"));
    EXPECT_EQ(std::u16string(next.name()), u"");
}

// With a path already set, a plain save (false) returns the folder and name joined, and no dialog
// opens. get_path fails when the joined path plus its terminator does not fit the size given.
TEST_F(PathDialog, GetSavePathJoinsWithoutADialogUnlessTooLong) {
    qoPathDialog d;
    make(d, qoPATHDLG_SAVE);
    ASSERT_TRUE(d.set_path((p("docs") + u"/a.rzkop").c_str()));
    char16_t path[260] = {};
    ASSERT_TRUE(d.get_save_path(nullptr, false, path, nullptr));
    EXPECT_EQ(std::u16string(path), p("docs") + u"/a.rzkop");
    EXPECT_TRUE(presenter_.files.empty()) << "no dialog";
    char16_t out[260];
    EXPECT_TRUE(d.get_path(out, 260));
    EXPECT_FALSE(d.get_path(out, 5)) << "does not fit the caller's size";
    EXPECT_FALSE(d.get_path(out, 0));

    // A name that makes the join longer than a path: get_path fails, get_save_path asks.
    const std::u16string long_name(259 - p("docs").size(), u'n');
    ASSERT_TRUE(d.set_name(long_name.c_str()));
    EXPECT_FALSE(d.get_path(out, 260));
    presenter_.file_answers.push_back(std::nullopt);
    path[0] = 0;
    // The join does not fit, so get_save_path asks instead, and the cancel makes it return false.
    EXPECT_FALSE(d.get_save_path(nullptr, false, path, nullptr));
    ASSERT_EQ(presenter_.files.size(), 1u);
    // The too-long path is not cut down to fit: the dialog is offered an empty path.
    EXPECT_EQ(presenter_.files[0].path_in, u"") << "no cut path is offered";
    d.clear_name();
    // With no name, there is no path to join.
    EXPECT_FALSE(d.get_path(out, 260));
}

// A document's Save As asks without remembering: the document's file stays the target of the
// next Save (in memory and in the memory file) until the caller has written the new one. An
// output's dialog remembers its choice at once.
TEST_F(PathDialog, ADocumentsSaveAsRemembersNothingUntilTheCallerDoes) {
    qoPathDialog d;
    make(d, qoPATHDLG_SAVE);
    const std::u16string own = p("docs") + u"/own.rzkop";
    ASSERT_TRUE(d.set_path(own.c_str()));
    const std::string memory_before = rztest::read_file(memory());
    fs::create_directories(dir_ / "other");
    const std::u16string chosen = p("other") + u"/chosen.rzkop";
    // Done twice, to show that a second Save As still leaves the document's own file as the
    // target.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        presenter_.file_answers.push_back(chosen);
        char16_t path[260] = {};
        // true asks with a dialog even though a path is set; the chosen path is returned but not
        // remembered.
        ASSERT_TRUE(d.get_save_path(nullptr, true, path, nullptr));
        EXPECT_EQ(std::u16string(path), chosen);
        char16_t out[260] = {};
        ASSERT_TRUE(d.get_path(out, 260));
        EXPECT_EQ(std::u16string(out), own);
        EXPECT_EQ(rztest::read_file(memory()), memory_before);
        // The next plain save: the document's file, no dialog.
        const size_t dialogs = presenter_.files.size();
        ASSERT_TRUE(d.get_save_path(nullptr, false, path, nullptr));
        EXPECT_EQ(std::u16string(path), own);
        EXPECT_EQ(presenter_.files.size(), dialogs);
    }
    // The Save As after a failed one still starts in the document's folder.
    presenter_.file_answers.push_back(std::nullopt);
    char16_t path[260] = {};
    EXPECT_FALSE(d.get_save_path(nullptr, true, path, nullptr));
    // The dialog was cancelled, yet the next Save As is still offered the document's own file.
    EXPECT_EQ(presenter_.files.back().path_in, own);

    presenter_.file_answers.push_back(chosen);
    // dialog_save, unlike a Save As through get_save_path, remembers the choice and writes the
    // memory file before it returns.
    ASSERT_TRUE(d.dialog_save(nullptr, path, nullptr));
    EXPECT_EQ(std::u16string(d.name()), u"chosen.rzkop");
    EXPECT_EQ(rztest::read_file(memory()), record(p("other"), u"chosen.rzkop"));
}

TEST_F(PathDialog, TheWrongModeIsRecordedAndFails) {
    // The error store must be set up before a failure can record text into it; it is released
    // before the next part of the test.
    ASSERT_TRUE(qoError_init());
    qoPathDialog d;
    make(d, qoPATHDLG_SAVE);
    char16_t path[260] = {};
    EXPECT_FALSE(d.dialog_open(nullptr, path));
    char text[64];
    qoError_get_text(text, 64);
    // The recorded text is "pth-dlg-mode:" followed by the title given to init.
    EXPECT_STREQ(text, "pth-dlg-mode:Project");
    qoError_release();
    qoPathDialog e;
    make(e, qoPATHDLG_OPEN);
    EXPECT_FALSE(e.dialog_save(nullptr, path, nullptr));
    // The wrong mode fails before any dialog request reaches the presenter.
    EXPECT_TRUE(presenter_.files.empty());
    // A second init on the same dialog fails, whatever arguments it gets.
    EXPECT_FALSE(e.init(1, &temp_, nullptr, nullptr, nullptr, nullptr, nullptr)) << "initialised twice";
}

TEST_F(PathDialog, BadMemoryFilesFailLikeShortOnes) {
    // Builds a 4-byte little-endian length field followed by the given number of 'a' bytes, so the
    // declared length and the bytes actually there can differ.
    auto with_len = [](int32_t len, int bytes) {
        std::string s;
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>(static_cast<uint32_t>(len) >> (8 * i)));
        return s + std::string(static_cast<size_t>(bytes), 'a');
    };
    // Lengths are byte counts of UTF-16 text. 518 bytes (259 units) is accepted and 520 is not. An
    // odd or negative count fails, as do a count with fewer bytes behind it, a missing name
    // record, or a file too short for a count. Every failure must leave the name empty.
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"good", record(u"/x", u"y"), true},
        {"empty texts", record(u"", u""), true},
        {"empty file", "", false},
        {"short count", std::string(3, '\0'), false},
        {"no name", with_len(2, 2), false},
        {"negative", with_len(-2, 8), false},
        {"odd", with_len(3, 8), false},
        {"over 518 bytes", with_len(520, 600), false},
        {"518 bytes", with_len(518, 518) + with_len(0, 0), true},
        {"short text", with_len(10, 4), false},
    };
    for (const Case& c : cases) {
        rztest::write_file(memory(), c.bytes);
        qoPathDialog d;
        make(d, qoPATHDLG_OPEN);
        EXPECT_EQ(d.load_last(false), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(std::u16string(d.name()), u"") << c.what;
        }
    }
    fs::remove(memory());
    qoPathDialog d;
    make(d, qoPATHDLG_OPEN);
    EXPECT_FALSE(d.load_last(false)) << "missing";
}

// Each armed fault makes one step of writing the memory file fail. set_path must then report
// failure, the old memory file must stay byte for byte, and no other file may be left in its
// folder.
TEST_F(PathDialog, FailedSavesKeepTheOldMemoryFile) {
    qoPathDialog d;
    make(d, qoPATHDLG_SAVE);
    ASSERT_TRUE(d.set_path((p("docs") + u"/first.rzkop").c_str()));
    const std::string before = rztest::read_file(memory());
    for (rzpFault f : {rzpFault::write, rzpFault::flush, rzpFault::sync, rzpFault::close, rzpFault::rename}) {
        rzp_fault_arm(f);
        EXPECT_FALSE(d.set_path((p("docs") + u"/second.rzkop").c_str())) << static_cast<int>(f);
        rzp_fault_clear();
        EXPECT_EQ(rztest::read_file(memory()), before) << static_cast<int>(f);
    }
    EXPECT_EQ(rztest::names_in(memory().parent_path()), (std::vector<std::string>{"rzk-proj.path"}));
}

} // namespace
