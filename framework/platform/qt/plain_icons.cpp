/*
 * Answers icons and type names from what a QFileInfo already holds: whether the entry is a folder
 * and, when asked, its name's extension. The two icons come once from the application style; every
 * other icon type goes to the stock provider.
 */
#include "framework/platform/qt/plain_icons.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

rzpPlainIcons::rzpPlainIcons(bool named_by_extension) : named_by_extension_(named_by_extension) {
    // Without an application style both icons stay null QIcons.
    if (QStyle* style = QApplication::style()) {
        folder_ = style->standardIcon(QStyle::SP_DirIcon);
        file_ = style->standardIcon(QStyle::SP_FileIcon);
    }
}

QIcon rzpPlainIcons::icon(IconType type) const {
    if (type == Folder) return folder_;
    if (type == File) return file_;
    // The computer, drives and the like: the style's own, which open nothing.
    return stock_.icon(type);
}

QIcon rzpPlainIcons::icon(const QFileInfo& info) const {
    return info.isDir() ? folder_ : file_;
}

QString rzpPlainIcons::type(const QFileInfo& info) const {
    if (info.isDir()) return QStringLiteral("Folder");
    if (named_by_extension_) {
        // The name alone: nothing is opened.
        const QString comment =
            QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
        // An extension the database does not know gives an empty comment, which falls back to
        // "File".
        if (!comment.isEmpty()) return comment;
    }
    return QStringLiteral("File");
}
