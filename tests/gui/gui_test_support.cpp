// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui_test_support.h"

#include "controls/toolbar.h"
#include "filelist/file_list_box.h"
#include "shell/gui/main_window.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdio>

// Answers modal dialogs, clicks menus and toolbars, runs shell commands and takes screenshots for
// the tests. A modal dialog holds its caller in a nested event loop, so the answerer works from a
// timer which that loop keeps firing. The functions that return a std::function make the answers
// it runs; they capture their arguments by value and do nothing to a dialog of another type.
// Sample images come from one quoted shell script, and a screenshot counts only once the screen
// matches what the widget paints.
ModalAnswerer::ModalAnswerer(std::function<void(QWidget*)> answerFunction,
                             const char* dialogClassName)
    : answer(std::move(answerFunction)), wantedClass(dialogClassName) {
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || done) return;
        // inherits() takes subclasses too. A dialog of another class leaves the timer running, so
        // several answerers with different classes can be armed at once.
        if (wantedClass && !dialog->inherits(wantedClass)) return;
        // Set before the answer runs: an answer may itself spin the event loop, and another tick
        // would then answer the same dialog twice.
        done = true;
        timer.stop();
        // Copied before the answer, which may close the dialog; the text stays empty for anything
        // but a QMessageBox.
        title = dialog->windowTitle();
        className = QString::fromLatin1(dialog->metaObject()->className());
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) text = box->text();
        answer(dialog);
        // An answer that left the dialog open would block the test for ever.
        QTimer::singleShot(0, [dialog = QPointer<QWidget>(dialog)] {
            // The QPointer is null if the dialog has been deleted by now, and the cast then gives
            // null as well. Nothing of the answerer is captured, so this may run after it is gone.
            if (auto* open = qobject_cast<QDialog*>(dialog.data()); open && open->isVisible())
                open->reject();
        });
    });
    timer.start();
}

ModalAnswerer::~ModalAnswerer() { timer.stop(); }

QAbstractButton* messageButton(QMessageBox* box, int standardButton) {
    const auto which = QMessageBox::StandardButton(standardButton);
    if (QAbstractButton* button = box->button(which)) return button;
    // A question that sets its own order gives its buttons texts of its own: the one
    // labelled as the standard button is, mnemonics aside, gives the same answer.
    QMessageBox plain;
    // With the mnemonic marks removed on both sides, a button "&Retry" matches a standard "Retry".
    const QString wanted = plain.addButton(which)->text().remove(QLatin1Char('&'));
    for (QAbstractButton* button : box->buttons())
        if (button->text().remove(QLatin1Char('&')) == wanted) return button;
    return nullptr;
}

std::function<void(QWidget*)> clickMessageButton(int standardButton) {
    return [standardButton](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box) return;
        // Without a matching button the box stays open until the answerer rejects it, and
        // answered() is true all the same.
        if (QAbstractButton* button = messageButton(box, standardButton)) button->click();
    };
}

std::function<void(QWidget*)> chooseFile(const QString& path) {
    return [path](QWidget* dialog) {
        auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
        if (!fileDialog) return;
        // This is the object name in Qt's own file dialog; without that field nothing is typed.
        auto* edit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) return;
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

std::function<void(QWidget*)> rejectDialog() {
    return [](QWidget* dialog) {
        if (auto* open = qobject_cast<QDialog*>(dialog)) open->reject();
    };
}

void chooseMenuItem(MainWindow& window, uint16_t commandId) {
    QMenu* menu = window.menuOfCommand(commandId);
    QAction* action = window.commandAction(commandId);
    if (!menu || !action) return;
    QMenuBar* bar = window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // On a timeout the macro records the failure and returns from this function only; the calling
    // test goes on.
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 2000);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

void clickToolbarButton(MainWindow& window, uint16_t commandId) {
    Toolbar* toolbar = window.toolbar();
    QTest::mouseClick(toolbar, Qt::LeftButton, {}, toolbar->entryRect(commandId).center());
}

void handlePostedEvents() {
    // A few rounds: a handler may post again (a click posts a command, which posts a
    // dialog).
    for (int round = 0; round < 4; ++round) {
        // Posted events go first, then timers and window system events, whose handlers may post
        // more for the next round.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

int runShell(const std::string& command, std::string* output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t got;
    // The pipe is read to its end even when no output is wanted, so that the command can't block
    // on a full pipe.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (output) output->append(buffer, got);
    int status = pclose(pipe);
    // A command ended by a signal gives -1, as does a pipe that could not be opened.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    // A quote can't stand inside single quotes, so it closes them, adds an escaped quote and opens
    // them again: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string makeSampleImage(const std::string& folder, const std::string& name) {
    std::string image = folder + "/" + name;
    std::string work = folder + "/sample-files";
    // set -e turns the first failing step into the script's exit code. The dates are set before
    // mcopy -m, which carries them into the image, and their seconds are even because FAT stores
    // times in steps of two seconds.
    std::string script = "set -e; mkdir -p " + shellQuoted(work) + "; cd " + shellQuoted(work) +
                         ";"
                         " rm -f " +
                         shellQuoted(image) +
                         ";"
                         " mformat -C -f 1440 -v SAMPLE -i " +
                         shellQuoted(image) +
                         " ::;"
                         " printf 'Sample disk.\\r\\n' > readme.txt;"
                         " printf '@echo off\\r\\n' > hello.bat;"
                         " head -c 20000 /dev/zero > data.bin;"
                         " touch -d '1994-01-02 00:05:06' readme.txt;"
                         " touch -d '1994-01-02 12:00:00' hello.bat;"
                         " touch -d '1994-01-02 13:30:58' data.bin;"
                         " mcopy -m -i " +
                         shellQuoted(image) +
                         " readme.txt hello.bat ::;"
                         " mmd -i " +
                         shellQuoted(image) +
                         " ::docs ::docs/old;"
                         " mcopy -m -i " +
                         shellQuoted(image) +
                         " data.bin ::docs;"
                         " mcopy -m -i " +
                         shellQuoted(image) + " readme.txt ::docs/old";
    // Quoted once more as a whole, because popen hands the line to a shell of its own before sh -c
    // sees it.
    if (runShell("sh -c " + shellQuoted(script)) != 0) return {};
    return image;
}

int scaledTimeout(int milliseconds) {
    bool whole = false;
    // An unset, unreadable, zero or negative factor leaves the time as it is; a factor of 3 turns
    // 5000 into 15000.
    int factor = qEnvironmentVariableIntValue("QUORVANE_TIMEOUT_FACTOR", &whole);
    return whole && factor > 0 ? milliseconds * factor : milliseconds;
}

QString artifactPath(const QString& name) {
    return QDir(QString::fromLocal8Bit(qgetenv("QUORVANE_ARTIFACTS"))).filePath(name);
}

QPixmap shotOnceShown(QWidget* window) {
    QPixmap shot;
    const bool shown = QTest::qWaitFor(
        [&] {
            // Both pictures are brought to one pixel format, as images of different formats never
            // compare equal. Each try grabs both again, since the window may have repainted.
            const QImage painted = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            shot = window->screen()->grabWindow(window->winId());
            return !shot.isNull() &&
                   shot.toImage().convertToFormat(QImage::Format_RGB32) == painted;
        },
        scaledTimeout(5000));
    // After a timeout shot still holds the last grab, which didn't match, so it is dropped.
    return shown ? shot : QPixmap();
}

bool saveWindowShot(QWidget* window, const QString& name) {
    QPixmap shot = shotOnceShown(window);
    if (shot.isNull() || !shot.save(artifactPath(name))) return false;
    qInfo("screenshot: %s", qPrintable(artifactPath(name)));
    return true;
}

void useScratchUserFolders(const QTemporaryDir& scratch) {
    // The environment belongs to the whole process and stays changed after the call, so scratch
    // has to outlive whatever uses these folders.
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", scratch.filePath(QStringLiteral("cache")).toUtf8());
}

std::unique_ptr<MainWindow> showMainWindow(const std::string& commandLine) {
    auto window = std::make_unique<MainWindow>(commandLine);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    return window;
}

QStringList listedNames(const MainWindow& window) {
    QStringList names;
    FileListBox* list = window.listBox();
    // The columns of a row are separated by tabs: "a\tb\tc" gives "a".
    for (int row = 0; row < list->itemCount(); ++row)
        names << list->itemText(row).section(QLatin1Char('\t'), 0, 0);
    return names;
}
