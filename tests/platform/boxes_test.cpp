// The file dialog as the user sees it: the programs' filter descriptions stand as written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>

#include "framework/platform/qt/boxes.h"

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

} // namespace
