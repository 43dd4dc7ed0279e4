// "relate.path", the start-up error boxes and the Qt presenter's message boxes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <functional>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <thread>

#include "../framework/temp_dir.h"
#include "framework/base/file2.h"
#include "framework/platform/os/files.h"
#include "framework/ui/presenter_qt.h"
#include "framework/ui/single_instance.h"
#include "framework/ui/words.h"
#include "scripted_presenter.h"

namespace {

class RelatePath : public ::testing::Test {
  protected:
    // RZ_BASE_DIR is set before temp_.init, and relate.path is then found under the test's own
    // directory at temp/relate.path.
    void SetUp() override {
        setenv("RZ_BASE_DIR", dir_.str().c_str(), 1);
        ASSERT_TRUE(temp_.init(u"temp", true));
    }
    void TearDown() override {
        // Clears any fault a test left armed so that it cannot strike a later test.
        rzp_fault_clear();
        unsetenv("RZ_BASE_DIR");
    }
    std::filesystem::path file() const { return dir_ / "temp/relate.path"; }
    rztest::TempDir dir_;
    qoFile2 temp_;
};

// The file is a 4-byte little-endian byte count followed by the UTF-16LE text without a
// terminator. "/a/b/c.rzk" has 10 units, so the count is 20 (0x14) and the file is 4 + 20 = 24
// bytes. A null path writes only a count of 0.
TEST_F(RelatePath, TenUnitsAreCountTwentyAndTwentyBytes) {
    ASSERT_TRUE(relate_path_write(&temp_, u"/a/b/c.rzk"));
    const std::string bytes = rztest::read_file(file());
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x14\0\0\0", 4));
    EXPECT_EQ(bytes.substr(4, 4), std::string("/\0a\0", 4));
    char16_t buf[260] = {};
    // The buffer size is passed in bytes: sizeof buf is 520.
    ASSERT_TRUE(relate_path_read(&temp_, buf, sizeof buf));
    EXPECT_EQ(std::u16string(buf), u"/a/b/c.rzk");
    ASSERT_TRUE(relate_path_write(&temp_, nullptr));
    EXPECT_EQ(rztest::read_file(file()), std::string(4, '\0')) << "no path: count 0";
}

TEST_F(RelatePath, TheCountMustBeSmallerThanTheBuffer) {
    struct Case {
        int32_t count;
        int body;
        int buffer_bytes;
        bool ok;
    } cases[] = {{520, 520, 520, false}, {518, 518, 520, true}, {-2, 8, 520, false},
                 {10, 4, 520, false},    {0, 0, 520, true},     {2, 2, 2, false}};
    for (const Case& c : cases) {
        std::string bytes;
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(static_cast<uint32_t>(c.count) >> (8 * i)));
        bytes += std::string(static_cast<size_t>(c.body), 'a');
        rztest::write_file(file(), bytes);
        // 300 units are 600 bytes, more than any case's buffer_bytes, so the limit under test is
        // the one passed to the reader.
        std::vector<char16_t> buf(300, 0);
        EXPECT_EQ(relate_path_read(&temp_, buf.data(), c.buffer_bytes), c.ok) << c.count;
    }
    std::filesystem::remove(file());
    char16_t buf[260] = {};
    EXPECT_FALSE(relate_path_read(&temp_, buf, sizeof buf)) << "missing";
}

TEST_F(RelatePath, AFailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(relate_path_write(&temp_, u"/old"));
    const std::string before = rztest::read_file(file());
    // Whichever step is made to fail, the file read back is byte for byte the one written before.
    for (rzpFault f : {rzpFault::write, rzpFault::flush, rzpFault::sync, rzpFault::close, rzpFault::rename}) {
        rzp_fault_arm(f);
        EXPECT_FALSE(relate_path_write(&temp_, u"/new/longer/path")) << static_cast<int>(f);
        // Cleared before the read-back, so every case starts unarmed.
        rzp_fault_clear();
        EXPECT_EQ(rztest::read_file(file()), before);
    }
}

// A fault armed for elsewhere passes the arming thread's own saves by and strikes the next
// save on another thread, once.
TEST_F(RelatePath, AFaultArmedElsewhereStrikesAnotherThreadOnly) {
    ASSERT_TRUE(relate_path_write(&temp_, u"/old"));
    rzp_fault_arm_elsewhere(rzpFault::rename);
    // The arming thread's own write goes through.
    EXPECT_TRUE(relate_path_write(&temp_, u"/mine"));
    bool other = true, again = false;
    // Each thread is joined at once, so the writes run one after another: the first other thread's
    // write fails and the second succeeds. The final read shows that the failed "/theirs" left
    // nothing behind.
    std::thread([&] { other = relate_path_write(&temp_, u"/theirs"); }).join();
    std::thread([&] { again = relate_path_write(&temp_, u"/later"); }).join();
    rzp_fault_clear();
    EXPECT_FALSE(other);
    EXPECT_TRUE(again);
    char16_t buf[260] = {};
    ASSERT_TRUE(relate_path_read(&temp_, buf, sizeof buf));
    EXPECT_EQ(std::u16string(buf), u"/later");
}

// The start-up boxes' caption is "error" in the interface's language.
TEST(ErrorBoxes, CaptionIconCutAndFormats) {
    for (const bool japanese : {false, true}) {
        local_set_japanese(japanese);
        rztest::ScriptedPresenter p;
        p.answer = qoID_OK;
        qoMessage_set_presenter(&p);
        // 600 units are cut to 511 in both the narrow and the wide form.
        const std::string long_text(600, 'x');
        error_box_a(nullptr, "%s", long_text.c_str());
        error_box_a(nullptr, "load img. %d \x82\xa0", 3);
        // In the wide form, %s takes a char16_t string and %% gives one percent sign.
        error_box_w(nullptr, u"glyph:%s %d%%", u"\u3042", -4);
        const std::u16string long_wide(600, u'y');
        error_box_w(nullptr, u"%s", long_wide.c_str());
        // The presenter and the language are reset before the ASSERT below, so a failed assertion
        // leaves neither behind.
        qoMessage_set_presenter(nullptr);
        local_set_japanese(false);
        ASSERT_EQ(p.shown.size(), 4u);
        for (const auto& s : p.shown) {
            EXPECT_EQ(s.caption, japanese ? u"\u30a8\u30e9\u30fc" : u"error");
            EXPECT_EQ(s.style, static_cast<unsigned>(qoMB_ICONWARNING));
        }
        EXPECT_EQ(p.shown[0].text, std::u16string(511, u'x'));
        EXPECT_EQ(p.shown[1].text, u"load img. 3 \u3042");
        EXPECT_EQ(p.shown[2].text, u"glyph:\u3042 -4%");
        EXPECT_EQ(p.shown[3].text, std::u16string(511, u'y'));
    }
}

// The Qt presenter's boxes: which buttons each style shows and what Esc answers.
TEST(QtBoxes, StylesMapToButtonsAndEscAnswersCancelOrNo) {
    struct Case {
        unsigned style;
        int action; // 0 Esc, else the standard button to click
        int expected;
    } cases[] = {
        {qoMB_OK, 0, qoID_OK},
        {qoMB_OKCANCEL, 0, qoID_CANCEL},
        {qoMB_OKCANCEL, QMessageBox::Ok, qoID_OK},
        {qoMB_YESNO | qoMB_ICONQUESTION, 0, qoID_NO},
        {qoMB_YESNO, QMessageBox::Yes, qoID_YES},
        {qoMB_YESNOCANCEL | qoMB_ICONWARNING, 0, qoID_CANCEL},
        {qoMB_YESNOCANCEL, QMessageBox::No, qoID_NO},
    };
    qoQtPresenter presenter;
    for (const Case& c : cases) {
        int buttons = 0;
        bool modal = false;
        // A zero-delay shot fires once message_box runs its own loop. It finds the visible box,
        // records its buttons and modality, and then presses Esc or clicks the case's button.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                buttons = static_cast<int>(box->buttons().size());
                modal = box->windowModality() == Qt::ApplicationModal;
                if (c.action == 0) {
                    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(box, &esc);
                } else {
                    box->button(static_cast<QMessageBox::StandardButton>(c.action))->click();
                }
                return;
            }
        });
        EXPECT_EQ(presenter.message_box(nullptr, u"text", u"caption", c.style), c.expected) << c.style;
        // The low four bits of the style pick the button set: in these cases, 3 shows three
        // buttons, 0 shows one and any other value shows two.
        const int expected_buttons = (c.style & 0xF) == 3 ? 3 : (c.style & 0xF) == 0 ? 1 : 2;
        EXPECT_EQ(buttons, expected_buttons) << c.style;
        EXPECT_TRUE(modal) << "no owner: modal to the whole application";
    }
}

} // namespace

namespace {

// A name typed into the dialog's name field, then the dialog's own accept, as a user would.
void type_and_accept(QFileDialog* d, const std::string& name) {
    // If no line edit with that object name exists, the text step is skipped and only accept runs.
    if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(QString::fromStdString(name));
    QMetaObject::invokeMethod(d, "accept");
}

// The Qt presenter's file dialogs, answered by a timer that plays the user.
class QtFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The songs folder and its one file give the open dialog a file to choose.
        std::filesystem::create_directories(dir_ / "songs");
        rztest::write_file(dir_ / "songs/a.rzkop", "x");
    }
    // Runs the dialog; the act gets the dialog once it shows.
    bool run(bool save, char16_t* path, const std::function<void(QFileDialog*)>& act) {
        const std::u16string folder = rztest::u16((dir_ / "songs").string());
        // Plays the user once the dialog shows; a dialog still open after that is cancelled,
        // so that a refused choice cannot hang the test.
        QTimer player;
        int tries = 0;
        // At 50 ms per try, 20 tries give about one second of retries before the dialog is
        // rejected and still_open_ is set.
        QObject::connect(&player, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QFileDialog*>(w);
                if (!d || !d->isVisible()) continue;
                // The dialog lists its folder on a thread of its own: a choice made before that
                // may not take, so the user tries again.
                if (tries == 0) {
                    seen_folder_ = d->directory().absolutePath().toStdString();
                    seen_filters_ = d->nameFilters().join(QLatin1Char('|')).toStdString();
                }
                if (++tries <= 20) {
                    act(d);
                } else {
                    still_open_ = true;
                    d->reject();
                }
                return;
            }
        });
        // Started before file_dialog blocks, so the timer fires inside the dialog's own loop.
        player.start(50);
        qoFileDialogRequest r;
        r.save = save;
        r.folder = folder.c_str();
        r.title = u"Project";
        r.default_extension = u"rzkop";
        // Label and pattern pairs separated by NULs and ended by a double NUL; the dialog shows
        // each label with its patterns in parentheses and ';' turned into a space.
        r.filter = u"project {*.rzkop}\0*.rzkop;*.rzk\0all\0*\0\0";
        r.path = path;
        return presenter_.file_dialog(nullptr, &r);
    }
    rztest::TempDir dir_;
    qoQtPresenter presenter_;
    std::string seen_folder_, seen_filters_;
    bool still_open_ = false;
};

TEST_F(QtFiles, OpenAnswersTheChosenFileInTheGivenFolderWithTheFilters) {
    char16_t path[260] = {};
    EXPECT_TRUE(run(false, path, [&](QFileDialog* d) { type_and_accept(d, "a.rzkop"); }));
    EXPECT_EQ(std::u16string(path), rztest::u16((dir_ / "songs/a.rzkop").string()));
    EXPECT_EQ(seen_folder_, (dir_ / "songs").string());
    EXPECT_EQ(seen_filters_, "project {*.rzkop} (*.rzkop *.rzk)|all (*)");
    EXPECT_FALSE(still_open_);
    // A rejected dialog answers false.
    EXPECT_FALSE(run(false, path, [](QFileDialog* d) { d->reject(); }));
}

TEST_F(QtFiles, SaveAddsTheDefaultExtensionAndRefusesPathsTooLong) {
    char16_t path[260] = {};
    EXPECT_TRUE(run(true, path, [&](QFileDialog* d) { type_and_accept(d, "new"); }));
    EXPECT_EQ(std::u16string(path), rztest::u16((dir_ / "songs/new.rzkop").string()));
    EXPECT_FALSE(still_open_);
    // A name that makes the path longer than 259 units is a cancel.
    // (The name and its extension within the file system's 255 bytes, the path over 259 units.)
    const std::string long_name(240, 'n');
    // Cleared so that the final check shows the refused save wrote nothing into path.
    path[0] = 0;
    EXPECT_FALSE(run(true, path, [&](QFileDialog* d) { type_and_accept(d, long_name); }));
    // still_open_ false means the dialog accepted the name and the presenter refused the path.
    EXPECT_FALSE(still_open_) << "the dialog took the name; the presenter refused it";
    EXPECT_EQ(path[0], 0);
}

} // namespace
