// Opening the item under the caret.

#include "controls/message_box.h"
#include "controls/wait_cursor.h"
#include "filelist/file_list_box.h"
#include "filelist/file_list_view.h"
#include "resources/resource_ids.h"
#include "image/extract.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

void openWithDesktop(const std::string& hostPath) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(hostPath)));
}

DesktopOpener desktopOpener = openWithDesktop;

}  // namespace

void setDesktopOpener(DesktopOpener opener) { desktopOpener = opener ? opener : openWithDesktop; }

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
            extracted = bool(extractFile(volume, entry.nodeIndex, extractFolder, &hostPath));
        }
        if (extracted) {
            desktopOpener(hostPath);
        } else {
            showMessageFormatted(owner, stringErrorWritingFile, 0, QMessageBox::Ok, hostPath);
        }
        break;
    }
    case iconParent:
    case iconFolder:
        if (volume.enterDirectory(entry.nodeIndex)) refresh();
        countSelected();
        break;
    default:
        break;
    }
}
