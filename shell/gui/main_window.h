#pragma once
// The main window: menu, toolbar with the label field, file list and status panel, laid
// out top to bottom. Every menu item and toolbar button carries its command id into one
// handler (commands.h). Closing asks to save unsaved changes, then writes the settings.

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <map>

class QAction;
class QMenu;
class StatusPanel;
class ClientArea;

// The font the window's measures (line height, widest character) are taken from.
QFont systemFont();

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window in the start-up order; opens the image of the command line.
    MainWindow();
    ~MainWindow() override;

    QAction* commandAction(uint16_t id) const;  // the menu item of a command, or null
    QMenu* menuOfCommand(uint16_t id) const;
    StatusPanel* statusPanel() const { return panel; }
    ClientArea* clientArea() const { return client; }

    // Puts the check mark of a group of menu items on one of them.
    void checkMenuItem(uint16_t id, bool checked);
    // The help line of the status panel: a string id, 0 to hide it.
    void showHelpLine(uint32_t stringId);
    void updateStatusPanel();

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
    void watchSessionEnd();
    void greyAbsentDrives();

    ClientArea* client = nullptr;
    StatusPanel* panel = nullptr;
    std::map<uint16_t, QAction*> actions;
    std::map<uint16_t, QMenu*> menus;
};

// The client area below the menu: toolbar 29 pixels high at the top, the status panel
// four thirds of a text line at the bottom, the list in between.
class ClientArea : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
