// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file list's side of the data: the FileEntry records of the volume's current
// directory, in display order, kept in step with the list box that shows them. It
// rebuilds the rows from the volume, mirrors the box's selection into the records and
// opens the item under the caret. It tells its owner what changed through its signals.

#include "filelist/date_time_format.h"
#include "image/fat_volume.h"

#include <QFont>
#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

class FileListBox;
class QWidget;

// Pictures of the list, by index in the top and bottom rows of the list bitmap.
enum IconKind : uint8_t {
    iconProgram = 0,   // EXE, COM, PIF, BAT
    iconDocument = 1,  // an extension the desktop can open
    iconPlainFile = 2, // everything else
    iconWarning = 3,   // a directory that can't be read
    iconParent = 4,    // ".."
    iconFolder = 5,
};

class FileListView : public QObject {
    Q_OBJECT
  public:
    // Shows the volume's current directory in list; neither is owned.
    FileListView(FileListBox* list, FatVolume& volume, QObject* parent = nullptr);

    const std::vector<FileEntry>& entries() const { return records; }
    uint32_t selectedCount() const { return selected; }
    uint8_t sortKey() const { return key; }
    void setSortKey(uint8_t sortKey) { key = sortKey; }
    // Shows, sorts and opens entries by their long names (where they have them); takes
    // effect at the next refresh.
    bool longNames() const { return showLongNames; }
    void setLongNames(bool on) { showLongNames = on; }
    const QFont& listFont() const { return font; }
    // Gives the box the font; loadMetrics measures it.
    void setListFont(const QFont& listFont);

    // Resets the list and refills it with the current directory's entries in sort order,
    // then emits refreshed. False when the directory could not be read (the list is empty).
    bool refresh();
    // Re-reads the date and time formats, measures the list font, rebuilds the recoloured
    // pictures and refreshes.
    void loadMetrics();
    // Opens the item under the caret: a directory is entered (after "..", the caret
    // stands on the directory left), a program or a document the desktop knows is
    // extracted to extractFolder and handed to the desktop. A failure, a file no
    // application opens, or a directory that can't be read is told in a message box over
    // owner.
    void openItem(QWidget* owner, const std::string& extractFolder);
    // Selects (or deselects) every entry whose name and extension fields match the 8.3
    // pattern, in the records and the box together; true when at least one matched.
    bool selectByPattern(const std::string& pattern, bool select);

  signals:
    // The rows were rebuilt from the volume.
    void refreshed();
    // The selection of the records changed.
    void selectionChanged();

  private:
    // Copies the box's selection into the records' selected flags.
    void syncSelection();
    void countSelected();
    // Puts the caret on the subdirectory of this display name, if the list shows one.
    void putCaretOnDirectory(const std::string& displayName);

    FileListBox* list;
    FatVolume& volume;
    std::vector<FileEntry> records;
    uint32_t selected = 0;
    uint8_t key = sortByName;
    bool showLongNames = false;
    QFont font;
    IntlFormats intl;
};

// The list's item text: name (its given name when the record carries one), size (files
// only), date and time, and for a directory that can't be read what is wrong with it, tab
// separated.
std::string fileItemText(const FileEntry& entry, const IntlFormats& formats);
IconKind iconKindOf(const FileEntry& entry);
void trimTrailingBlanks(std::string& text);

// Where openItem hands a host file to the desktop; tests replace it. False when no
// application opens the file.
using DesktopOpener = bool (*)(const std::string& hostPath);
void setDesktopOpener(DesktopOpener opener);
