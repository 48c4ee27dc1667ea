// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/directory_browser.h"

#include "controls/message_box.h"
#include "platform/user_dirs.h"
#include "resources/pictures.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/gui/create_directory_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The picture cell of a mount's kind in DRIVES.
int cellOfMount(MountKind kind) {
    switch (kind) {
    case MountKind::removable:
        return 0;
    case MountKind::fixed:
        return 1;
    case MountKind::network:
        return 2;
    case MountKind::optical:
        return 3;
    case MountKind::ramDisk:
        return 4;
    }
    // A value outside the listed kinds gets the picture of a fixed disk.
    return 1;
}

// Draws a folder row: the picture of its kind, indented by its depth, then its name.
class FolderItemDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Paired with the restore at the end, so that the pen set for this row does not carry over
        // to what is painted next.
        painter->save();
        bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        int depth = index.data(DirectoryBrowser::depthRole).toInt();
        int kind = index.data(DirectoryBrowser::kindRole).toInt();
        // A margin of 4 pixels, then 4 more for each level: a folder at depth 3 has its picture 16
        // pixels from the left edge of the row.
        int left = option.rect.left() + 4 * depth + 4;
        int top = option.rect.top() + (option.rect.height() - pictureCellSize) / 2;
        // The kinds 10, 11 and 12 become the cells 5, 6 and 7, which follow the cells 0 to 4 used
        // for the drives.
        painter->drawPixmap(left, top, driveCell(kind - 5));
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        // The text starts 20 pixels after the left edge of the picture, so at depth 3 it starts 36
        // pixels into the row. The right edge stays that of the row.
        QRect textRect = option.rect.adjusted(left + 20 - option.rect.left(), 0, 0, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.rect = option.rect;
            focus.palette = palette;
            focus.state = option.state;
            QWidget* widget = const_cast<QWidget*>(option.widget);
            widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }

    // A row is never lower than the picture, even with a small font; the width is the base
    // class's.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        int height = std::max(option.fontMetrics.height(), pictureCellSize);
        return {size.width(), height};
    }
};

bool isListableFolder(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    // Being a folder is not enough: opening it shows whether this user may read its entries. One
    // that may be passed through but not read is turned down.
    DIR* folder = opendir(path.c_str());
    if (!folder) return false;
    closedir(folder);
    return true;
}

// Gives an absolute path without symbolic links, "." or "..". It is empty when realpath fails, for
// instance because a part of the path does not exist.
std::string canonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return {};
    return resolved;
}

// The folder the browser starts in: the path, or its nearest parent that can be listed,
// or the home folder, or the root.
std::string startingFolder(const std::string& path) {
    std::string tried = path;
    while (!tried.empty()) {
        std::string real = canonicalPath(tried);
        if (!real.empty() && isListableFolder(real)) return real;
        size_t slash = tried.find_last_of('/');
        if (slash == std::string::npos) break;
        // Drops the last part of the path. "/a/b" becomes "/a", then "/", then the empty string,
        // which ends the loop; the root needs its own case because cutting at its slash would skip
        // it.
        tried = slash == 0 ? (tried.size() > 1 ? "/" : "") : tried.substr(0, slash);
    }
    std::string home = canonicalPath(homeDirectory());
    if (!home.empty() && isListableFolder(home)) return home;
    return "/";
}

// The subfolders of a folder, without hidden ones and without symbolic links, sorted
// as a list box sorts: without regard to case.
std::vector<std::string> subfoldersOf(const std::string& path) {
    std::vector<std::string> names;
    // The folder is held by a descriptor so that the entries can be examined relative to it,
    // without building a full path for each.
    int folderFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return names;
    // From here the stream owns the descriptor and closedir closes both. Only when this call fails
    // must the descriptor be closed by itself.
    DIR* folder = fdopendir(folderFd);
    if (!folder) {
        ::close(folderFd);
        return names;
    }
    while (dirent* entry = readdir(folder)) {
        // This drops "." and ".." along with the hidden folders.
        if (entry->d_name[0] == '.') continue;
        struct stat info {};
        // Without following links, a link to a folder reports itself as a link and so fails the
        // folder test below. An entry that can't be examined, such as one just deleted, is
        // skipped.
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) names.emplace_back(entry->d_name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int order = strcasecmp(a.c_str(), b.c_str());
        // Names that differ only in case, such as "Abc" and "abc", can exist side by side;
        // comparing their bytes gives them a fixed order.
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

// The root already ends in a slash: "/" and "usr" give "/usr", while "/usr" and "lib" give
// "/usr/lib".
std::string childPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Paths are stored in the items as raw bytes, because a name that is not valid UTF-8 would not
// survive the way through a QString and back.
QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Why a name can't be a folder of its own, or empty when it can.
std::string badFolderName(const std::string& name) {
    // Joined to the current folder, these would name that folder or its parent, and a name with a
    // slash would lead to some other folder.
    if (name.empty() || name == "." || name == "..") return "the name is empty or a dot name";
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7F)
            return "a folder name can't hold '/' or control characters";
    return {};
}

} // namespace

QString displayableHostText(const std::string& bytes) {
    QString text;
    size_t i = 0;
    auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    while (i < bytes.size()) {
        unsigned char lead = byte(i);
        // The lead byte tells the length of the sequence. A continuation byte, or one of 0xF8 and
        // above, can't start a character and gives 0.
        size_t length = lead < 0x80             ? 1
                        : (lead & 0xE0) == 0xC0 ? 2
                        : (lead & 0xF0) == 0xE0 ? 3
                        : (lead & 0xF8) == 0xF0 ? 4
                                                : 0;
        // Keeps the lead byte's payload bits; the loop below adds six bits for each further byte.
        // E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC. With length 0 the value is not
        // used.
        char32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        // A sequence cut off by the end of the text is invalid, and this test also keeps the loop
        // from reading past the end.
        bool valid = length > 0 && i + length <= bytes.size();
        for (size_t k = 1; valid && k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80)
                valid = false;
            else
                code = code << 6 | (byte(i + k) & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are no characters either.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 AF, for example, decodes to 0x2F, below the 0x80 that two bytes must reach. The table
        // is read only when valid holds, so length is 1 to 4 here.
        if (valid &&
            (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid) {
            text += QLatin1Char('_');
            // Only one byte is skipped, so a good character right after a broken sequence is still
            // shown. Each bad byte gives its own '_'.
            ++i;
            continue;
        }
        // Control characters, and the marks that turn the direction of the text around.
        bool hidden = code < 0x20 || (code >= 0x7F && code < 0xA0) ||
                      (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
        if (hidden)
            text += QLatin1Char('_');
        else
            text += QString::fromUcs4(&code, 1);
        // The whole sequence is passed over, so a hidden character of several bytes leaves a
        // single '_'.
        i += length;
    }
    return text;
}

DirectoryBrowser::DirectoryBrowser(const std::string& startPath, QWidget* owner)
    : TemplateDialog(*findDialogTemplate(dialogBrowser), owner) {
    setObjectName(QString::fromLatin1(dialogBrowser));
    // There is no network connection dialog here: network file systems are among the
    // drives once mounted.
    if (QWidget* network = control(controlBrowserNetwork)) network->hide();
    if (QWidget* scratch = control(controlBrowserScratch)) scratch->hide();
    folderList()->setItemDelegate(new FolderItemDelegate(folderList()));
    folderList()->setUniformItemSizes(true);
    // A double click opens the row under the pointer; Enter the row with the caret.
    folderList()->viewport()->installEventFilter(this);
    connect(folderList(), &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openFolderRow(folderList()->row(item)); });
    // Qt sends activated only for a choice by the user, so setting the index from code does not
    // enter a folder.
    connect(driveBox(), &QComboBox::activated, this, &DirectoryBrowser::chooseDrive);
    connect(this, &TemplateDialog::buttonClicked, this, [this](int id) {
        if (id == controlBrowserMake) makeFolder();
    });
    // The current folder and the mounts must both be known before the lists are filled: the drive
    // list selects the mount that holds current, and the folder list is built from it.
    current = startingFolder(startPath);
    mounts = mountedFileSystems();
    fillDriveList();
    fillDirList();
    folderList()->setFocus(Qt::OtherFocusReason);
}

bool DirectoryBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == folderList()->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() == Qt::LeftButton) {
            QListWidgetItem* item = folderList()->itemAt(click->position().toPoint());
            if (item) openFolderRow(folderList()->row(item));
            // The double click ends here, even on empty space. Passed on, it could also activate
            // the item in the list and open a second row, this time of the new folder's list.
            return true;
        }
    }
    return TemplateDialog::eventFilter(watched, event);
}

QComboBox* DirectoryBrowser::driveBox() const {
    return qobject_cast<QComboBox*>(control(controlBrowserDrives));
}

QListWidget* DirectoryBrowser::folderList() const {
    return qobject_cast<QListWidget*>(control(controlBrowserFolders));
}

void DirectoryBrowser::setMounts(std::vector<MountedFileSystem> list) {
    mounts = std::move(list);
    fillDriveList();
}

void DirectoryBrowser::fillDriveList() {
    QComboBox* box = driveBox();
    // Clearing and filling the box moves its current index, which should not look like a change to
    // whoever listens.
    QSignalBlocker quiet(box);
    box->clear();
    for (const MountedFileSystem& mount : mounts) {
        QString text = displayableHostText(mount.mountPoint);
        if (!mount.label.empty()) text += QStringLiteral("  ") + displayableHostText(mount.label);
        // The items are added in the order of mounts, so a row of the box is also an index into
        // that vector; chooseDrive depends on it.
        box->addItem(QIcon(driveCell(cellOfMount(mount.kind))), text, bytesOf(mount.mountPoint));
    }
    selectDriveOfCurrentFolder();
}

void DirectoryBrowser::selectDriveOfCurrentFolder() {
    shownDrive = mountHolding(mounts, current);
    QSignalBlocker quiet(driveBox());
    driveBox()->setCurrentIndex(shownDrive);
}

void DirectoryBrowser::fillDirList() {
    QListWidget* list = folderList();
    // Painting is held back until the list is complete, so the half-filled list is not shown.
    list->setUpdatesEnabled(false);
    list->clear();
    // The path from the root down: "/" first, then each folder's own name.
    std::vector<std::string> parts;
    // Starts after the leading slash. "/usr/local" gives "usr" from 1 to 4 and "local" from 5 to
    // the end at 10; "/" has nothing after its slash and gives no parts.
    for (size_t start = 1; start < current.size();) {
        size_t slash = current.find('/', start);
        if (slash == std::string::npos) slash = current.size();
        if (slash > start) parts.push_back(current.substr(start, slash - start));
        start = slash + 1;
    }
    auto addRow = [list](const std::string& name, const std::string& path, int kind, int depth) {
        // Giving the list as parent appends the item at once, so the order of the calls is the
        // order of the rows.
        auto* item = new QListWidgetItem(displayableHostText(name), list);
        item->setData(kindRole, kind);
        item->setData(depthRole, depth);
        item->setData(pathRole, bytesOf(path));
    };
    // The depth is also the row of the current folder, as the root has row 0 and each part adds
    // one. For "/usr/local" it is 2, with the parent in row 1 and the subfolders from row 3 on.
    int currentDepth = int(parts.size());
    addRow("/", "/", currentDepth == 0 ? currentKind : pathKind, 0);
    std::string path;
    for (size_t i = 0; i < parts.size(); ++i) {
        path += "/" + parts[i];
        addRow(parts[i], path, int(i) + 1 == currentDepth ? currentKind : pathKind, int(i) + 1);
    }
    for (const std::string& name : subfoldersOf(current))
        addRow(name, childPath(current, name), subfolderKind, currentDepth + 1);
    list->setUpdatesEnabled(true);
    // The current folder's parent at the top, so that the way up stays in sight.
    list->scrollToItem(list->item(std::max(0, currentDepth - 1)), QAbstractItemView::PositionAtTop);
    list->setCurrentRow(currentDepth);
    // A long path shows its end, the folders nearest the current one; all of it is in
    // the tooltip.
    if (auto* label = qobject_cast<QLabel*>(control(controlBrowserPath))) {
        QString path = displayableHostText(current);
        label->setWordWrap(false);
        label->setText(label->fontMetrics().elidedText(path, Qt::ElideLeft, label->width()));
        label->setToolTip(path);
    }
}

// Both checks come before current is changed, so a failure leaves the folder and the lists as they
// were. What is kept is the resolved path, which can differ from the one given when that goes
// through a link.
bool DirectoryBrowser::enterFolder(const std::string& path) {
    std::string real = canonicalPath(path);
    if (real.empty() || !isListableFolder(real)) return false;
    current = real;
    fillDirList();
    selectDriveOfCurrentFolder();
    return true;
}

void DirectoryBrowser::openFolderRow(int row) {
    QListWidgetItem* item = folderList()->item(row);
    if (!item || item->data(kindRole).toInt() == currentKind) return;
    // The path is copied out first, because entering the folder clears the list and deletes this
    // item.
    QByteArray path = item->data(pathRole).toByteArray();
    enterFolder(std::string(path.constData(), size_t(path.size())));
}

void DirectoryBrowser::chooseDrive(int index) {
    if (index < 0 || size_t(index) >= mounts.size() ||
        !enterFolder(mounts[size_t(index)].mountPoint)) {
        // A drive that can't be entered: the box goes back to the folder's own drive.
        selectDriveOfCurrentFolder();
        return;
    }
    // Entering the folder scrolled the list to the parent of the mount point; after a choice of
    // drive it is shown from the root instead.
    folderList()->scrollToTop();
}

void DirectoryBrowser::makeFolder() {
    QString typed;
    if (!askDirectoryName(this, typed)) return;
    std::string name = typed.toStdString();
    std::string cause = badFolderName(name);
    std::string path = childPath(current, name);
    // Nothing is created for a refused name. The text of errno is taken at once, before another
    // call can change it; a folder that already exists also ends up here as a failure.
    if (cause.empty() && ::mkdir(path.c_str(), 0777) != 0) cause = std::strerror(errno);
    if (!cause.empty()) {
        showMessageText(this, formatString(stringCannotCreateDirectory, name) + ": " + cause, 0,
                        QMessageBox::Ok);
        return;
    }
    fillDirList();
    // The new folder in its place among the others, selected and in sight.
    QListWidget* list = folderList();
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        // The kind keeps the search to the subfolders, and comparing the stored bytes finds the
        // exact folder even where two names look alike on screen.
        if (item->data(kindRole).toInt() != subfolderKind || item->data(pathRole) != bytesOf(path))
            continue;
        list->setCurrentRow(row);
        list->scrollToItem(item, QAbstractItemView::EnsureVisible);
        break;
    }
}

bool browseDirectory(QWidget* owner, std::string& path) {
    DirectoryBrowser browser(path, owner);
    if (browser.exec() != QDialog::Accepted) return false;
    // This is the folder last entered, not a row merely selected: a folder just made with Make...
    // is selected, but must be opened to be the one returned. After a cancel, path keeps its old
    // value.
    path = browser.currentFolder();
    return true;
}
