#pragma once
// The view state of the file list: the FileEntry records of the image's current
// directory, in display order, and the operations that rebuild the list from the image,
// mirror its selection and open its items.

#include "filelist/date_time_format.h"
#include "image/fat_volume.h"

#include <QFont>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

class FileListBox;
class QWidget;

// Pictures of the list, by index in the top and bottom rows of the list bitmap.
enum IconKind : uint8_t {
    iconProgram = 0,     // EXE, COM, PIF, BAT
    iconDocument = 1,    // an extension the desktop can open
    iconPlainFile = 2,   // everything else
    iconWarning = 3,     // never given
    iconParent = 4,      // ".."
    iconFolder = 5,
};

struct FileListView {
    std::vector<FileEntry> entries;  // entryCount is entries.size()
    uint32_t selectedCount = 0;
    uint8_t sortKey = sortByName;
    QFont listFont;
    int tabUnit = 0;      // width of "MMMMMMMM.MMM  " in the list font
    int itemHeight = 16;  // never less than the 16-pixel pictures
    QImage iconBitmap;    // the cells, recoloured for the current palette (an image: it may
                          // exist before the application does)
    IntlFormats intl;
    bool sweepActive = false;
    uint16_t sweepLastItem = 0xFFFF;  // none yet
};

extern FileListView fileListView;

// Rebuilds the list from the image's current directory, then brings the status panel and
// the label field in step with the image.
void refreshFileList();
// Resets the list and refills it with the current directory's entries in sort order.
bool fillListBox(FileListBox* list, FatVolume& image);
// The list's item text: name, size (files only), date and time, tab separated.
std::string fileItemText(const FileEntry& entry, const IntlFormats& formats);
IconKind iconKindOf(const FileEntry& entry);
// Copies the list's selection into the entries' selected flags.
void syncSelection(FileListBox* list);
uint32_t countSelected();
// Counts the entries (only the selected ones with selectedOnly) and sums their sizes.
bool selectionTotals(uint32_t& files, uint32_t& bytes, bool selectedOnly);
// Opens the item under the caret: a directory is entered, a program or a document the
// desktop knows is extracted to the extract folder and handed to the desktop.
uint32_t openItem(QWidget* owner, FileListBox* list);
// Re-reads the date and time formats, measures the list font, refills the list and
// rebuilds the recoloured pictures.
void loadListMetrics(QWidget* mainWindow);
// The Font... command: 1 when the user chose a font, 0 when cancelled.
uint32_t chooseListFont(QWidget* owner);
void trimTrailingBlanks(std::string& text);

// Where openItem hands a host file to the desktop; tests replace it.
using DesktopOpener = void (*)(const std::string& hostPath);
void setDesktopOpener(DesktopOpener opener);
