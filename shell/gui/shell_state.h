#pragma once
// The application-wide state of the GUI: the main window and its parts, the status panel
// rectangle and font measures, the image file in use, the modified flag, the floppy
// drive for transfers and the label last shown. Plus the small utilities every window
// uses: the title, centring, message boxes, the wait cursor.

#include <QMessageBox>
#include <QRect>
#include <cstdint>
#include <string>

class FileListBox;
class MainWindow;
class QLabel;
class QLineEdit;
class QWidget;
class Toolbar;

struct ShellState {
    std::string commandLine;  // what followed the program name, one image path or empty
    MainWindow* mainWindow = nullptr;
    Toolbar* toolbarWindow = nullptr;
    QLabel* labelCaption = nullptr;  // "Label :", control 801
    QLineEdit* labelEdit = nullptr;  // the volume label, control 800
    FileListBox* listWindow = nullptr;  // control 180
    QRect statusRect;  // the status panel, in the client area's coordinates
    int lineHeight = 0;    // height plus leading of the window's default font
    int maxCharWidth = 0;  // widest character of that font
    std::string imageFileName;  // full path of the image file in use; empty: none
    bool modified = false;      // changes neither saved nor written to a floppy
    uint8_t currentDrive = 0;   // 0 A:, 1 B:
    std::string volumeLabel;    // the label as last shown or applied, without trailing blanks
};

extern ShellState shellState;

// No name (null): no image, "Quorvane". An empty name: an image without a file,
// "Quorvane - (Untitled)". Otherwise the file's full path, "Quorvane - %s".
void setImageTitle(const char* name);
// Centres a window over its parent (or the screen) and keeps it on the screen.
void centreWindow(QWidget* window);
// A message box with a text of the string table (plain text, never rich), the caption
// string or, with captionId 0, the program's name, and the buttons given.
QMessageBox::StandardButton showMessage(QWidget* owner, uint32_t textId, uint32_t captionId,
                                        QMessageBox::StandardButtons buttons);
// The same with the text's one argument filled in (a name, a path).
QMessageBox::StandardButton showMessageFormatted(QWidget* owner, uint32_t textId,
                                                 uint32_t captionId,
                                                 QMessageBox::StandardButtons buttons,
                                                 const std::string& argument);
QMessageBox::StandardButton showMessageText(QWidget* owner, const std::string& text,
                                            uint32_t captionId,
                                            QMessageBox::StandardButtons buttons);
// The wait cursor around long operations.
void setWaitCursor(bool waiting);
// Has the status panel repainted (it recomputes its fields at every paint).
void invalidateStatusPanel(bool erase);
