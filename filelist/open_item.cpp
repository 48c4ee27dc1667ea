// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the item under the caret.

#include "controls/message_box.h"
#include "controls/wait_cursor.h"
#include "filelist/desktop_applications.h"
#include "filelist/file_list_box.h"
#include "filelist/file_list_view.h"
#include "image/extract.h"
#include "platform/code_page.h"
#include "resources/resource_ids.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstring>

namespace {

// The desktop's launcher starts whatever it finds, and says nothing when it finds
// nothing: ask first whether an application is registered for the file.
bool openWithDesktop(const std::string& hostPath) {
    QString path = QString::fromStdString(hostPath);
    if (!hasRegisteredApplication(path, desktopFoldersFromEnvironment())) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

DesktopOpener desktopOpener = openWithDesktop;

// The last name of an image path ("\DOCS\OLD" gives "old"), as the list shows it.
std::string lastDirectoryName(FatVolume& volume) {
    std::optional<std::string> current = volume.currentPath();
    if (!current) return {};
    const std::string& path = *current;
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void setDesktopOpener(DesktopOpener opener) { desktopOpener = opener ? opener : openWithDesktop; }

void FileListView::putCaretOnDirectory(const std::string& displayName) {
    if (displayName.empty()) return;
    for (size_t row = 0; row < records.size(); ++row) {
        const FileEntry& entry = records[row];
        if (entry.isDirectory && displayName == entry.displayName) {
            list->setCaretRow(int(row));
            return;
        }
    }
}

void FileListView::openItem(QWidget* owner, const std::string& extractFolder) {
    if (records.empty()) return;
    int row = list->caretRow();
    if (row < 0 || row >= int(records.size())) return;
    const FileEntry entry = records[size_t(row)];
    switch (list->itemIconKind(row)) {
    case iconProgram:
    case iconDocument: {
        std::string hostPath;
        bool extracted;
        {
            WaitCursor waiting;
            extracted =
                bool(extractFile(volume, entry.nodeIndex, extractFolder, &hostPath, showLongNames));
        }
        if (!extracted) {
            showMessageFormatted(owner, stringErrorWritingFile, 0, QMessageBox::Ok, hostPath);
        } else if (!desktopOpener(hostPath)) {
            std::string name =
                !entry.givenName.empty()
                    ? entry.givenName
                    : imageTextToDisplay(entry.displayName, strnlen(entry.displayName, 13));
            showMessageFormatted(owner, stringNoApplication, 0, QMessageBox::Ok, name);
        }
        break;
    }
    case iconParent:
    case iconFolder: {
        // Going up, the caret comes back to the directory one was in, as file managers do.
        std::string left = list->itemIconKind(row) == iconParent ? lastDirectoryName(volume) : "";
        if (volume.enterDirectory(entry.nodeIndex)) {
            refresh();
            putCaretOnDirectory(left);
        }
        countSelected();
        break;
    }
    case iconWarning: {
        std::string name =
            !entry.givenName.empty()
                ? entry.givenName
                : imageTextToDisplay(entry.displayName, strnlen(entry.displayName, 13));
        showMessageText(owner, "The directory " + name + " can't be read: " + entry.damage + ".", 0,
                        QMessageBox::Ok);
        break;
    }
    default:
        break;
    }
}
