#include "framework/platform/qt/kit_files.h"

#include <QAbstractFileIconProvider>
#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QVector>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/platform/os/folders.h"
#include "framework/platform/os/path_bytes.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/plain_icons.h"
#include "framework/platform/qt/qt_text.h"
#include "framework/platform/qt/qt_widget.h"

namespace {

constexpr int kEndKey = 0x23;
constexpr int kHomeKey = 0x24;
constexpr int kUpKey = 0x26;
constexpr int kDownKey = 0x28;

int g_wait_cursor = 0;

QString clean(const char16_t* path) {
    return QDir::cleanPath(QString::fromUtf16(path));
}

// dir is root or one of the folders above it.
bool on_the_way(const QString& dir, const QString& root) {
    if (dir == root) return true;
    const QString prefix = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    return root.startsWith(prefix);
}

// The files of a folder whose names are not UTF-8. The model knows such a file only by its name
// with U+FFFD for the bytes it could not read, a name no file has: each is listed under that
// name, and is what the program gets, by the name with its bytes kept (rzp_path_decode).
struct ForeignNames {
    QHash<QString, QString> kept;  // the model's path -> the path with the bytes kept
    QHash<QString, QString> shown; // and back
    bool list_folder(const QString& folder);
};

bool ForeignNames::list_folder(const QString& folder) {
    kept.clear();
    shown.clear();
    QByteArray os(3 * folder.size() + 1, 0);
    os.truncate(static_cast<qsizetype>(
        rzp_path_encode(reinterpret_cast<const char16_t*>(folder.utf16()), folder.size(), os.data())));
    struct Walk {
        ForeignNames* names;
        QString prefix;
    } walk{this, folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')};
    auto take = [](void* user, const char* name, rzpEntry kind) {
        const auto* w = static_cast<Walk*>(user);
        const auto n = static_cast<int64_t>(std::strlen(name));
        std::vector<char16_t> units(static_cast<size_t>(n) + 1);
        const int64_t length = rzp_path_decode(name, n, units.data());
        const bool foreign = rzp_path_has_escaped(units.data(), length);
        if (!foreign || kind != rzpEntry::file || name[0] == '.') return true;
        const QString model = w->prefix + QFile::decodeName(QByteArray(name, static_cast<qsizetype>(n)));
        // Two names that read alike cannot be told apart in the model: neither is listed.
        auto found = w->names->kept.find(model);
        if (found != w->names->kept.end())
            found->clear();
        else
            w->names->kept.insert(model, w->prefix + QString::fromUtf16(units.data(), length));
        return true;
    };
    bool stopped = false;
    const bool listed = rzp_list_folder(os.constData(), take, &walk, &stopped);
    for (auto i = kept.cbegin(); i != kept.cend(); ++i)
        if (!i.value().isEmpty()) shown.insert(i.value(), i.key());
    return listed;
}

// The list's filter of its model: the folders down to the listed one (so that its rows can be
// found under it) and the files of that folder the program's filter takes.
class FileFilter : public QSortFilterProxyModel {
  public:
    explicit FileFilter(QObject* parent) : QSortFilterProxyModel(parent) {}
    QFileSystemModel* files = nullptr;
    QString root;
    rzpFileFilter filter = nullptr;
    void* user = nullptr;

    void refilter() { invalidateFilter(); }
    // Whether the program's filter takes the file.
    bool accepts(const QString& path) const {
        return !filter ||
               filter(user, reinterpret_cast<const char16_t*>(path.utf16()), static_cast<int>(path.size()));
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const QModelIndex i = files->index(row, 0, parent);
        if (!i.isValid()) return false;
        const QString path = files->filePath(i);
        if (files->isDir(i)) return on_the_way(path, root);
        if (files->filePath(parent) != root) return false;
        if (!files->fileInfo(i).isFile()) return false;
        return accepts(path);
    }
};

// What a list shows: the files of the listed folder the filter keeps, in its order, with the
// files whose names are not UTF-8 (which the file-system model leaves out) put in by name.
class ListedFiles : public QAbstractListModel {
  public:
    struct Row {
        QString path; // the program's path: a name that is not UTF-8 keeps its bytes
        QString name; // as shown
    };

    ListedFiles(QObject* parent, FileFilter* filter, const ForeignNames* foreign,
                QAbstractFileIconProvider* icons)
        : QAbstractListModel(parent), filter_(filter), foreign_(foreign), icons_(icons) {}

    // The rows now; false when they did not change.
    bool rebuild(const QModelIndex& folder) {
        QVector<Row> rows;
        const int n = folder.isValid() ? filter_->rowCount(folder) : 0;
        for (int r = 0; r < n; ++r) {
            const QModelIndex i = filter_->index(r, 0, folder);
            rows.push_back({filter_->files->filePath(filter_->mapToSource(i)), i.data().toString()});
        }
        for (auto f = foreign_->kept.cbegin(); f != foreign_->kept.cend(); ++f) {
            if (f.value().isEmpty() || !filter_->accepts(f.value())) continue;
            const QString name = f.key().mid(f.key().lastIndexOf(QLatin1Char('/')) + 1);
            auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& row) {
                return QString::compare(name, row.name, Qt::CaseInsensitive) < 0;
            });
            rows.insert(at, Row{f.value(), name});
        }
        const bool same = rows.size() == rows_.size() &&
                          std::equal(rows.begin(), rows.end(), rows_.begin(),
                                     [](const Row& a, const Row& b) { return a.path == b.path; });
        if (same) return false;
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return true;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows_.size()) return {};
        if (role == Qt::DisplayRole) return rows_[index.row()].name;
        if (role == Qt::DecorationRole) return icons_->icon(QAbstractFileIconProvider::File);
        return {};
    }
    QString path(int row) const { return row >= 0 && row < rows_.size() ? rows_[row].path : QString(); }
    QModelIndex find(const QString& path) const {
        for (int r = 0; r < rows_.size(); ++r)
            if (rows_[r].path == path) return index(r, 0);
        return {};
    }

  private:
    FileFilter* filter_;
    const ForeignNames* foreign_;
    QAbstractFileIconProvider* icons_;
    QVector<Row> rows_;
};

// What the kit keeps for one tree or list, a child of its view.
class FilesState : public QObject {
  public:
    FilesState(QAbstractItemView* view, rzpWindow* dialog, int id, bool tree)
        : QObject(view), view_(view), dialog_(dialog), id_(id), tree_(tree) {
        icons_ = new rzpPlainIcons;
        files_ = new QFileSystemModel(this);
        files_->setIconProvider(icons_);
        files_->setReadOnly(true);
        if (tree_) {
            files_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
            view_->setModel(files_);
            // The folders above a selection are read in the background: once the one holding it
            // is read, the selection is brought into view.
            connect(files_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
                // The model sorts what it read on a timer of its own: the place is known after it.
                if (!reveal_.isEmpty() && on_the_way(QDir::cleanPath(path), reveal_))
                    QTimer::singleShot(0, this, [this] { reveal(); });
            });
            if (auto* tv = qobject_cast<QTreeView*>(view_)) {
                for (int c = 1; c < files_->columnCount(); ++c)
                    tv->hideColumn(c);
                tv->setHeaderHidden(true);
            }
        } else {
            files_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
            // Watching a folder of thousands for changes costs as much as reading it: a list
            // shows its folder as it was when shown.
            files_->setOption(QFileSystemModel::DontWatchForChanges);
            filter_ = new FileFilter(this);
            filter_->files = files_;
            filter_->setSourceModel(files_);
            filter_->setDynamicSortFilter(true);
            filter_->setSortCaseSensitivity(Qt::CaseInsensitive);
            filter_->sort(0, Qt::AscendingOrder);
            list_ = new ListedFiles(this, filter_, &foreign_, icons_);
            view_->setModel(list_);
            for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
                connect(filter_, changed, this, [this] { relist(); });
            connect(filter_, &QAbstractItemModel::modelReset, this, [this] { relist(); });
            connect(filter_, &QAbstractItemModel::layoutChanged, this, [this] { relist(); });
            connect(files_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
                loaded_.insert(QDir::cleanPath(path));
                take_pending();
                if (waiting_ && loaded()) waiting_->quit();
            });
        }
        view_->setSelectionMode(QAbstractItemView::SingleSelection);
        // A mouse press makes the item current before it selects it, the program's choice selects
        // before it makes current: the notice waits for whichever comes second, when the path the
        // procedure asks for has changed.
        connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { moved(); });
        connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { moved(); });
        connect(view_, &QAbstractItemView::doubleClicked, this,
                [this] { rzp_dlg_notify(dialog_, id_, rzpFILES_DBLCLK); });
    }

    ~FilesState() override {
        // The model's reading thread may still ask the icon provider until the model is gone. The
        // view is past its own destructor here: it is not touched.
        delete list_;
        list_ = nullptr;
        delete filter_;
        delete files_;
        delete icons_;
    }

    bool is_tree() const { return tree_; }
    const QString& root() const { return root_; }
    FileFilter* filter() const { return filter_; }

    bool set_root(const QString& folder) {
        if (!QFileInfo(folder).isDir()) return false;
        ++quiet_;
        view_->selectionModel()->clear();
        pending_.clear();
        root_ = folder;
        if (filter_) foreign_.list_folder(folder);
        files_->setRootPath(folder);
        if (filter_) {
            filter_->root = folder;
            filter_->refilter();
            relist();
        } else {
            view_->setRootIndex(files_->index(folder));
        }
        --quiet_;
        return true;
    }

    // The view's index of a path, invalid when it is not shown.
    QModelIndex shown(const QString& path) {
        if (!list_) return files_->index(path);
        QModelIndex i = list_->find(path);
        if (i.isValid() || relisting_) return i;
        // The model reads a file it is asked for at once, before the rest of its folder.
        files_->index(path);
        relist();
        return list_->find(path);
    }

    bool select(const QString& path, bool user) {
        if (tree_) {
            if (!QFileInfo(path).isDir()) return false;
            const QModelIndex i = shown(path);
            if (!i.isValid()) return false;
            put(i, user);
            reveal_ = user ? QString() : path;
            reveal();
            return true;
        }
        if (QFileInfo(path).absolutePath() != root_) return false;
        const QModelIndex i = shown(path);
        if (i.isValid() && i.parent() == view_->rootIndex()) {
            pending_.clear();
            put(i, user);
            return true;
        }
        if (user || !(QFileInfo(path).isFile() || foreign_.shown.contains(path))) return false;
        // Not read yet: selected when the folder's entries arrive.
        pending_ = path;
        return true;
    }

    QString selected() const {
        const QModelIndex i = view_->selectionModel()->currentIndex();
        if (i.isValid() && view_->selectionModel()->isSelected(i))
            return list_ ? list_->path(i.row()) : files_->filePath(i);
        return pending_;
    }

    bool loaded() const { return tree_ || loaded_.contains(root_); }
    // The event loop of a wait for the listed folder, ended when it has been read.
    QEventLoop* waiting_ = nullptr;

    int count() const {
        if (!list_) return -1;
        return list_->rowCount();
    }

    QString item(int index) const { return list_ ? list_->path(index) : QString(); }

    bool key(int virtual_key) {
        int k = 0;
        switch (virtual_key) {
        case kUpKey:
            k = Qt::Key_Up;
            break;
        case kDownKey:
            k = Qt::Key_Down;
            break;
        case kHomeKey:
            k = Qt::Key_Home;
            break;
        case kEndKey:
            k = Qt::Key_End;
            break;
        default:
            return false;
        }
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(view_, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QCoreApplication::sendEvent(view_, &release);
        return true;
    }

    void double_click() { rzp_dlg_notify(dialog_, id_, rzpFILES_DBLCLK); }

  private:
    // The list's rows again after a change of the folder's model: the selection stays on its
    // file, and the procedure is told nothing.
    void relist() {
        if (!list_ || relisting_) return;
        const QString was = selected();
        relisting_ = true;
        ++quiet_;
        if (list_->rebuild(filter_->mapFromSource(files_->index(root_)))) {
            const QModelIndex i = list_->find(was);
            if (i.isValid()) put(i, false);
        }
        --quiet_;
        relisting_ = false;
        take_pending();
    }

    void moved() {
        const QString now = selected();
        if (now == told_) return;
        told_ = now;
        if (quiet_ > 0) return;
        // The user has taken over: the program's folder is no longer brought back into view.
        reveal_.clear();
        if (!now.isEmpty()) rzp_dlg_notify(dialog_, id_, rzpFILES_SELCHANGE);
    }

    void put(const QModelIndex& i, bool user) {
        if (!user) ++quiet_;
        view_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
        view_->scrollTo(i);
        if (!user) --quiet_;
    }

    void reveal() {
        const QModelIndex i = view_->selectionModel()->currentIndex();
        if (!i.isValid()) return;
        if (auto* tv = qobject_cast<QTreeView*>(view_)) {
            for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
                tv->expand(p);
        }
        view_->scrollTo(i, QAbstractItemView::PositionAtCenter);
    }

    void take_pending() {
        if (pending_.isEmpty()) return;
        const QModelIndex i = shown(pending_);
        if (!i.isValid() || i.parent() != view_->rootIndex()) return;
        pending_.clear();
        put(i, false);
    }

    QAbstractItemView* view_;
    rzpWindow* dialog_;
    int id_;
    bool tree_;
    rzpPlainIcons* icons_ = nullptr;
    QFileSystemModel* files_ = nullptr;
    FileFilter* filter_ = nullptr;
    ListedFiles* list_ = nullptr;
    bool relisting_ = false;
    QString root_;
    QString pending_;
    QString reveal_; // a folder the program selected in a tree, shown once its parent is read
    QString told_;   // the selection as the procedure last saw it
    QSet<QString> loaded_;
    ForeignNames foreign_;
    int quiet_ = 0;
};

FilesState* state(rzpWindow* dialog, int id) {
    if (!rzp_dialog_is_dialog(dialog)) return nullptr;
    auto* view = qobject_cast<QAbstractItemView*>(rzpq_widget(rzp_dlg_item(dialog, id)));
    if (!view) return nullptr;
    // No moc here: the state is found by its C++ type.
    for (QObject* child : view->children())
        if (auto* s = dynamic_cast<FilesState*>(child)) return s;
    const QString kind = view->property("files").toString();
    bool tree = false;
    if (kind == QLatin1String("folders"))
        tree = true;
    else if (kind == QLatin1String("files"))
        tree = false;
    else if (qobject_cast<QTreeView*>(view))
        tree = true;
    else if (!qobject_cast<QListView*>(view))
        return nullptr;
    try {
        return new FilesState(view, dialog, id, tree);
    } catch (...) {
        return nullptr;
    }
}

int copy_out(const QString& text, char16_t* out, int size) {
    return rzpq_copy_out(text, out, size);
}

} // namespace

bool rzp_files_set_root(rzpWindow* dialog, int id, const char16_t* folder) {
    FilesState* s = state(dialog, id);
    if (!s || !folder || !folder[0]) return false;
    return s->set_root(clean(folder));
}

int rzp_files_get_root(rzpWindow* dialog, int id, char16_t* out, int size) {
    FilesState* s = state(dialog, id);
    return s ? copy_out(s->root(), out, size) : -1;
}

bool rzp_files_set_filter(rzpWindow* dialog, int id, rzpFileFilter filter, void* user) {
    FilesState* s = state(dialog, id);
    if (!s || !s->filter()) return false;
    s->filter()->filter = filter;
    s->filter()->user = user;
    s->filter()->refilter();
    return true;
}

bool rzp_files_select(rzpWindow* dialog, int id, const char16_t* path) {
    FilesState* s = state(dialog, id);
    if (!s || !path || !path[0]) return false;
    return s->select(clean(path), false);
}

int rzp_files_get_selected(rzpWindow* dialog, int id, char16_t* out, int size) {
    FilesState* s = state(dialog, id);
    return s ? copy_out(s->selected(), out, size) : -1;
}

bool rzp_files_wait(rzpWindow* dialog, int id, int timeout_ms) {
    FilesState* s = state(dialog, id);
    if (!s) return false;
    if (!s->loaded()) {
        // Woken by the model's own event when the folder is read, not by polling.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeout_ms);
        s->waiting_ = &loop;
        loop.exec();
        s->waiting_ = nullptr;
        if (!s->loaded()) return false;
    }
    // Sorting and the last insertions ride on queued events of their own.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return true;
}

int rzp_files_count(rzpWindow* dialog, int id) {
    FilesState* s = state(dialog, id);
    return s ? s->count() : -1;
}

int rzp_files_get_item(rzpWindow* dialog, int id, int index, char16_t* out, int size) {
    FilesState* s = state(dialog, id);
    if (!s || s->is_tree() || index < 0 || index >= s->count()) return -1;
    return copy_out(s->item(index), out, size);
}

bool rzp_dlg_user_pick(rzpWindow* dialog, int id, const char16_t* path) {
    FilesState* s = state(dialog, id);
    if (!s || !path || !rzp_window_is_enabled(rzp_dlg_item(dialog, id))) return false;
    return s->select(clean(path), true);
}

bool rzp_dlg_user_double_click(rzpWindow* dialog, int id, const char16_t* path) {
    FilesState* s = state(dialog, id);
    if (!s || !path || !rzp_window_is_enabled(rzp_dlg_item(dialog, id))) return false;
    if (!s->select(clean(path), true)) return false;
    s->double_click();
    return true;
}

bool rzp_dlg_user_key_in(rzpWindow* dialog, int id, int virtual_key) {
    FilesState* s = state(dialog, id);
    if (!s || !rzp_window_is_enabled(rzp_dlg_item(dialog, id))) return false;
    return s->key(virtual_key);
}

void rzp_wait_cursor(bool on) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (on) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        ++g_wait_cursor;
    } else if (g_wait_cursor > 0) {
        QApplication::restoreOverrideCursor();
        --g_wait_cursor;
    }
}

bool rzp_wait_cursor_is_on() {
    return g_wait_cursor > 0;
}
