// File icons and type names that never look inside a file. The stock provider asks the MIME
// database about every file it lists, which reads each one: seconds in a folder of thousands,
// and for good in a folder such as /proc, where some files block their reader until the
// system writes to them.
#pragma once

#include <QAbstractFileIconProvider>
#include <QFileIconProvider>
#include <QIcon>

// Made on the main thread (the icons come from the style); the models also ask it from their
// reading threads, which only copy what it holds.
class rzpPlainIcons : public QAbstractFileIconProvider {
  public:
    // named_by_extension: files get the name of their type as their extension gives it ("WAV
    // audio"), else the one word "File". Folders are "Folder". A type name is never empty: an
    // empty one leaves a model's entries unshown.
    explicit rzpPlainIcons(bool named_by_extension = false);
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

  private:
    QIcon folder_;
    QIcon file_;
    QFileIconProvider stock_;
    bool named_by_extension_;
};
