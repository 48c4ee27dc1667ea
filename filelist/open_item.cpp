// Opening the item under the caret, and the Font... command.

#include "filelist/file_list_box.h"
#include "filelist/file_list_view.h"
#include "filelist/list_font.h"
#include "image/memory_image.h"
#include "resources/resource_ids.h"
#include "shell/gui/shell_state.h"
#include "shell/settings.h"

#include <QDesktopServices>
#include <QFontDialog>
#include <QUrl>

namespace {

void openWithDesktop(const std::string& hostPath) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(hostPath)));
}

DesktopOpener desktopOpener = openWithDesktop;

}  // namespace

void setDesktopOpener(DesktopOpener opener) { desktopOpener = opener ? opener : openWithDesktop; }

uint32_t openItem(QWidget* owner, FileListBox* list) {
    if (!list || fileListView.entries.empty()) return 1;
    int row = list->caretRow();
    if (row < 0 || row >= int(fileListView.entries.size())) return 1;
    const FileEntry entry = fileListView.entries[size_t(row)];
    switch (list->itemIconKind(row)) {
    case iconProgram:
    case iconDocument: {
        std::string hostPath;
        setWaitCursor(true);
        uint32_t extracted = theImage.extractFile(entry.nodeIndex, settings.extractPath, &hostPath);
        setWaitCursor(false);
        if (extracted) {
            desktopOpener(hostPath);
        } else {
            showMessageFormatted(owner, stringErrorWritingFile, 0, QMessageBox::Ok, hostPath);
        }
        break;
    }
    case iconParent:
    case iconFolder:
        if (theImage.changeDirectory('4', entry.nodeIndex)) refreshFileList();
        countSelected();
        break;
    default:
        break;
    }
    return 1;
}

uint32_t chooseListFont(QWidget* owner) {
    bool chosen = false;
    QFont font = QFontDialog::getFont(&chosen, fileListView.listFont, owner);
    if (!chosen) return 0;
    settings.listFontDescription = descriptionFromFont(font, settings.listFontDescription);
    fileListView.listFont = fontFromDescription(settings.listFontDescription);
    if (shellState.listWindow) shellState.listWindow->setFont(fileListView.listFont);
    loadListMetrics(owner);
    return 1;
}
