// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: menu, toolbar with the label field, file list and status panel, laid
// out top to bottom. Every menu item and toolbar button carries its command id into one
// handler (commands.h). It owns the shell's state and the list's view of the image, and
// keeps the status panel and the label field in step with the list. Closing asks to save
// unsaved changes, then writes the settings.

#include "shell/gui/help_window.h"
#include "shell/gui/shell_state.h"

#include <QMainWindow>
#include <QRect>
#include <cstdint>
#include <map>
#include <string>

class ClickWhileInactive;
class ClientArea;
class FileDragOut;
class FileListBox;
class FileListView;
class QAction;
class QLineEdit;
class QMenu;
class StatusPanel;
class Toolbar;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // Builds the window in the start-up order; opens imagePath (the command line's image)
    // when it is not empty.
    explicit MainWindow(const std::string& imagePath = {});
    ~MainWindow() override;

    ShellState& state() { return shell; }
    const ShellState& state() const { return shell; }
    FileListView& fileList() const { return *view; }
    FileListBox* listBox() const { return list; }
    FileDragOut* dragOut() const { return drag; }
    Toolbar* toolbar() const { return toolbarWindow; }
    QLineEdit* labelEdit() const { return labelField; }
    StatusPanel* statusPanel() const { return panel; }
    ClientArea* clientArea() const { return client; }
    QAction* commandAction(uint16_t id) const; // the menu item of a command, or null
    QMenu* menuOfCommand(uint16_t id) const;

    // No name (null): no image, "Quorvane". An empty name: an image without a file,
    // "Quorvane - (Untitled)". Otherwise the file's full path, "Quorvane - %s"; the
    // path becomes the state's image file name.
    void setImageTitle(const char* name);
    // Rebuilds the list from the image's current directory; the status panel and the
    // label field follow.
    void refreshFileList();
    // Re-reads the list's formats and measures (after a font, palette or locale change)
    // and refills it.
    void loadListMetrics();
    // Puts the check mark of a group of menu items on one of them.
    void checkMenuItem(uint16_t id, bool checked);
    // The help line of the status panel: a string id, 0 to hide it.
    void showHelpLine(uint32_t stringId);
    void updateStatusPanel();
    // The user's guide; false when it cannot be read.
    bool showHelp();

    // The status panel's rectangle in the client area, and the text line it is measured in.
    QRect statusRect() const { return statusArea; }
    int lineHeight() const { return textLineHeight; }
    // Places the toolbar, the list and the status panel in the client area.
    void layOutClientArea();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void createMenus();
    void createToolbar();
    void createLabelField();
    void createFileList();
    void measureSystemFont();
    void narrowToToolbar();
    // The smallest client area that shows the toolbar, the status fields and a few rows
    // of the list whole; it follows the list's font.
    void keepContentsWhole();
    void watchSessionEnd();
    void greyAbsentDrives();
    // Shows the image's label in the label field and keeps it as the label last shown.
    void showImageLabel();

    ShellState shell;
    HelpViewer help;
    ClientArea* client = nullptr;
    Toolbar* toolbarWindow = nullptr;
    QLineEdit* labelField = nullptr;
    ClickWhileInactive* labelClick = nullptr; // a click that activates the window
    FileListBox* list = nullptr;
    FileListView* view = nullptr;
    FileDragOut* drag = nullptr; // files dragged out of the list
    StatusPanel* panel = nullptr;
    QRect statusArea;       // the status panel, in the client area's coordinates
    int textLineHeight = 0; // height plus leading of the window's system font
    int maxCharWidth = 0;   // widest character of that font
    std::map<uint16_t, QAction*> actions;
    std::map<uint16_t, QMenu*> menus;
};

// The client area below the menu: toolbar 29 pixels high at the top, the status panel
// four thirds of a text line (or what its text needs) at the bottom, the list in between.
class ClientArea : public QWidget {
    Q_OBJECT
  public:
    explicit ClientArea(MainWindow* window) : QWidget(window), window(window) {}

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    MainWindow* window;
};
