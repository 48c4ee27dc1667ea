// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/file_list_view.h"

#include "filelist/file_associations.h"
#include "filelist/file_list_box.h"
#include "image/pattern_match.h"
#include "platform/code_page.h"
#include "resources/pictures.h"

#include <cstring>

namespace {

// Compares exactly three bytes, case included, and needs no terminator in ext.
bool extensionIs(const FileEntry& entry, const char* extension) {
    return std::memcmp(entry.ext, extension, 3) == 0;
}

} // namespace

void trimTrailingBlanks(std::string& text) {
    // With no character other than a blank, find_last_not_of returns npos and the whole text goes;
    // "AB  " is cut from index 2.
    size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
}

IconKind iconKindOf(const FileEntry& entry) {
    // A directory that can't be read shows as what it is: damage, not a folder to open.
    if (!entry.damage.empty()) return iconWarning;
    if (entry.isDirectory) return entry.displayName[0] == '.' ? iconParent : iconFolder;
    if (extensionIs(entry, "EXE") || extensionIs(entry, "COM") || extensionIs(entry, "PIF") ||
        extensionIs(entry, "BAT"))
        return iconProgram;
    return hasFileAssociation(entry.ext) ? iconDocument : iconPlainFile;
}

std::string fileItemText(const FileEntry& entry, const IntlFormats& formats) {
    // A control character in a damaged name would move the columns (a tab) or the lines.
    std::string text = !entry.givenName.empty()
                           ? entry.givenName
                           : imageTextToDisplay(entry.displayName, strnlen(entry.displayName, 13));
    // Both tabs are written even for a directory, whose size stays empty, so that its date still
    // lands in the date column.
    text += '\t';
    if (!entry.isDirectory) text += std::to_string(entry.size);
    text += '\t';
    text += formatDosDate(entry.date, formats);
    text += "  ";
    text += formatDosTime(entry.time, formats);
    if (!entry.damage.empty()) text += "\tcan't be read: " + entry.damage;
    return text;
}

FileListView::FileListView(FileListBox* list, FatVolume& volume, QObject* parent)
    : QObject(parent), list(list), volume(volume) {
    connect(list, &FileListBox::selectionSettled, this, &FileListView::syncSelection);
}

// Setting the font makes the box measure its rows at once, but still with the old tab unit and row
// height; loadMetrics brings those in line.
void FileListView::setListFont(const QFont& listFont) {
    font = listFont;
    list->setFont(font);
}

bool FileListView::refresh() {
    records.clear();
    selected = 0;
    std::vector<FileListItem> items;
    uint32_t count = volume.listEntryCount();
    if (count > 0) records = volume.fileList(key, showLongNames);
    // An empty directory counts as filled, since 0 equals 0; any other number of records than the
    // volume announced makes the result false.
    bool filled = records.size() == count;
    items.reserve(records.size());
    for (const FileEntry& entry : records) {
        // Stopping here, rather than skipping, keeps row i equal to record i, which syncSelection
        // and selectByPattern rely on.
        if (entry.name[0] == 0) break;
        items.push_back({QString::fromStdString(fileItemText(entry, intl)), iconKindOf(entry)});
    }
    list->setItems(std::move(items));
    emit refreshed();
    return filled;
}

void FileListView::countSelected() {
    uint32_t count = 0;
    for (const FileEntry& entry : records)
        count += entry.selected ? 1 : 0;
    selected = count;
}

void FileListView::syncSelection() {
    bool changed = false;
    for (size_t i = 0; i < records.size(); ++i) {
        uint32_t isSelected = list->isItemSelected(int(i)) ? 1 : 0;
        // Compared before it is overwritten, so that a report which changes no flag emits nothing.
        // Records past the last row have no valid index in the box and count as not selected.
        if (records[i].selected != isSelected) changed = true;
        records[i].selected = isSelected;
    }
    // The count is renewed before the signal, so a receiver that asks selectedCount gets the new
    // number.
    countSelected();
    if (changed) emit selectionChanged();
}

bool FileListView::selectByPattern(const std::string& pattern, bool select) {
    std::vector<int> rows;
    for (size_t i = 0; i < records.size(); ++i) {
        FileEntry& entry = records[i];
        // The rows end at the first unused record, as the box's do.
        if (entry.name[0] == 0) break;
        if (!matchPattern(pattern, entry.name, entry.ext)) continue;
        // The flags are set before the box is told: its selection signal leads back into
        // syncSelection, which then finds these rows already in step. The one selectionChanged
        // comes from the end of this method, even if the matching rows were already in the wanted
        // state.
        entry.selected = select ? 1 : 0;
        rows.push_back(int(i));
    }
    if (rows.empty()) return false;
    list->setRowsSelected(rows, select);
    countSelected();
    emit selectionChanged();
    return true;
}

void FileListView::loadMetrics() {
    intl = loadIntlFormats();
    forgetFileAssociations();
    QFontMetrics metrics(font);
    // The width of this sample places the size column, and twice that the date column: 120 pixels
    // give stops at 120 and 240.
    list->setTabUnit(metrics.horizontalAdvance(QStringLiteral("MMMMMMMM.MMM  ")));
    // The height of a line of digits, as the text extent of "12345678" gives it; never
    // less than the 16-pixel pictures.
    int height = metrics.height();
    // A line height of 13 becomes 16; one of 20 stays 20.
    list->setItemHeight(height > 16 ? height : 16);
    QPalette palette = list->palette();
    list->setIconBitmap(listIconBitmap(palette.color(QPalette::Active, QPalette::Base),
                                       palette.color(QPalette::Active, QPalette::Highlight))
                            .toImage());
    // Comes last because the new rows are built with the formats loaded above and measured with
    // the new tab unit.
    refresh();
}
