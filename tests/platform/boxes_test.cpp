// The file dialog as the user sees it: the programs' filter descriptions stand as written, and
// the files it lists are typed by their names, never by reading them. A message box shows its
// whole caption. Boxes and file dialogs given no owner are owned by the program's shown main
// window, so that a window manager keeps them on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <fstream>

#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/boxes.h"
#include "tests/framework/temp_dir.h"

namespace {

TEST(FileDialog, OffersEachDescriptionAsWritten) {
    QStringList offered;
    bool seen = false;
    // The dialog runs its own loop: it is read, then closed, from inside that loop.
    auto look = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen = true;
        if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); i++)
                offered << types->itemText(i);
        dialog->reject();
    };
    QTimer::singleShot(0, look);
    char16_t path[260] = {};
    const rzpFileDialogArgs args{false, nullptr, u"Load Project..", u"rzkop",
                                 u"rzkop {*.rzkop}\0*.rzkop\0wav {*.wav}\0*.wav;*.wave\0"};
    EXPECT_FALSE(rzp_file_dialog(nullptr, &args, path));
    ASSERT_TRUE(seen);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("rzkop {*.rzkop}"), QStringLiteral("wav {*.wav}")}));
}

// Reading a file to type it blocks the whole program on a file that blocks its reader (the
// kernel's log in /proc); a file whose content says PDF but whose name does not stays untyped.
TEST(FileDialog, ListsFilesWithoutReadingThem) {
    rztest::TempDir dir;
    std::ofstream(dir / "song.rzkop")
        << "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    std::ofstream(dir / "take.wav") << "RIFF";
    const QString song = QString::fromStdString((dir / "song.rzkop").string());
    const QString take = QString::fromStdString((dir / "take.wav").string());
    QString song_type, take_type;
    auto look = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (auto* model = dialog->findChild<QFileSystemModel*>()) {
            // The model reads the folder on a thread of its own and types what it found after.
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 10000 &&
                   (model->type(model->index(song)).isEmpty() || model->type(model->index(take)).isEmpty()))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            song_type = model->type(model->index(song));
            take_type = model->type(model->index(take));
        }
        dialog->reject();
    };
    QTimer::singleShot(0, look);
    char16_t path[260] = {};
    const std::u16string folder = QString::fromStdString(dir.str()).toStdU16String();
    const rzpFileDialogArgs args{false, folder.c_str(), u"Load Project..", u"rzkop", u"all {*.*}\0*\0"};
    EXPECT_FALSE(rzp_file_dialog(nullptr, &args, path));
    const QMimeDatabase types;
    EXPECT_FALSE(song_type.isEmpty());
    EXPECT_NE(song_type.toStdString(),
              types.mimeTypeForName(QStringLiteral("application/pdf")).comment().toStdString())
        << "read to type it";
    EXPECT_EQ(take_type.toStdString(),
              types.mimeTypeForFile(take, QMimeDatabase::MatchExtension).comment().toStdString());
}

// A window manager cuts a caption that does not fit between the title bar's icon and its
// buttons ("error" read "e… r"): the box is as wide as its caption needs, in the title's bold
// text, with room for an icon and three buttons beside it.
TEST(MessageBox, IsWideEnoughForItsCaption) {
    struct Row {
        const char16_t* caption;
        const char16_t* text;
    } rows[] = {
        {u"error", u"load *.wav"},
        {u"エラー", u"read file"},
        {u"rezona Noise: a caption far longer than the text below it", u"load *.wav"},
    };
    constexpr int k_title_furniture = 120; // an icon and three buttons, with their gaps
    for (const Row& r : rows) {
        const QString caption = QString::fromUtf16(r.caption);
        SCOPED_TRACE(caption.toStdString());
        int width = 0, needed = 0;
        auto look = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            QFont title = box->font();
            title.setBold(true);
            needed = QFontMetrics(title).horizontalAdvance(caption) + k_title_furniture;
            width = box->width();
            box->accept();
        };
        QTimer::singleShot(0, look);
        EXPECT_EQ(rzp_message_box(nullptr, r.text, r.caption, 0x30), 1);
        ASSERT_GT(needed, k_title_furniture) << "the box was seen";
        EXPECT_GE(width, needed);
    }
}

intptr_t quiet_proc(rzpWindow*, uint32_t, uintptr_t, intptr_t, void*) {
    return 0;
}

// What owns the box or file dialog Qt shows next: its parent's window and the window its
// platform window is transient for, read from inside its loop, which is then left.
struct ShownOwner {
    QWidget* parent = nullptr;
    QWindow* transient = nullptr;
    QRect frame;
    void read_next() {
        QTimer::singleShot(0, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m) return;
            parent = m->parentWidget() ? m->parentWidget()->window() : nullptr;
            transient = m->windowHandle() ? m->windowHandle()->transientParent() : nullptr;
            frame = m->geometry();
            if (auto* dialog = qobject_cast<QDialog*>(m)) dialog->reject();
        });
    }
};

TEST(Owner, ABoxOrFileDialogGivenNoneIsOwnedByTheShownMainWindowAndLiesOverIt) {
    rzpWindow* main = rzpAppWindow_create(quiet_proc, nullptr, 400, 300);
    ASSERT_NE(main, nullptr);
    rzpAppWindow_show(main);
    QCoreApplication::processEvents();
    auto* main_widget = reinterpret_cast<QWidget*>(main);
    const char16_t filter[] = u"wav {*.wav}\0*.wav\0";
    const rzpFileDialogArgs args{false, nullptr, u"Load", u"wav", filter};
    const struct {
        const char* what;
        std::function<void()> show;
    } rows[] = {
        {"box", [] { rzp_message_box(nullptr, u"Build Completed", u"rezona Kalidor", 0x40); }},
        {"file dialog",
         [&args] {
             char16_t path[260] = {};
             rzp_file_dialog(nullptr, &args, path);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ShownOwner shown;
        shown.read_next();
        row.show();
        EXPECT_EQ(shown.parent, main_widget);
        EXPECT_EQ(shown.transient, main_widget->windowHandle());
        EXPECT_TRUE(main_widget->geometry().contains(shown.frame.center()))
            << "box centre " << shown.frame.center().x() << "," << shown.frame.center().y();
    }
    // Hidden, the main window owns nothing: a box then stands alone, as at start-up.
    rzpAppWindow_hide(main);
    QCoreApplication::processEvents();
    ShownOwner alone;
    alone.read_next();
    rzp_message_box(nullptr, u"text", u"caption", 0);
    EXPECT_EQ(alone.parent, nullptr);
    rzpAppWindow_destroy(main);
}

} // namespace
