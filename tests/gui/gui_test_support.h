// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared pieces of the GUI tests: answering modal dialogs, scratch images, and driving
// the main window's menu and toolbar the way a user does.

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

class MainWindow;
class QAbstractButton;
class QAction;
class QMessageBox;
class QPixmap;
class QWidget;

// Answers the next modal dialog: polls for it every 10 ms and runs the answer once; if
// the answer left the dialog open, rejects it. Arm it before the action that opens the
// dialog, keep it scoped, and check answered() afterwards.
class ModalAnswerer {
  public:
    // With a class name, only a dialog of that class is answered ("QMessageBox").
    explicit ModalAnswerer(std::function<void(QWidget* dialog)> answer,
                           const char* dialogClassName = nullptr);
    ~ModalAnswerer();
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;
    bool answered() const { return done; }
    // The text of the dialog's label or message when it was answered.
    const QString& dialogText() const { return text; }
    const QString& dialogTitle() const { return title; }
    const QString& dialogClass() const { return className; }

  private:
    QTimer timer;
    std::function<void(QWidget*)> answer;
    bool done = false;
    QString text, title, className;
    const char* wantedClass;
};

// Answers a QMessageBox by clicking its standard button.
std::function<void(QWidget*)> clickMessageButton(int standardButton);
// The button of a box that gives that standard answer, or null.
QAbstractButton* messageButton(QMessageBox* box, int standardButton);
// Answers a QFileDialog by typing a name (a full path) and pressing Return.
std::function<void(QWidget*)> chooseFile(const QString& path);
// Answers any dialog by rejecting it (Cancel, Escape).
std::function<void(QWidget*)> rejectDialog();

// Points the settings and cache folders (XDG_CONFIG_HOME, XDG_CACHE_HOME) into scratch,
// so that a test never reads or writes the user's own.
void useScratchUserFolders(const QTemporaryDir& scratch);

// Makes the main window over an image (the command line; empty: none), shows it and waits
// until it is on the screen; null when it never is.
std::unique_ptr<MainWindow> showMainWindow(const std::string& commandLine = {});
// The names the window's list shows, in their order (the first column of each row).
QStringList listedNames(const MainWindow& window);

// Chooses a menu item with the mouse: opens its popup from the menu bar, clicks it.
void chooseMenuItem(MainWindow& window, uint16_t commandId);
// Clicks a toolbar button.
void clickToolbarButton(MainWindow& window, uint16_t commandId);

// Handles every event posted so far (queued signals, zero timers, what their handlers
// post in turn), so that a test can check that an action had no effect without waiting
// for a fixed time. A modal dialog opened meanwhile is met by an armed ModalAnswerer.
void handlePostedEvents();

// A wait of the tests, in milliseconds, multiplied by QUORVANE_TIMEOUT_FACTOR (a whole
// number, 1 unless set): a loaded machine gets more time.
int scaledTimeout(int milliseconds);

// Screenshots under a real X server, saved in the folder QUORVANE_ARTIFACTS names.
QString artifactPath(const QString& name);
// What the X server shows of a window, once it shows what the window last painted (the
// server draws a little after the program); null when it never does within 5 s (scaled).
QPixmap shotOnceShown(QWidget* window);
// Saves what a window shows on the screen; false when nothing could be grabbed or saved.
bool saveWindowShot(QWidget* window, const QString& name);

// Makes a 1.44 MB image with mtools: a label, files and directories of known dates.
// Returns its path inside folder.
std::string makeSampleImage(const std::string& folder, const std::string& name = "sample.img");
int runShell(const std::string& command, std::string* output = nullptr);
std::string shellQuoted(const std::string& text);
