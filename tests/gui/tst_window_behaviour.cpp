// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a desktop program's: the standard keys from anywhere, tooltips on the
// toolbar, the Open dialog's extension, the help window's Escape and Close, the caret
// after "..", the label field's first click, documents nothing opens, and a layout that
// cuts nothing at any font and scale. Run offscreen, and under Xvfb at scale factor 2,
// where it also saves a screenshot of the window when QUORVANE_ARTIFACTS is set.

#include "gui_test_support.h"

#include "controls/status_panel.h"
#include "controls/toolbar.h"
#include "filelist/desktop_applications.h"
#include "filelist/file_list_box.h"
#include "filelist/file_list_view.h"
#include "image/memory_image.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/gui/commands.h"
#include "shell/gui/main_window.h"
#include "shell/gui/open_image_dialog.h"
#include "shell/gui/template_dialog.h"
#include "shell/settings.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <map>
#include <memory>

namespace {

// What the program handed to the desktop, in order. It is global because the opener installed in
// initTestCase() is a plain function and cannot carry a test object with it.
std::vector<std::string> openedByDesktop;
// The answer the fake desktop gives: false plays a desktop on which no application takes the file.
bool desktopOpens = true;
// Notes the path before answering, so a refused file is counted as well.
bool fakeDesktop(const std::string& path) {
    openedByDesktop.push_back(path);
    return desktopOpens;
}

// Makes the missing folders above the file first, since QFile creates only the file itself. A
// failed check in here marks the test as failed but leaves only this helper, not the test that
// called it.
void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// Looks among the top-level widgets by object name and passes over hidden ones, so a window that
// was closed but not yet deleted counts as gone. Gives null when none is showing, which the tests
// also use to wait for the closing.
QWidget* visibleHelpWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == QLatin1String("helpWindow")) return top;
    return nullptr;
}

} // namespace

// The tests drive real windows and share global state: theImage, settings and the two variables of
// the fake desktop. init() puts these back before each test function and data row, so one test's
// changes do not reach the next. The sample image is made once for all of them, and the test that
// saves works on a copy.
class WindowBehaviourTest : public QObject {
    Q_OBJECT

    QTemporaryDir scratch;
    std::string folder;
    std::string sampleImage;

    // The caller owns the window, so it is destroyed when the test function ends, also when a
    // failed check leaves the function early.
    std::unique_ptr<MainWindow> openWindow(const std::string& image = {}) {
        return showMainWindow(image);
    }

    // Shortcuts act only in the active window; without a window manager only asking
    // makes it active.
    static bool activate(QWidget* window) {
        // Asking is not enough: the window becomes active only when the event has been processed,
        // and the result says whether that happened in time.
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }

    // An item's text holds its columns separated by tabs, and the name is the first of them. Gives
    // -1 when no row has the name, so a test can wait for a directory to be listed by polling
    // until the result is 0 or more.
    static int rowOf(MainWindow& window, const QString& name) {
        FileListBox* list = window.listBox();
        for (int row = 0; row < list->itemCount(); ++row)
            if (list->itemText(row).section(QLatin1Char('\t'), 0, 0) == name) return row;
        return -1;
    }

    // Opens an entry as a user does, with the caret on it and Return pressed. The row must exist,
    // so after a change of directory the tests first wait until the new listing or path is there.
    static void openRow(MainWindow& window, int row) {
        FileListBox* list = window.listBox();
        list->setCurrentIndex(list->model()->index(row, 0));
        QTest::keyClick(list, Qt::Key_Return);
    }

  private slots:
    void initTestCase() {
        QVERIFY2(!QFontInfo(QApplication::font()).family().isEmpty(), "no usable font");
        QVERIFY(scratch.isValid());
        folder = scratch.path().toStdString();
        useScratchUserFolders(scratch);
        // These two are for mtools, which makes the images: it is not to refuse an image over its
        // sanity checks, nor to take up the settings of the user who runs the tests.
        qputenv("MTOOLS_SKIP_CHECK", "1");
        qputenv("MTOOLSRC", "/dev/null");
        sampleImage = makeSampleImage(folder);
        QVERIFY(!sampleImage.empty());
        // From here on, opening a document starts no real application.
        setDesktopOpener(fakeDesktop);
    }

    void init() {
        theImage.clear();
        settings = defaultSettings();
        // A folder named after the test function keeps the files extracted by one test out of
        // sight of another. The slash at the end is part of the setting.
        settings.extractPath = folder + "/extracted-" + QTest::currentTestFunction() + "/";
        QDir().mkpath(QString::fromStdString(settings.extractPath));
        openedByDesktop.clear();
        desktopOpens = true;
    }

    void menuShowsTheStandardKeys() {
        auto window = openWindow();
        QVERIFY(window);
        const struct {
            uint16_t id;
            const char* text;
            const char* keys;
        } items[] = {{commandNew, "&New", "Ctrl+N"},
                     {commandOpen, "&Open", "Ctrl+O"},
                     {commandSave, "&Save", "Ctrl+S"},
                     {commandQuit, "&Quit", "Ctrl+Q"},
                     {commandIndex, "&Index", "F1"}};
        for (const auto& item : items) {
            QAction* action = window->commandAction(item.id);
            QVERIFY(action);
            QCOMPARE(action->text(), QString::fromLatin1(item.text));
            // The shortcut is compared as a key sequence, not as text, so the way a platform
            // spells its keys does not matter.
            QCOMPARE(action->shortcut(), QKeySequence(QString::fromLatin1(item.keys)));
        }
        // Ctrl+S belongs to Save alone; Save As has no key of its own.
        QVERIFY(window->commandAction(commandSaveAs)->shortcut().isEmpty());
    }

    // Every item of every menu can be reached by its letter: at once when no other item
    // of the menu shares it, else by pressing the letter as often as the item's rank
    // among those that do (then Enter chooses it); with the absent drives greyed, and
    // with every item enabled.
    void everyMenuItemIsReachedByItsLetter_data() {
        QTest::addColumn<bool>("allEnabled");
        QTest::newRow("absent drives greyed") << false;
        QTest::newRow("every item enabled") << true;
    }
    void everyMenuItemIsReachedByItsLetter() {
        QFETCH(bool, allEnabled);
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        QVERIFY(activate(window.get()));
        if (allEnabled)
            for (QAction* popup : window->menuBar()->actions())
                for (QAction* action : popup->menu()->actions())
                    action->setEnabled(true);
        // Problems are gathered instead of ending the test at the first one, so a single run names
        // every item that cannot be reached.
        QStringList problems;
        for (QAction* popup : window->menuBar()->actions()) {
            QMenu* menu = popup->menu();
            // Groups the items of one menu by letter in menu order, and an item's place in its
            // group is its rank. The same letter in two menus is no clash, hence a new map for
            // each menu.
            std::map<int, QList<QAction*>> byLetter;
            for (QAction* action : menu->actions()) {
                // A separator has no text and cannot be chosen, so it needs no letter.
                if (action->isSeparator()) continue;
                // The mnemonic of "&New" is Alt+N. Taking only the key from it leaves N, which is
                // what is pressed in an open menu.
                const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
                if (mnemonic.isEmpty())
                    problems << action->text() + QStringLiteral(": no letter");
                else
                    byLetter[mnemonic[0].key()].push_back(action);
            }
            for (const auto& [key, sharing] : byLetter) {
                // A letter that only one item has would trigger the item at once and run its
                // command, so it is not pressed here.
                if (sharing.size() == 1) continue;
                for (qsizetype rank = 0; rank < sharing.size(); ++rank) {
                    // A grey item is not tried itself but keeps its rank: if the second of three
                    // is grey, the third still takes three presses.
                    if (!sharing[rank]->isEnabled()) continue; // a grey item is not chosen
                    // The menu is opened anew for each rank, because every press moves on from the
                    // item that is current. Rank 0 takes one press, rank 2 takes three.
                    menu->popup(QPoint(0, 0));
                    QTRY_VERIFY(menu->isVisible());
                    for (qsizetype press = 0; press <= rank; ++press)
                        QTest::keyClick(menu, Qt::Key(key));
                    if (menu->activeAction() != sharing[rank])
                        problems << sharing[rank]->text() + QStringLiteral(": not reached");
                    // Only the highlighted item is compared. Hiding the menu without Enter keeps
                    // the command from running.
                    menu->hide();
                }
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral(", "))));
    }

    void keysChooseTheirCommandsWhereverTheFocusIs_data() {
        QTest::addColumn<bool>("inLabelField");
        QTest::newRow("focus in the list") << false;
        QTest::newRow("focus in the label field") << true;
    }
    void keysChooseTheirCommandsWhereverTheFocusIs() {
        QFETCH(bool, inLabelField);
        // Ctrl+S writes the image back: a copy of its own.
        const QString image =
            QString::fromStdString(folder) + QStringLiteral("/keys-%1.img").arg(inLabelField);
        // QFile::copy() does not overwrite, so a file of that name has to go first.
        QFile::remove(image);
        QVERIFY(QFile::copy(QString::fromStdString(sampleImage), image));
        auto window = openWindow(image.toStdString());
        QVERIFY(window);
        QWidget* focus = inLabelField ? static_cast<QWidget*>(window->labelEdit())
                                      : static_cast<QWidget*>(window->listBox());
        // A closed dialog leaves no window active offscreen: the window is activated
        // again before each key.
        auto focusAgain = [&] {
            if (!activate(window.get())) return false;
            focus->setFocus(Qt::OtherFocusReason);
            return QTest::qWaitFor([&] { return focus->hasFocus(); });
        };

        // Ctrl+N asks for a capacity, Ctrl+O for a file; both are cancelled here.
        for (int key : {int(Qt::Key_N), int(Qt::Key_O)}) {
            // The answerer is set up before the key is pressed, because the dialog may run its own
            // event loop inside that call. Each key gets a new answerer, so the answer to Ctrl+N
            // cannot pass for one to Ctrl+O.
            QString asked;
            ModalAnswerer answer([&](QWidget* dialog) {
                // Tells the two dialogs apart: a file dialog is known by its class and noted as
                // "file", the other by its object name, which for Ctrl+N must be that of the
                // capacity dialog.
                asked =
                    dialog->inherits("QFileDialog") ? QStringLiteral("file") : dialog->objectName();
                rejectDialog()(dialog);
            });
            QVERIFY(focusAgain());
            QTest::keyClick(focus, Qt::Key(key), Qt::ControlModifier);
            QTRY_VERIFY(answer.answered());
            QCOMPARE(asked, QString::fromLatin1(key == Qt::Key_N ? dialogCapacity : "file"));
        }
        // Ctrl+S saves the image to its file: no dialog, no change to the file.
        window->state().modified = true;
        QVERIFY(focusAgain());
        QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
        // The flag was set by hand just before, so its going back to false shows that the command
        // ran; the image itself has not been altered.
        QTRY_VERIFY(!window->state().modified);
        // F1 shows the guide.
        QVERIFY(focusAgain());
        QTest::keyClick(focus, Qt::Key_F1);
        QTRY_VERIFY(visibleHelpWindow());
        visibleHelpWindow()->close();
        QTRY_VERIFY(!visibleHelpWindow());
        // Ctrl+Q closes the window.
        QVERIFY(focusAgain());
        // This key comes last because it closes the window that the others need.
        QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!window->isVisible());
    }

    void everyToolbarButtonTellsWhatItDoes() {
        auto window = openWindow();
        QVERIFY(window);
        Toolbar* toolbar = window->toolbar();
        int buttons = 0;
        // Walks the whole range of command ids rather than a list of buttons, so a button added
        // later is covered too. An id without a place on the toolbar has an empty rectangle, and a
        // hosted control is not a button; both are passed over.
        for (uint16_t id = firstCommandId; id <= lastCommandId; ++id) {
            QRect rect = toolbar->entryRect(id);
            if (rect.isEmpty() || toolbar->control(id)) continue;
            ++buttons;
            const QString help = QString::fromUtf8(loadString(helpStringOf(id)));
            QVERIFY(!help.isEmpty());
            QHelpEvent hover(QEvent::ToolTip, rect.center(), toolbar->mapToGlobal(rect.center()));
            QApplication::sendEvent(toolbar, &hover);
            // The text expected is the command's help string from the string table, and an empty
            // one has been ruled out above, so a missing tooltip cannot match it.
            QTRY_COMPARE(QToolTip::text(), help);
        }
        // Guards the loop itself: had it passed over everything, no tooltip would have been
        // compared and the test would still pass.
        QVERIFY(buttons >= 13);
        // Between the buttons there is nothing to tell.
        QPoint gap = toolbar->entryRect(commandSave).topRight() + QPoint(3, 5);
        QHelpEvent between(QEvent::ToolTip, gap, toolbar->mapToGlobal(gap));
        // The tooltip of the last button may still be showing, and Qt takes it down after a short
        // delay, hence the wait.
        QApplication::sendEvent(toolbar, &between);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void openAddsTheExtensionOnlyToNamesOfNoFile_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        // The folder also holds disk.IMA, yet the name as typed wins because a file has exactly
        // that name.
        QTest::newRow("existing name without extension") << "disk"
                                                         << "disk";
        QTest::newRow("missing name, the .IMA exists") << "other"
                                                       << "other.IMA";
        QTest::newRow("name with an extension") << "disk.IMA"
                                                << "disk.IMA";
        // With neither "none" nor "none.IMA" there, the name comes back unchanged.
        QTest::newRow("nothing of that name") << "none"
                                              << "none";
    }
    void openAddsTheExtensionOnlyToNamesOfNoFile() {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        // Each row works in a folder of its own, named after the row, so the copies below do not
        // meet files of the same name.
        QDir dir(QString::fromStdString(folder + "/open-" + QTest::currentDataTag()));
        QVERIFY(dir.mkpath(QStringLiteral(".")));
        for (const char* name : {"disk", "disk.IMA", "other.IMA"})
            QVERIFY(QFile::copy(QString::fromStdString(sampleImage),
                                dir.filePath(QString::fromLatin1(name))));
        QCOMPARE(pathWithDefaultExtension(dir.filePath(typed), QStringLiteral("IMA")),
                 dir.filePath(opened));
        // There is no file to open in this row, so only the function was tested.
        if (opened == QLatin1String("none")) return;

        // And through the dialog, as the user types it.
        auto window = openWindow();
        QVERIFY(window);
        // Set up before the command is dispatched: the dialog is answered while dispatchCommand()
        // is still running.
        ModalAnswerer answer(chooseFile(dir.filePath(typed)));
        dispatchCommand(*window, commandOpen);
        QVERIFY(answer.answered());
        QCOMPARE(QString::fromStdString(window->state().imageFileName), dir.filePath(opened));
    }

    void helpWindowClosesWithEscapeOrItsButton() {
        auto window = openWindow();
        QVERIFY(window);
        QVERIFY(window->showHelp());
        QWidget* help = visibleHelpWindow();
        QVERIFY(help);
        QVERIFY(activate(help));
        // The key goes to the widget that has the focus, as a real one would, so Escape has to
        // work from there too. Without such a widget it goes to the window.
        QTest::keyClick(help->focusWidget() ? help->focusWidget() : help, Qt::Key_Escape);
        QTRY_VERIFY(!visibleHelpWindow());

        QVERIFY(window->showHelp());
        // The window is looked up again, since the earlier pointer may belong to a window that is
        // gone.
        help = visibleHelpWindow();
        QVERIFY(help);
        auto* buttons = help->findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QPushButton* close = buttons->button(QDialogButtonBox::Close);
        QVERIFY(close && close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!visibleHelpWindow());
    }

    void goingUpPutsTheCaretOnTheDirectoryLeft() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        FileListBox* list = window->listBox();
        openRow(*window, rowOf(*window, QStringLiteral("docs")));
        // Waits for the listing of the new directory; "old" appears only once docs has been read.
        QTRY_VERIFY(rowOf(*window, QStringLiteral("old")) >= 0);
        openRow(*window, rowOf(*window, QStringLiteral("old")));
        // Field 2 of the status panel is the current path, so it tells when the change of
        // directory is complete.
        QTRY_COMPARE(window->statusPanel()->fieldTexts()[2], std::string("\\docs\\old"));
        openRow(*window, rowOf(*window, QStringLiteral("..")));
        QTRY_COMPARE(window->statusPanel()->fieldTexts()[2], std::string("\\docs"));
        QCOMPARE(list->caretRow(), rowOf(*window, QStringLiteral("old")));
        // Row 0 is where the caret starts in a directory just entered, so a row further down shows
        // that it was put there on purpose. It also rules out that both sides of the comparison
        // above were -1.
        QVERIFY(list->caretRow() > 0);
        // The caret only marks the place. Were the row selected as well, the next command could
        // act on a directory the user did not pick.
        QVERIFY(!list->isItemSelected(list->caretRow()));
        openRow(*window, rowOf(*window, QStringLiteral("..")));
        QTRY_COMPARE(window->statusPanel()->fieldTexts()[2], std::string("\\"));
        // The same one level higher: coming from docs, the caret stands on docs in the root.
        QCOMPARE(list->caretRow(), rowOf(*window, QStringLiteral("docs")));
        // Going down starts at the top.
        openRow(*window, rowOf(*window, QStringLiteral("docs")));
        QTRY_COMPARE(window->statusPanel()->fieldTexts()[2], std::string("\\docs"));
        QCOMPARE(list->caretRow(), 0);
    }

    void labelFieldKeepsTheFocusOfTheClickThatActivates() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        QLineEdit* edit = window->labelEdit();
        QVERIFY(edit->isEnabled());
        // Another window is active; the click lands on the field first, and the window
        // is activated after it, as happens without a window manager.
        QWidget other;
        other.resize(100, 100);
        other.show();
        QVERIFY(activate(&other));
        // Without this the click below would meet an active window and the test would prove
        // nothing.
        QVERIFY(!window->isActiveWindow());
        // The event goes directly to the field, so it arrives while the other window is still
        // active.
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QVERIFY(activate(window.get()));
        // The activation that follows the click must not pull the focus over to the list.
        QTRY_VERIFY(edit->hasFocus());
        // Activated any other way, the window gives the focus to the list.
        QVERIFY(activate(&other));
        QVERIFY(activate(window.get()));
        QTRY_VERIFY(window->listBox()->hasFocus());
    }

    void documentThatNothingOpensSaysSo() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        desktopOpens = false;
        ModalAnswerer answer(clickMessageButton(QMessageBox::Ok), "QMessageBox");
        openRow(*window, rowOf(*window, QStringLiteral("readme.txt")));
        // The message is answered by pressing OK; its text is kept by the answerer and compared
        // next.
        QTRY_VERIFY(answer.answered());
        QCOMPARE(answer.dialogText(),
                 QStringLiteral("No application is registered for the file readme.txt"));
        // The desktop was asked once and refused, and the message is the outcome of that refusal.
        QCOMPARE(openedByDesktop.size(), size_t(1));
        // With an application, nothing is said.
        desktopOpens = true;
        // A second answerer waits for a message that should not come.
        ModalAnswerer none(clickMessageButton(QMessageBox::Ok), "QMessageBox");
        openRow(*window, rowOf(*window, QStringLiteral("readme.txt")));
        // Gives a message box the chance to appear before its absence is checked.
        handlePostedEvents();
        QVERIFY(!none.answered());
        // The list is not emptied between the two openings, so the second one makes it two.
        QCOMPARE(openedByDesktop.size(), size_t(2));
    }

    void registeredApplicationsAreFoundByType_data() {
        QTest::addColumn<QString>("desktopFile");  // the application's declaration
        QTest::addColumn<QString>("associations"); // the user's mimeapps.list
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("registered");
        // In the rows below this application declares plain text as its type, while the viewer
        // declares none. Whichever is used gets written as viewer.desktop, the name that the
        // user's association refers to.
        const QString textEditor =
            QStringLiteral("[Desktop Entry]\nType=Application\nMimeType=text/plain;\n");
        const QString viewer = QStringLiteral("[Desktop Entry]\nType=Application\n");
        const QString added = QStringLiteral("[Added Associations]\ntext/plain=viewer.desktop;\n");
        QTest::newRow("no application") << ""
                                        << ""
                                        << "readme.txt" << false;
        QTest::newRow("declared type") << textEditor << ""
                                       << "readme.txt" << true;
        // The C source type is a kind of plain text in the MIME database, so an application for
        // plain text serves it too.
        QTest::newRow("inherited type") << textEditor << ""
                                        << "hello.c" << true;
        QTest::newRow("another type") << textEditor << ""
                                      << "photo.png" << false;
        // Hidden=true in a desktop entry means that the entry counts as deleted.
        QTest::newRow("hidden application") << textEditor + QStringLiteral("Hidden=true\n") << ""
                                            << "readme.txt" << false;
        // The viewer does not name the type itself; the user's association alone links it to plain
        // text.
        QTest::newRow("association of the user") << viewer << added << "readme.txt" << true;
        // The association names viewer.desktop, but no such file is written in this row, so it
        // leads nowhere.
        QTest::newRow("association of no installed application")
            << "" << added << "readme.txt" << false;
        // The text editor is there, but the name gives no type to look for.
        QTest::newRow("no type at all") << textEditor << ""
                                        << "noextension" << false;
    }
    void registeredApplicationsAreFoundByType() {
        QFETCH(QString, desktopFile);
        QFETCH(QString, associations);
        QFETCH(QString, fileName);
        QFETCH(bool, registered);
        QTemporaryDir desktop;
        QVERIFY(desktop.isValid());
        // The folders are handed in, so the applications installed on the machine running the test
        // have no say in the result.
        DesktopFolders folders;
        folders.config = {desktop.filePath(QStringLiteral("config"))};
        // Only the second data folder gets a file, and the first is not even created: the search
        // has to go on past a folder that is missing.
        folders.data = {desktop.filePath(QStringLiteral("data")),
                        desktop.filePath(QStringLiteral("system"))};
        if (!desktopFile.isEmpty())
            writeFile(desktop.filePath(QStringLiteral("system/applications/viewer.desktop")),
                      desktopFile.toUtf8());
        if (!associations.isEmpty())
            writeFile(desktop.filePath(QStringLiteral("config/mimeapps.list")),
                      associations.toUtf8());
        QCOMPARE(hasRegisteredApplication(fileName, folders), registered);
    }

    void smallestWindowCutsNothing() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        // Far less than the layout can do with, so the window stops at its smallest size. The wait
        // is for that size to take effect.
        window->resize(50, 50);
        QTRY_VERIFY(window->clientArea()->width() > 50);
        ClientArea* client = window->clientArea();
        QVERIFY(client->width() >= window->toolbar()->contentsRight());
        QLineEdit* edit = window->labelEdit();
        // The corner is mapped through the widgets in between, since the field is not placed
        // directly in the client area's coordinates.
        QVERIFY(client->rect().contains(edit->mapTo(client, edit->rect().bottomRight())));
        QVERIFY(window->listBox()->height() >= 3 * window->listBox()->itemHeight());

        // Every status text fits in its field, the path shortened to what is seen.
        StatusPanel* panel = window->statusPanel();
        QFontMetrics metrics(statusPanelFont());
        QVERIFY(panel->height() >= metrics.height() + 6);
        // The widest of the printable ASCII characters, 0x20 to 0x7E, in the panel's font;
        // statusFieldSpans() takes it as a measure.
        int maxCharWidth = 0;
        for (int code = 0x20; code < 0x7F; ++code)
            maxCharWidth = std::max(maxCharWidth,
                                    QFontMetrics(statusPanelFont()).horizontalAdvance(QChar(code)));
        // Long figures stand in for a demanding case, so the fields are measured against more than
        // the sample image would show. The path is as short as it can be.
        const std::array<std::string, 3> texts = {capacityFieldText(1763328, 1763328),
                                                  "9999 files selected (1763328 bytes)", "\\"};
        const auto spans = statusFieldSpans(panel->width(), maxCharWidth, texts);
        // Only the first two fields must hold their text whole, with one widest character to
        // spare. The path field is left out because it shortens what does not fit.
        for (int field = 0; field < 2; ++field)
            QVERIFY2(metrics.horizontalAdvance(QString::fromStdString(texts[size_t(field)])) +
                             maxCharWidth <=
                         spans[size_t(field)].right - spans[size_t(field)].left,
                     texts[size_t(field)].c_str());
        QVERIFY(spans[2].right < panel->width());
        // Strictly less, so neighbouring fields do not even touch.
        QVERIFY(spans[0].right < spans[1].left && spans[1].right < spans[2].left);
    }

    // The path field takes the room the panel has: a deep path is shown whole in a wide
    // window and keeps its end in a narrower one; the whole path is the field's tooltip.
    // Under Xvfb the window is saved as status-panel-scale-N.png.
    void deepPathKeepsItsEnd() {
        const std::string deep = folder + "/deep.img";
        std::string folders;
        std::string path;
        // Each turn makes the path one level longer and adds it to the list: "::/level1", then
        // "::/level1/level2", and so on. Parents come before their children, because mmd creates
        // the directories in the order given.
        for (int level = 1; level <= 7; ++level) {
            path += "/level" + std::to_string(level);
            folders += " ::" + path;
        }
        // mformat makes a new image of 1440 KB and mmd fills it. The two are joined so that a
        // failure of either gives a result other than 0.
        QCOMPARE(runShell("mformat -C -f 1440 -i " + shellQuoted(deep) + " :: && mmd -i " +
                          shellQuoted(deep) + folders),
                 0);
        auto window = openWindow(deep);
        QVERIFY(window);
        for (int level = 1; level <= 7; ++level) {
            const QString name = QStringLiteral("level%1").arg(level);
            QTRY_VERIFY(rowOf(*window, name) >= 0);
            openRow(*window, rowOf(*window, name));
        }
        StatusPanel* panel = window->statusPanel();
        // The path ends in 7 only when the last directory has been entered.
        QTRY_VERIFY(QString::fromStdString(panel->fieldTexts()[2]).endsWith(QStringLiteral("7")));
        const QString whole = QString::fromStdString(panel->fieldTexts()[2]);
        // One backslash in front of each of the seven names shows that the panel keeps the path in
        // full; the shortening concerns only what is drawn.
        QVERIFY2(whole.count(QLatin1Char('\\')) == 7, qPrintable(whole));

        window->resize(1000, 440);
        QTRY_COMPARE(panel->width(), window->clientArea()->width());
        QCOMPARE(panel->shownPath(), whole);

        // Room for about half of it: the end stays.
        const int pathWidth = QFontMetrics(statusPanelFont()).horizontalAdvance(whole);
        const int fieldLeft = statusFieldSpans(panel->width(), 0, panel->fieldTexts())[2].left;
        // Takes the room of the path field off the window's width and puts two thirds of the
        // path's width in its place. If window and panel are 1000 wide, the field starts at 400
        // and the path needs 300, the new width is 1000 - 600 + 200 = 600.
        window->resize(window->width() - (panel->width() - fieldLeft) + pathWidth * 2 / 3,
                       window->height());
        QTRY_VERIFY(panel->shownPath() != whole);
        const QString shown = panel->shownPath();
        // The shown path starts with an ellipsis, U+2026, and still ends in its last two names,
        // here \level6\level7. Less than that would leave the user guessing where he is.
        QVERIFY2(
            shown.startsWith(QChar(0x2026)) &&
                shown.endsWith(whole.section(QLatin1Char('\\'), -2).prepend(QLatin1Char('\\'))),
            qPrintable(shown));

        // A point 20 pixels from the right edge, which lies in the path field as this is the last
        // one.
        const QPoint inField(panel->width() - 20, panel->height() / 2);
        QHelpEvent help(QEvent::ToolTip, inField, panel->mapToGlobal(inField));
        QApplication::sendEvent(panel, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), whole);
        // Taken down so that it does not cover part of the screenshot or linger into the next
        // test.
        QToolTip::hideText();

        if (!qEnvironmentVariableIsEmpty("QUORVANE_ARTIFACTS") &&
            QGuiApplication::platformName() == QLatin1String("xcb"))
            QVERIFY(saveWindowShot(
                window.get(),
                QStringLiteral("status-panel-scale-%1.png").arg(window->devicePixelRatio())));
    }

    void largeListFontScrollsSideways() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        window->resize(900, 400);
        FileListBox* list = window->listBox();
        QTRY_COMPARE(list->width(), 900);
        // At the default font and this width the columns fit, so there is nothing to scroll; this
        // is the case the large font is compared with.
        QTRY_COMPARE(list->horizontalScrollBar()->maximum(), 0);

        // The font is set before the second window is made, so that window is built with it.
        // init() puts the default back for the next test.
        settings.listFontDescription.height = -48;
        auto large = openWindow(sampleImage);
        QVERIFY(large);
        large->resize(600, 400);
        FileListBox* wide = large->listBox();
        QTRY_VERIFY(wide->horizontalScrollBar()->maximum() > 0);
        // Scrolled to the end, the last column's end is in view.
        wide->horizontalScrollBar()->setValue(wide->horizontalScrollBar()->maximum());
        QRect row = wide->itemRect(0);
        // The row's rectangle moves with the scrolling, so at the far end its right edge must have
        // come into the viewport, give or take a pixel.
        QVERIFY(row.right() <= wide->viewport()->width() + 1);
        // The row is wider than what is seen, so the end came into view by scrolling and not
        // because it fitted anyway.
        QVERIFY(row.width() > wide->viewport()->width());
    }

    void aboutBoxFiguresStandOnTheirCaptionsRows() {
        auto window = openWindow();
        QVERIFY(window);
        QStringList problems;
        int figures = 0;
        // The checks run while the box is open, inside the answerer's callback. A QVERIFY there
        // would leave only the callback, so the findings are gathered and judged after the command
        // has returned.
        ModalAnswerer answer([&](QWidget* shown) {
            auto* dialog = qobject_cast<TemplateDialog*>(shown);
            // Some other dialog would leave the count of figures at 0, which the last check
            // catches.
            if (!dialog) return;
            const struct {
                uint16_t id;
                const char* caption;
            } rows[] = {{controlAboutMemory, "Memory:"},
                        {controlAboutCoprocessor, "Math Co-processor:"},
                        {controlAboutDiskSpace, "Disk Space:"}};
            const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
            for (const auto& row : rows) {
                QLabel* caption = nullptr;
                auto* figure = qobject_cast<QLabel*>(dialog->control(row.id));
                // The captions have no id to ask for, so they are found by their text; the figures
                // are found by theirs.
                for (QLabel* label : labels)
                    if (label->text() == QLatin1String(row.caption)) caption = label;
                if (!caption || !figure) {
                    problems << QStringLiteral("no caption or figure for %1").arg(row.caption);
                    continue;
                }
                ++figures;
                if (figure->y() != caption->y())
                    problems << QStringLiteral("%1 off its row").arg(row.caption);
                if (figure->geometry().right() < caption->geometry().right())
                    problems << QStringLiteral("%1 overlaps its caption").arg(row.caption);
                // The text's width in the label's own font against the label's width tells whether
                // the end of the figure is cut off.
                if (figure->fontMetrics().horizontalAdvance(figure->text()) > figure->width())
                    problems << QStringLiteral("%1 cut").arg(row.caption);
                // right() is the last column a rectangle covers: in a box 300 wide, 299 still fits
                // and 300 does not.
                if (figure->geometry().right() >= dialog->width())
                    problems << QStringLiteral("%1 past the box").arg(row.caption);
            }
        });
        dispatchCommand(*window, commandAbout);
        QVERIFY(answer.answered());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral(", "))));
        // An empty list of problems is worth something only if all three rows were really
        // compared.
        QCOMPARE(figures, 3);
    }

    // Under Xvfb, a screenshot of the window at its smallest with a long path, to be
    // checked by eye.
    void screenshotOfTheSmallestWindow() {
        const QByteArray artifacts = qgetenv("QUORVANE_ARTIFACTS");
        if (artifacts.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("screenshots are taken under Xvfb only");
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        QVERIFY(activate(window.get()));
        openRow(*window, rowOf(*window, QStringLiteral("docs")));
        QTRY_VERIFY(rowOf(*window, QStringLiteral("old")) >= 0);
        window->resize(50, 50);
        QTRY_VERIFY(window->width() > 50);
        QFileInfo shotFile(QDir(QString::fromLocal8Bit(artifacts)),
                           QStringLiteral("window-scale-%1.png").arg(window->devicePixelRatio()));
        // What the X server shows, once it has settled: two grabs in a row alike. (A
        // widget's own rendering of itself differs from the screen in a few pixels of the
        // styled parts at this scale, so it is no measure.)
        QPixmap shot;
        // Null at first, so the first grab cannot match and at least two are taken.
        QImage previous;
        QVERIFY(QTest::qWaitFor(
            [&] {
                shot = window->screen()->grabWindow(window->winId());
                // Both grabs are brought to one format without transparency, so the comparison
                // looks at the colours alone. A failed grab gives a null image, which must not
                // pass for a settled one.
                QImage shown = shot.toImage().convertToFormat(QImage::Format_RGB32);
                bool settled = !shown.isNull() && shown == previous;
                previous = shown;
                return settled;
            },
            5000));
        // The grab is in device pixels and the window's size is not: at scale 2 a window of 400 by
        // 300 gives a picture of 800 by 600.
        QCOMPARE(shot.size(), window->size() * window->devicePixelRatio());
        QVERIFY(shot.save(shotFile.filePath()));
        qInfo("screenshot: %s", qPrintable(shotFile.filePath()));
    }
};

QTEST_MAIN(WindowBehaviourTest)
#include "tst_window_behaviour.moc"
