#include "filelist/file_list_view.h"

#include "filelist/file_associations.h"
#include "filelist/file_list_box.h"
#include "filelist/list_font.h"
#include "image/memory_image.h"
#include "platform/code_page.h"
#include "resources/pictures.h"
#include "shell/gui/shell_state.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalBlocker>
#include <cstring>

FileListView fileListView;

namespace {

bool extensionIs(const FileEntry& entry, const char* extension) {
    return std::memcmp(entry.ext, extension, 3) == 0;
}

}  // namespace

void trimTrailingBlanks(std::string& text) {
    size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
}

IconKind iconKindOf(const FileEntry& entry) {
    if (entry.isDirectory) return entry.displayName[0] == '.' ? iconParent : iconFolder;
    if (extensionIs(entry, "EXE") || extensionIs(entry, "COM") || extensionIs(entry, "PIF") ||
        extensionIs(entry, "BAT"))
        return iconProgram;
    return hasFileAssociation(entry.ext) ? iconDocument : iconPlainFile;
}

std::string fileItemText(const FileEntry& entry, const IntlFormats& formats) {
    // A control character in a damaged name would move the columns (a tab) or the lines.
    std::string text = imageTextToDisplay(entry.displayName, strnlen(entry.displayName, 13));
    text += '\t';
    if (!entry.isDirectory) text += std::to_string(entry.size);
    text += '\t';
    text += formatDosDate(entry.date, formats);
    text += "  ";
    text += formatDosTime(entry.time, formats);
    return text;
}

bool fillListBox(FileListBox* list, FatVolume& image) {
    fileListView.entries.clear();
    fileListView.selectedCount = 0;
    std::vector<FileListItem> items;
    uint32_t count = image.listEntryCount();
    bool filled = true;
    if (count > 0) {
        std::vector<FileEntry> records(count, FileEntry{});
        if (image.fillFileList(records.data(), fileListView.sortKey)) {
            fileListView.entries = std::move(records);
        } else {
            filled = false;
        }
    }
    items.reserve(fileListView.entries.size());
    for (const FileEntry& entry : fileListView.entries) {
        if (entry.name[0] == 0) break;
        items.push_back({QString::fromStdString(fileItemText(entry, fileListView.intl)),
                         iconKindOf(entry)});
    }
    if (list) list->setItems(std::move(items));
    return filled;
}

void refreshFileList() {
    fillListBox(shellState.listWindow, theImage);
    invalidateStatusPanel(true);
    char label[12] = {};
    std::string text;
    if (theImage.getLabel(label)) text = imageTextToHost(label, strnlen(label, 11));
    trimTrailingBlanks(text);
    shellState.volumeLabel = text;
    if (shellState.labelEdit) {
        shellState.labelEdit->setEnabled(theImage.imagePresent != 0);
        // Showing the image's label is no edit: whatever the field makes of an odd label
        // (a control character, say), only the user's typing may change the image.
        QSignalBlocker quiet(shellState.labelEdit);
        shellState.labelEdit->setText(QString::fromStdString(text));
    }
}

uint32_t countSelected() {
    uint32_t count = 0;
    for (const FileEntry& entry : fileListView.entries) count += entry.selected ? 1 : 0;
    fileListView.selectedCount = count;
    return count;
}

void syncSelection(FileListBox* list) {
    if (!list) return;
    bool changed = false;
    for (size_t i = 0; i < fileListView.entries.size(); ++i) {
        uint32_t selected = list->isItemSelected(int(i)) ? 1 : 0;
        if (fileListView.entries[i].selected != selected) changed = true;
        fileListView.entries[i].selected = selected;
    }
    countSelected();
    if (changed) invalidateStatusPanel(true);
}

bool selectionTotals(uint32_t& files, uint32_t& bytes, bool selectedOnly) {
    files = 0;
    bytes = 0;
    for (const FileEntry& entry : fileListView.entries) {
        if (selectedOnly && !entry.selected) continue;
        ++files;
        bytes += entry.size;  // 32 bits, as the panel shows it
    }
    return files > 0;
}

void loadListMetrics(QWidget* mainWindow) {
    fileListView.intl = loadIntlFormats();
    forgetFileAssociations();
    QFontMetrics metrics(fileListView.listFont);
    fileListView.tabUnit = metrics.horizontalAdvance(QStringLiteral("MMMMMMMM.MMM  "));
    // The height of a line of digits, as the text extent of "12345678" gives it.
    int height = metrics.height();
    fileListView.itemHeight = height > 16 ? height : 16;
    if (shellState.listWindow) shellState.listWindow->setItemHeight(fileListView.itemHeight);
    QPalette palette = shellState.listWindow ? shellState.listWindow->palette() : QApplication::palette();
    fileListView.iconBitmap = listIconBitmap(palette.color(QPalette::Active, QPalette::Base),
                                             palette.color(QPalette::Active, QPalette::Highlight))
                                  .toImage();
    refreshFileList();
    if (mainWindow) mainWindow->update();
}
