// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven as a user drives it: start-up, menu and toolbar, the status
// panel, the label field, the file list, and the close and save questions.

#include "gui_test_support.h"

#include "controls/centre_window.h"
#include "controls/status_panel.h"
#include "controls/toolbar.h"
#include "filelist/date_time_format.h"
#include "filelist/file_list_box.h"
#include "filelist/file_list_view.h"
#include "image/extract.h"
#include "image/image_file.h"
#include "image/memory_image.h"
#include "image/new_image.h"
#include "image/volume_label.h"
#include "platform/host_file.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/gui/file_commands.h"
#include "shell/gui/main_window.h"
#include "shell/settings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

namespace {

// Filled by recordDesktopOpen, which initTestCase installs as the desktop opener, and emptied by
// init. A test therefore finds here just the paths it caused to be opened itself, and no real
// program starts when a listed program is double-clicked.
std::vector<std::string> openedByDesktop;
bool recordDesktopOpen(const std::string& path) {
    openedByDesktop.push_back(path);
    return true;
}

// Gives the label as text up to its first NUL byte, because the result is built from a C string.
// The padding blanks stay, so a label of six letters comes back 11 characters long. An image
// without a label and one with an empty label both give an empty string, so a test that must tell
// the two apart has to ask theImage itself.
std::string labelOfImage() {
    std::optional<std::string> label = theImage.label();
    if (!label) return {};
    return label->c_str();
}

} // namespace

// Drives a real MainWindow through clicks, keys and menu choices, then reads the result from its
// widgets, the global image, the files on disk and, in places, mtools. The tests share theImage,
// settings and one scratch folder; init resets the globals and the two INI files before each test,
// while image files in the folder stay. The sample image is made once, so a test that saves or
// alters an image file works on a copy. A ModalAnswerer has to exist before the action that opens
// its dialog, since a modal dialog holds up that call until it closes.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // Removed with all its contents when the test object goes, so the image files that tests leave
    // behind need no clean-up of their own. The folder member is the same path as a std::string,
    // for shell commands and file names.
    QTemporaryDir scratch;
    std::string folder;
    std::string sampleImage;

    // The name is appended directly, which works because filePath keeps the closing slash of the
    // directory. The directory itself is made in initTestCase; listUsesWinIniFormats relies on
    // that when it opens win.ini for writing.
    std::string configFile(const char* name) const {
        return scratch.filePath(QStringLiteral("config/quorvane/")).toStdString() + name;
    }

    // Not owned: the unique_ptr that openWindow returns owns the window, and the window goes when
    // the test drops it. rowOf, listedNames and doubleClickRow read this pointer without checking
    // it, so a test calls them only after its own openWindow and while it still keeps the result.
    MainWindow* shown = nullptr; // the window openWindow made last

    // The command line is handed over as one string, as with a path that holds blanks; empty
    // starts the program without an image. The plain pointer is noted before ownership passes to
    // the caller. If no window comes back, shown is null as well, which is why the tests check the
    // result before they use the helpers.
    std::unique_ptr<MainWindow> openWindow(const std::string& commandLine = {}) {
        auto window = showMainWindow(commandLine);
        shown = window.get();
        return window;
    }

    // An image whose root holds ten files of 100, 200 ... 1000 bytes.
    std::string makeTenFileImage() {
        // Paths are quoted once for use inside the script, and the whole script is quoted again
        // for sh -c. In the loop ${n}00 appends two zeros to the number: 1 gives 100 bytes and 10
        // gives 1000. The rm -f matters because more than one test makes this image in the same
        // folder.
        std::string image = folder + "/ten.img";
        std::string script = "set -e; rm -f " + shellQuoted(image) + "; mformat -C -f 1440 -i " +
                             shellQuoted(image) + " ::; cd " + shellQuoted(folder) +
                             "; for n in 1 2 3 4 5 6 7 8 9 10; do head -c ${n}00 /dev/zero > "
                             "file$n.dat; mcopy -i " +
                             shellQuoted(image) + " file$n.dat ::; done";
        // With set -e the script stops at the first command that fails and the exit status is not
        // 0, so a half-filled image is reported as an empty name, which the callers check.
        return runShell("sh -c " + shellQuoted(script)) == 0 ? image : std::string();
    }

    // An item's text is its columns joined by tabs, and only the first column, the name, is
    // compared. The comparison is exact, so names are given in lower case as the list shows them.
    // A name that is not listed gives -1.
    int rowOf(const QString& name) const {
        FileListBox* list = shown->listBox();
        for (int row = 0; row < list->itemCount(); ++row)
            if (list->itemText(row).section(QLatin1Char('\t'), 0, 0) == name) return row;
        return -1;
    }

    // The leading :: picks the free function of the test support; without it the call would find
    // this member of the same name and not the function that takes a window.
    QStringList listedNames() const { return ::listedNames(*shown); }

    // Mouse events of a scrolling view arrive at its viewport, and the item rectangles are used in
    // the viewport's coordinates, so the click goes there and not to the list box itself.
    void doubleClickRow(int row) {
        FileListBox* list = shown->listBox();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->itemRect(row).center());
    }

  private slots:
    // Runs once, before the tests. The order counts: the user folders and the mtools variables
    // have to be in place before the first command or window makes use of them, and the sample
    // image needs the folder name.
    void initTestCase() {
        QVERIFY2(!QFontInfo(QApplication::font()).family().isEmpty(), "no usable font");
        QVERIFY(scratch.isValid());
        folder = scratch.path().toStdString();
        // Never the user's own settings or caches.
        useScratchUserFolders(scratch);
        // Both variables are inherited by the commands that runShell starts. The first makes
        // mtools skip most of its sanity checks on a disk; the second names an empty configuration
        // file.
        qputenv("MTOOLS_SKIP_CHECK", "1");
        qputenv("MTOOLSRC", "/dev/null");
        QDir().mkpath(scratch.filePath(QStringLiteral("config/quorvane")));
        sampleImage = makeSampleImage(folder);
        QVERIFY(!sampleImage.empty());
        setDesktopOpener(recordDesktopOpen);
    }

    // Qt Test runs this before each test and before each data row. A test that needs other
    // settings or a win.ini of its own therefore sets them up after this and before it calls
    // openWindow.
    void init() {
        theImage.clear();
        settings = defaultSettings();
        // The folder is named after the running test, so a test that compares the whole listing of
        // its target, as extractTakesSelectionOrEverything does, does not find files another test
        // extracted. The data rows of one test share a folder.
        settings.extractPath = folder + "/extracted-" + QTest::currentTestFunction() + "/";
        QDir().mkpath(QString::fromStdString(settings.extractPath));
        // Several tests take the mere existence of QUORVANE.INI as proof that the settings were
        // written, so one left by an earlier test would make them pass or fail wrongly. A leftover
        // win.ini would change the date and time formats in the list.
        QFile::remove(QString::fromStdString(configFile("QUORVANE.INI")));
        QFile::remove(QString::fromStdString(configFile("win.ini")));
        openedByDesktop.clear();
    }

    void startsWithoutImage() {
        auto window = openWindow();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvane"));
        QVERIFY(!window->labelEdit()->isEnabled());
        QCOMPARE(window->listBox()->itemCount(), 0);
        QCOMPARE(window->state().modified, false);
        // Checked on the function itself, without the window: content that was never filled in
        // gives three empty fields, not zeros or stray units.
        QCOMPARE(statusFieldTexts(StatusPanelContent{}), (std::array<std::string, 3>{}));
    }

    void startsWithImage_data() {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain name") << "plain.img";
        // Two blanks in a row and a third further on: splitting the command line at blanks, or
        // joining its pieces again with single blanks, would miss the file.
        QTest::newRow("name with blanks") << "my  floppy disk.img";
    }

    void startsWithImage() {
        QFETCH(QString, fileName);
        std::string path = folder + "/" + fileName.toStdString();
        // QFile::copy does not overwrite; it fails if the target exists. Removing the target first
        // keeps the copy from failing on a leftover, and the same pair of steps comes back
        // wherever a test makes its own copy of the sample.
        QFile::remove(QString::fromStdString(path));
        QVERIFY(QFile::copy(QString::fromStdString(sampleImage), QString::fromStdString(path)));
        // Started from the image's folder with a relative name: the title has the full path.
        QString previous = QDir::currentPath();
        // The directory is changed just around openWindow and put back before the next check,
        // because QVERIFY returns from the test when it fails and would leave the later tests in
        // the wrong directory.
        QDir::setCurrent(QString::fromStdString(folder));
        auto window = openWindow(fileName.toStdString());
        QDir::setCurrent(previous);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Quorvane - ") + QString::fromStdString(path));
        QCOMPARE(window->state().imageFileName, path);
        QCOMPARE(listedNames(), (QStringList{"docs", "hello.bat", "readme.txt"}));
        QVERIFY(window->labelEdit()->isEnabled());
        QCOMPARE(window->labelEdit()->text(), QStringLiteral("SAMPLE"));
        QCOMPARE(window->state().modified, false);
    }

    void startWithNoImageFileShowsNothing() {
        // No dialog is expected here. The answerer is set up all the same, so that a message box
        // that did open would be closed and show up as a failed check on answered, where it would
        // otherwise block the test. The posted events are handled first to give a delayed message
        // its chance.
        ModalAnswerer answerer(clickMessageButton(QMessageBox::Ok));
        auto window = openWindow(folder + "/missing.img");
        QVERIFY(window);
        handlePostedEvents();
        QVERIFY(!answerer.answered());
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvane"));
        QCOMPARE(theImage.isPresent(), 0u);
    }

    // The bar's buttons, found through the menu's commands rather than a copy of the
    // bar's own table: each shows its command's help line while held, and a radio button
    // clicked moves its group's down button and the menu's check mark alike.
    void everyToolbarButtonActsForItsMenuCommand() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        Toolbar* toolbar = window->toolbar();
        std::vector<uint16_t> buttons;
        // A menu item carries its command's number as its data. A command that has no button on
        // the bar gives an invalid rectangle, and this filters the menu down to the commands both
        // places share.
        for (QAction* title : window->menuBar()->actions())
            for (QAction* item : title->menu()->actions())
                if (!item->isSeparator() &&
                    toolbar->entryRect(uint16_t(item->data().toInt())).isValid())
                    buttons.push_back(uint16_t(item->data().toInt()));
        // A lower bound, so that the loops below cannot pass by running over an empty or nearly
        // empty list, for instance if the command numbers no longer matched the bar's.
        QVERIFY2(buttons.size() >= 10, "few toolbar buttons have a menu item");
        QCOMPARE(int(buttons.size()) + 2, toolbar->entryCount()); // with the label's two
        const QRect caption = toolbar->entryRect(controlLabelCaption);
        for (uint16_t id : buttons) {
            const QRect button = toolbar->entryRect(id);
            QVERIFY2(button.right() < caption.left(), qPrintable(QString::number(id)));
            // Held: the command's help line; released off the button: no command.
            QTest::mousePress(toolbar, Qt::LeftButton, {}, button.center());
            // A radio button that is already down does not react to a press, as
            // radioButtonThatIsDownIgnoresPress checks, so there is no help line to wait for. For
            // the others the line shown must be the string that helpStringOf gives for the same
            // command.
            const bool radioDown = toolbar->buttonState(id) == buttonDown;
            if (!radioDown) {
                QTRY_VERIFY(window->statusPanel()->helpLineShown());
                QCOMPARE(window->statusPanel()->helpLine(),
                         std::string(loadString(helpStringOf(id))));
            }
            // Row 27 lies under the buttons but still on the bar, which is 29 pixels high. Leaving
            // the button before letting go means no command runs, so the loop can press each
            // button in turn without dialogs opening.
            QTest::mouseMove(toolbar, QPoint(button.center().x(), 27));
            QTest::mouseRelease(toolbar, Qt::LeftButton, {}, QPoint(button.center().x(), 27));
            QTRY_VERIFY(!window->statusPanel()->helpLineShown());
        }
        // Radio buttons (the sort keys, the drives) clicked in turn.
        for (uint16_t id : buttons) {
            // Only the radio commands are checkable in the menu, so this skips the plain push
            // buttons, whose click would start their command.
            QAction* item = window->commandAction(id);
            if (!item->isCheckable()) continue;
            clickToolbarButton(*window, id);
            QTRY_VERIFY2(item->isChecked(), qPrintable(item->text()));
            QCOMPARE(toolbar->buttonState(id), int(buttonDown));
            for (uint16_t other : buttons) {
                // Two groups share the bar, and the command number tells them apart: from
                // commandUseDriveA upwards are the drives, below it the sort keys. Two commands
                // are in the same group when both comparisons give the same answer. A new
                // checkable command on the bar has to fit this split, or the loop would expect the
                // wrong buttons to be up.
                QAction* otherItem = window->commandAction(other);
                const bool sameGroup = otherItem->isCheckable() && other != id &&
                                       (other >= commandUseDriveA) == (id >= commandUseDriveA);
                if (!sameGroup) continue;
                QVERIFY(!otherItem->isChecked());
                QCOMPARE(toolbar->buttonState(other), int(buttonUp));
            }
        }
    }

    void sortFromMenuMovesToolbarAndBack() {
        // The defaults restored by init sort by name, which is the state the first two checks rely
        // on.
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        Toolbar* toolbar = window->toolbar();
        QCOMPARE(toolbar->buttonState(commandSortByName), int(buttonDown));
        QVERIFY(window->commandAction(commandSortByName)->isChecked());

        // Both files bear the date 2 January 1994 in the sample image, readme.txt at 00:05:06 and
        // hello.bat at 12:00:00, so the order by date also depends on the time. The directory
        // stays ahead of the files under either key.
        chooseMenuItem(*window, commandSortByDate);
        QTRY_COMPARE(toolbar->buttonState(commandSortByDate), int(buttonDown));
        QCOMPARE(toolbar->buttonState(commandSortByName), int(buttonUp));
        QVERIFY(window->commandAction(commandSortByDate)->isChecked());
        QVERIFY(!window->commandAction(commandSortByName)->isChecked());
        // readme.txt is the older of the two files.
        QCOMPARE(listedNames(), (QStringList{"docs", "readme.txt", "hello.bat"}));

        clickToolbarButton(*window, commandSortByName);
        QTRY_VERIFY(window->commandAction(commandSortByName)->isChecked());
        QVERIFY(!window->commandAction(commandSortByDate)->isChecked());
        QCOMPARE(toolbar->buttonState(commandSortByDate), int(buttonUp));
        QCOMPARE(listedNames(), (QStringList{"docs", "hello.bat", "readme.txt"}));
    }

    void radioButtonThatIsDownIgnoresPress() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        Toolbar* toolbar = window->toolbar();
        // The click must give neither signal: a held signal would show the help line, and a
        // clicked signal would sort again. The posted events are handled before counting, since a
        // count of zero taken too early would prove nothing.
        QSignalSpy held(toolbar, &Toolbar::buttonHeld);
        QSignalSpy clicked(toolbar, &Toolbar::buttonClicked);
        clickToolbarButton(*window, commandSortByName);
        handlePostedEvents();
        QCOMPARE(held.count(), 0);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!window->statusPanel()->helpLineShown());
    }

    void pushButtonDraggedOffSendsNoCommand() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        Toolbar* toolbar = window->toolbar();
        QSignalSpy held(toolbar, &Toolbar::buttonHeld);
        QSignalSpy clicked(toolbar, &Toolbar::buttonClicked);
        // Stands by to reject the capacity dialog if the New command were to run after all. The
        // test then fails on the last check and does not hang in the dialog.
        ModalAnswerer answerer(rejectDialog());
        QRect newButton = toolbar->entryRect(commandNew);
        QTest::mousePress(toolbar, Qt::LeftButton, {}, newButton.center());
        QTRY_VERIFY(window->statusPanel()->helpLineShown());
        QCOMPARE(window->statusPanel()->helpLine(), std::string("Create new image"));
        QTest::mouseMove(toolbar, QPoint(newButton.center().x(), 27));
        // The pointer goes on to the far right end of the bar, so the release is away from the New
        // button both downwards and sideways.
        QTest::mouseMove(toolbar, QPoint(toolbar->width() - 3, 27));
        QTest::mouseRelease(toolbar, Qt::LeftButton, {}, QPoint(toolbar->width() - 3, 27));
        // The first signal carries the command whose button is held, the second 0 once the pointer
        // has left it; the 0 is what takes the help line away. Moving further off the button must
        // not add a third.
        QTRY_COMPARE(held.count(), 2);
        QCOMPARE(held.at(0).at(0).toInt(), int(commandNew));
        QCOMPARE(held.at(1).at(0).toInt(), 0);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!window->statusPanel()->helpLineShown());
        handlePostedEvents();
        QVERIFY2(!answerer.answered(), "the New command ran");
    }

    void menuHighlightShowsHelpLine() {
        auto window = openWindow();
        QVERIFY(window);
        QMenu* menu = window->menuOfCommand(commandOpen);
        QMenuBar* bar = window->menuBar();
        // The menu is opened by a real click on its title, so that the highlight and hide events
        // come from Qt's own menu handling and not from a direct call.
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        // Down to "&New", then to "&Open".
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTRY_VERIFY(window->statusPanel()->helpLineShown());
        QCOMPARE(window->statusPanel()->helpLine(), std::string("Open an image file"));
        menu->hide();
        QTRY_VERIFY(!window->statusPanel()->helpLineShown());
    }

    // Tells apart two states that look much alike: over a separator a help line is shown but its
    // text is empty, while after the menu closes no help line is shown and the fields are back.
    // The mouse is used because the arrow keys skip separators.
    void separatorHighlightShowsEmptyHelpLine() {
        auto window = openWindow();
        QVERIFY(window);
        QMenu* menu = window->menuOfCommand(commandOpen);
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseMove(menu,
                         menu->actionGeometry(window->commandAction(commandCloseImage)).center());
        QTRY_COMPARE(window->statusPanel()->helpLine(), std::string("Close current image"));
        QAction* separator = nullptr;
        const QList<QAction*> items = menu->actions();
        // Finds the item that directly follows Close. Starting at 1 keeps i - 1 in range, and if
        // Close were the last item the separator would stay null and the next check would fail.
        for (qsizetype i = 1; i < items.size(); ++i)
            if (items[i - 1] == window->commandAction(commandCloseImage)) separator = items[i];
        QVERIFY(separator && separator->isSeparator());
        QTest::mouseMove(menu, menu->actionGeometry(separator).center());
        QTRY_VERIFY(window->statusPanel()->helpLineShown());
        QTRY_COMPARE(window->statusPanel()->helpLine(), std::string());
        // Going back to Close shows that the empty line was a passing state and that the next
        // highlight fills the line again.
        QTest::mouseMove(menu,
                         menu->actionGeometry(window->commandAction(commandCloseImage)).center());
        QTRY_COMPARE(window->statusPanel()->helpLine(), std::string("Close current image"));
        menu->hide();
        QTRY_VERIFY(!window->statusPanel()->helpLineShown());
    }

    void statusPanelCapacity_data() {
        QTest::addColumn<int>("formatRow");
        QTest::addColumn<int>("imageSize"); // 0: as the new image has it
        QTest::addColumn<QString>("capacity");
        QTest::newRow("1.44 MB") << 13 << 0 << "1.44 Mo, ";
        QTest::newRow("1.2 MB") << 11 << 0 << "1.20 Mo, ";
        QTest::newRow("720 KB") << 8 << 0 << "720 Ko, ";
        QTest::newRow("820 KB") << 10 << 0 << "820 Ko, ";
        // The large unit is 1000 KB, so 1440 KB reads 1.44. Here 1050 KB is one unit and 5
        // hundredths, and the hundredths are padded to two places with a blank, not a zero: "1.
        // 5".
        QTest::newRow("1050 KB") << 13 << 1050 * 1024 << "1. 5 Mo, ";
        // 1047552 is 1023 times 1024. It is above 1000 KB and still shown in Ko, so the change to
        // Mo comes later than 1000 KB even though Mo counts in thousands.
        QTest::newRow("1047552 bytes") << 13 << 1047552 << "1023 Ko, ";
    }

    void statusPanelCapacity() {
        QFETCH(int, formatRow);
        QFETCH(int, imageSize);
        QFETCH(QString, capacity);
        auto window = openWindow();
        QVERIFY(window);
        // The image is made directly in theImage, so the window knows nothing of it until
        // refreshFileList. That call is what fills the status fields read below.
        QVERIFY(newImage(theImage, uint32_t(formatRow)));
        // Cuts the data short after the image was formatted: row 13 is the 1.44 MB disk, and 1050
        // KB or 1047552 bytes is less than its boot sector describes. The capacity shown follows
        // the real size, not the format.
        if (imageSize) theImage.setSize(uint32_t(imageSize));
        window->refreshFileList();
        std::string field = window->statusPanel()->fieldTexts()[0];
        QVERIFY2(QString::fromStdString(field).startsWith(capacity), field.c_str());
        QVERIFY(field.find(" byte free") != std::string::npos);
        // A disk that reaches past a shortened image does not mount: no path to show.
        QCOMPARE(window->statusPanel()->fieldTexts()[2], std::string(imageSize ? "" : "\\"));
    }

    void statusPanelTotalsOfSelection() {
        std::string image = makeTenFileImage();
        QVERIFY(!image.empty());
        auto window = openWindow(image);
        QVERIFY(window);
        FileListBox* list = window->listBox();
        QCOMPARE(list->itemCount(), 10);
        // 100 + 200 + ... + 1000 is 5500. With nothing selected the field counts all entries; once
        // something is selected it counts the selection alone.
        QCOMPARE(window->statusPanel()->fieldTexts()[1], std::string("10 files (5500 bytes)"));
        // file1, file10 and file2 sort first by name: 100 + 1000 + 200 bytes.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->itemRect(0).center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          list->itemRect(2).center());
        QCOMPARE(window->statusPanel()->fieldTexts()[1],
                 std::string("3 files selected (1300 bytes)"));
        QCOMPARE(window->fileList().selectedCount(), 3u);
    }

    // Only the order of day, month and year is taken from the user's format. The single M of
    // "M/d/yy" still gives two digits, and the dots and four-digit year of "dd.MM.yyyy" come out
    // as slashes and 94. An empty format puts the day first.
    void datesAndTimesInUserFormats_data() {
        QTest::addColumn<QString>("shortDate");
        QTest::addColumn<QString>("date");
        QTest::newRow("M/d/yy") << "M/d/yy"
                                << "01/02/94";
        QTest::newRow("yy/MM/dd") << "yy/MM/dd"
                                  << "94/01/02";
        QTest::newRow("dd.MM.yyyy") << "dd.MM.yyyy"
                                    << "02/01/94";
        QTest::newRow("empty") << ""
                               << "02/01/94";
    }

    void datesAndTimesInUserFormats() {
        QFETCH(QString, shortDate);
        QFETCH(QString, date);
        IntlFormats formats{"AM", "PM", "0", shortDate.toStdString()};
        // A DOS date packs the years since 1980 from bit 9 up, the month in bits 5 to 8 and the
        // day in the low five bits. 14 stands for 1994, and the whole value is 7168 + 32 + 2 =
        // 7202.
        uint16_t january2_1994 = (14 << 9) | (1 << 5) | 2;
        QCOMPARE(QString::fromStdString(formatDosDate(january2_1994, formats)), date);
    }

    // With "0" the hour is shown on a 12-hour clock, but midnight stays 00 and does not become 12;
    // noon stays 12 and 13 becomes 01. An empty value behaves like "1": the hour unchanged and no
    // AM or PM.
    void twelveHourTimes_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("iTime");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight") << 0 << 5 << 6 << "0"
                                  << "00:05:06 AM";
        QTest::newRow("noon") << 12 << 0 << 0 << "0"
                              << "12:00:00 PM";
        QTest::newRow("afternoon") << 13 << 30 << 58 << "0"
                                   << "01:30:58 PM";
        QTest::newRow("24-hour") << 13 << 30 << 58 << "1"
                                 << "13:30:58";
        QTest::newRow("iTime empty") << 0 << 5 << 6 << ""
                                     << "00:05:06";
    }

    void twelveHourTimes() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        QFETCH(QString, iTime);
        QFETCH(QString, text);
        IntlFormats formats{"AM", "PM", iTime.toStdString(), "M/d/yy"};
        // DOS stores seconds in steps of two, so the rows use even seconds only; an odd one would
        // come back one lower. 13:30:58 packs to 26624 + 960 + 29 = 27613.
        uint16_t time = uint16_t(hour << 11 | minute << 5 | second / 2);
        QCOMPARE(QString::fromStdString(formatDosTime(time, formats)), text);
    }

    // Names are given as the disk holds them, eight and three characters filled up with blanks.
    // The test copies exactly 8 and 3 bytes, so a new row must have literals of that length.
    void itemTextAndIcon_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("ext");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("program") << QByteArray("SETUP   ") << QByteArray("EXE") << false
                                 << "setup.exe\t1234\t02/01/94  13:30:58" << int(iconProgram);
        QTest::newRow("no extension") << QByteArray("README  ") << QByteArray("   ") << false
                                      << "readme\t1234\t02/01/94  13:30:58" << int(iconPlainFile);
        QTest::newRow("directory") << QByteArray("DOCS    ") << QByteArray("   ") << true
                                   << "docs\t\t02/01/94  13:30:58" << int(iconFolder);
        QTest::newRow("parent") << QByteArray("..      ") << QByteArray("   ") << true
                                << "..\t\t02/01/94  13:30:58" << int(iconParent);
        // Tabs separate the columns of an item, so a tab inside a name would push the size and
        // date one column on. It is shown as an underscore instead.
        QTest::newRow("tab in a damaged name")
            << QByteArray("A\tB     ") << QByteArray("TXT") << false
            << "a_b.txt\t1234\t02/01/94  13:30:58" << int(iconDocument);
    }

    void itemTextAndIcon() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, ext);
        QFETCH(bool, directory);
        QFETCH(QString, text);
        QFETCH(int, kind);
        FileEntry entry{};
        std::memcpy(entry.name, name.constData(), 8);
        std::memcpy(entry.ext, ext.constData(), 3);
        formatDisplayName(entry.displayName, entry.name, entry.ext);
        entry.isDirectory = directory;
        // A directory gets the size 0 here, yet its row expects an empty size column, two tabs in
        // a row, and not the figure 0. So the text must go by isDirectory.
        entry.size = directory ? 0 : 1234;
        entry.date = (14 << 9) | (1 << 5) | 2;
        // 29 two-second steps are the 58 seconds the rows expect. The formats below use the
        // 24-hour clock, so no AM or PM follows the time.
        entry.time = uint16_t(13 << 11 | 30 << 5 | 29);
        IntlFormats formats{"AM", "PM", "1", "dd/MM/yy"};
        QCOMPARE(QString::fromStdString(fileItemText(entry, formats)), text);
        QCOMPARE(int(iconKindOf(entry)), kind);
    }

    // Follows the formats from the file to the list. win.ini is written and closed before the
    // window opens, so the items are built with it. The readme.txt line then has the month first
    // and AM at the end, where the default would do neither.
    void listUsesWinIniFormats() {
        QFile ini(QString::fromStdString(configFile("win.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Intl]\r\nsShortDate=M/d/yy\r\niTime=0\r\ns1159=AM\r\ns2359=PM\r\n");
        ini.close();
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        FileListBox* list = window->listBox();
        QCOMPARE(list->itemText(rowOf("readme.txt")),
                 QStringLiteral("readme.txt\t14\t01/02/94  00:05:06 AM"));
        // The 11 bytes are the file's single line, "@echo off" with its carriage return and line
        // feed; doubleClickOnProgramExtractsAndOpensIt compares the same content.
        QCOMPARE(list->itemText(rowOf("hello.bat")),
                 QStringLiteral("hello.bat\t11\t01/02/94  12:00:00 PM"));
        // A directory has no size; its date is the day it was made.
        QVERIFY(list->itemText(rowOf("docs")).startsWith(QStringLiteral("docs\t\t")));
        QCOMPARE(list->itemIconKind(rowOf("docs")), int(iconFolder));
        QCOMPARE(list->itemIconKind(rowOf("hello.bat")), int(iconProgram));
    }

    void closeCancelledKeepsWindowAndWritesNoSettings() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        // Setting the flag is enough to bring up the question; the image itself need not change,
        // and the No further down leaves the sample file as it was.
        window->state().modified = true;
        {
            // Each close gets its own answerer in its own block, so the one that clicks Cancel is
            // gone before the second close needs No.
            ModalAnswerer answerer(clickMessageButton(QMessageBox::Cancel));
            window->close();
            QVERIFY(answerer.answered());
            QCOMPARE(answerer.dialogText(), QStringLiteral("Do you want save before closing"));
            QCOMPARE(answerer.dialogTitle(), QStringLiteral("Quorvane"));
        }
        QVERIFY(window->isVisible());
        // The settings are written only when the window really closes. After Cancel there must be
        // no file; after No the window goes and the file is there.
        QVERIFY(!QFile::exists(QString::fromStdString(configFile("QUORVANE.INI"))));
        {
            ModalAnswerer answerer(clickMessageButton(QMessageBox::No));
            window->close();
            QVERIFY(answerer.answered());
        }
        QVERIFY(!window->isVisible());
        QVERIFY(QFile::exists(QString::fromStdString(configFile("QUORVANE.INI"))));
    }

    void yesWithoutFileAsksSaveAsWhoseCancelCancelsClose() {
        auto window = openWindow();
        QVERIFY(window);
        QVERIFY(newImage(theImage, 13));
        window->setImageTitle("");
        window->refreshFileList();
        window->state().modified = true;
        // Both dialogs open one after the other inside the single close call, so both answerers
        // must be waiting before it. The class name tells each which dialog is its own.
        ModalAnswerer question(clickMessageButton(QMessageBox::Yes), "QMessageBox");
        ModalAnswerer saveAs(rejectDialog(), "QFileDialog");
        window->close();
        QVERIFY(question.answered());
        QVERIFY(saveAs.answered());
        QVERIFY(window->isVisible());
        // Giving up the Save As dialog counts as giving up the close: the window stays, the change
        // is still marked as unsaved and no settings are written. Treating it as a finished save
        // would lose the image.
        QCOMPARE(window->state().modified, true);
        QVERIFY(!QFile::exists(QString::fromStdString(configFile("QUORVANE.INI"))));
    }

    void typedLabelGoesIntoImage() {
        std::string path = folder + "/label.img";
        QFile::remove(QString::fromStdString(path));
        QVERIFY(QFile::copy(QString::fromStdString(sampleImage), QString::fromStdString(path)));
        auto window = openWindow(path);
        QVERIFY(window);
        QLineEdit* edit = window->labelEdit();
        edit->setFocus();
        // The keys replace the old label only because it is selected; otherwise they would be
        // added to SAMPLE and run into the limit of 11 characters.
        edit->selectAll();
        QTest::keyClicks(edit, "backup");
        QCOMPARE(edit->text(), QStringLiteral("BACKUP"));
        // Each key goes into the image at once, without Return or a loss of focus. The field shows
        // the bare text, while the image holds it in capitals and filled up with blanks to 11
        // characters.
        QCOMPARE(labelOfImage(), std::string("BACKUP     "));
        QCOMPARE(window->state().modified, true);

        // The old label typed back is the label again.
        QTest::keyClick(edit, Qt::Key_X);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(labelOfImage(), std::string("BACKUP     "));

        edit->selectAll();
        // An emptied field takes the label away from the image; it does not store 11 blanks, which
        // labelOfImage would return as they are.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(labelOfImage(), std::string());

        // No more than 11 characters.
        QTest::keyClicks(edit, "ABCDEFGHIJKLMN");
        QCOMPARE(labelOfImage(), std::string("ABCDEFGHIJK"));

        // While the change is unsaved the window holds the file: another command that
        // would change it is refused, naming the window's process; a Save lets go.
        {
            // This second reader is in the same process as the window and is refused all the same,
            // so the lock guards the file against other openings and not only against other
            // programs. holder receives the process that has it, here the test's own.
            HostFileReader other(path);
            pid_t holder = 0;
            QVERIFY(!other.lockForChange(0, holder));
            QCOMPARE(holder, getpid());
        }
        // Written to a file (whole: fsck.fat reads no truncated image), the label is what
        // mtools reads.
        settings.truncateImage = false;
        chooseMenuItem(*window, commandSave);
        QCOMPARE(window->state().modified, false);
        {
            HostFileReader other(path);
            pid_t holder = 0;
            // The lock is free once the save is done. The reader sits in its own block so that it
            // is gone before mlabel and fsck.fat open the file.
            QVERIFY(other.lockForChange(0, holder));
        }
        std::string output;
        // The label is read by tools that share no code with the program. fsck.fat -n only checks
        // and repairs nothing, and exit status 0 means it found no error in the file system.
        QCOMPARE(runShell("mlabel -s -i " + shellQuoted(path) + " ::", &output), 0);
        QVERIFY2(output.find("ABCDEFGHIJK") != std::string::npos, output.c_str());
        QCOMPARE(runShell("fsck.fat -n " + shellQuoted(path) + " >/dev/null 2>&1"), 0);
    }

    void labelFieldShowsWhatIsStoredAndReportsFailures() {
        auto window = openWindow();
        QVERIFY(window);
        QVERIFY(newImage(theImage, 13));
        // Brings the field in step with the image made behind the window's back. The flag is then
        // cleared, so that the check after typing proves the keys set it.
        window->refreshFileList();
        window->state().modified = false;
        QLineEdit* edit = window->labelEdit();
        edit->setFocus();
        // Refused characters are not taken, and nothing asks about them.
        QTest::keyClicks(edit, " a*b.c+d");
        // Of the eight characters typed, the leading blank, the star, the dot and the plus are
        // dropped and the four letters are stored in capitals.
        QCOMPARE(edit->text(), QStringLiteral("ABCD"));
        QCOMPARE(labelOfImage(), std::string("ABCD       "));
        QCOMPARE(window->state().modified, true);

        // A root without a free entry takes no label: one message naming the cause, the
        // field back to what the image holds, and the image not modified.
        QVERIFY(newImage(theImage, 13));
        QVERIFY(theImage.mount());
        uint8_t entry[32] = {};
        // Takes up all entries of the root directory, so that there is no free place for the label
        // entry, which lives in the same table.
        for (uint32_t i = 0; i < theImage.geometry().rootEntries; ++i) {
            // The text is F, seven digits and three blanks, 11 characters, such as "F0000005   ".
            // The limit of 12 leaves room for the closing NUL, which falls on the attribute byte
            // at index 11; the next line sets that byte to 0, a plain file. The remainder keeps
            // the number to seven digits.
            std::snprintf(reinterpret_cast<char*>(entry), 12, "F%07u   ", unsigned(i % 10000000));
            entry[11] = 0;
            QVERIFY(theImage.writeBytes(theImage.geometry().rootOffset + i * 32, 32, entry));
        }
        // Read again from a file, as a user would open such an image.
        std::string path = folder + "/fullroot.img";
        QVERIFY(saveImageFile(theImage, path, 0));
        QVERIFY(loadImageFile(theImage, path));
        window->refreshFileList();
        window->state().modified = false;
        QCOMPARE(edit->text(), QString());
        {
            ModalAnswerer answerer(clickMessageButton(QMessageBox::Ok));
            // One key is enough: the write fails at once, the message appears and the X is taken
            // out of the field again. The flag was cleared just before, so a failed change that
            // marked the image as modified would be noticed.
            QTest::keyClick(edit, Qt::Key_X);
            QVERIFY(answerer.answered());
            QVERIFY2(
                answerer.dialogText().contains("The label can't be changed: the directory is full"),
                qPrintable(answerer.dialogText()));
        }
        QCOMPARE(edit->text(), QString());
        QCOMPARE(labelOfImage(), std::string());
        QCOMPARE(window->state().modified, false);
    }

    void showingLabelNeverChangesIt_data() {
        QTest::addColumn<QByteArray>("label");
        QTest::newRow("lower case") << QByteArray("disk one");
        QTest::newRow("control character") << QByteArray("AB\tC\nD");
    }

    // Guards against a loop: putting the label into the field may make the field report a change,
    // and a change is normally written to the image in capitals and without refused characters.
    // Merely opening a disk would then alter it.
    void showingLabelNeverChangesIt() {
        QFETCH(QByteArray, label);
        auto window = openWindow();
        QVERIFY(window);
        QVERIFY(newImage(theImage, 13));
        // The core refuses such labels, but other tools leave them: written straight
        // into the label entry.
        QVERIFY(setLabel(theImage, "X"));
        for (uint32_t i = 0; i < theImage.geometry().rootEntries; ++i) {
            uint8_t entry[32];
            uint32_t offset = theImage.geometry().rootOffset + i * 32;
            QVERIFY(theImage.readBytes(offset, 32, entry));
            // A first byte of 0 marks an entry that has not been used, and attribute 0x08 alone
            // marks the volume label. setLabel with "X" put such an entry there, and its 11 name
            // bytes are now overwritten in place.
            if (entry[0] == 0 || entry[11] != 0x08) continue;
            std::memset(entry, ' ', 11);
            std::memcpy(entry, label.constData(), size_t(label.size()));
            QVERIFY(theImage.writeBytes(offset, 32, entry));
        }
        // What a mount of that image holds.
        std::string held(11, ' ');
        // Pads the label like the disk entry: "disk one" becomes the same eight characters and
        // three blanks. It is then given to the directory tree by hand, because writing raw bytes
        // does not go through the tree.
        held.replace(0, size_t(label.size()), label.constData(), size_t(label.size()));
        theImage.tree().setLabel(held);
        std::string stored = labelOfImage();
        window->refreshFileList();
        QCOMPARE(labelOfImage(), stored);
        QCOMPARE(window->state().modified, false);
    }

    void labelFieldKeysReturnFocusToList() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        window->activateWindow();
        // A widget has the keyboard focus only while its window is the active one, so the focus
        // checks would be meaningless before this wait has succeeded.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QLineEdit* edit = window->labelEdit();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Return);
        // Return hands the focus to the file list and is not taken as part of the label, which
        // stays as it was.
        QTRY_VERIFY(window->listBox()->hasFocus());
        QCOMPARE(edit->text(), QStringLiteral("SAMPLE"));
    }

    void doubleClickEntersDirectoryAndGoesBack() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        doubleClickRow(rowOf("docs"));
        QTRY_COMPARE(listedNames(), (QStringList{"..", "old", "data.bin"}));
        QCOMPARE(window->statusPanel()->fieldTexts()[2], std::string("\\docs"));
        // The way up is the first row of a subdirectory and has its own icon kind, not the one of
        // a folder.
        QCOMPARE(window->listBox()->itemIconKind(0), int(iconParent));
        // A plain data file opens nothing.
        doubleClickRow(rowOf("data.bin"));
        handlePostedEvents();
        QCOMPARE(listedNames(), (QStringList{"..", "old", "data.bin"}));
        QVERIFY(openedByDesktop.empty());
        doubleClickRow(rowOf(".."));
        QTRY_COMPARE(listedNames(), (QStringList{"docs", "hello.bat", "readme.txt"}));
        QCOMPARE(window->statusPanel()->fieldTexts()[2], std::string("\\"));
        // A refilled list has its caret on the first item, which Enter opens.
        FileListBox* list = window->listBox();
        // The caret and the selection are separate: the first row has the caret but is not
        // selected. Enter goes by the caret, so pressing it twice leads into docs and, through the
        // first row there, straight back out.
        QCOMPARE(list->caretRow(), 0);
        QVERIFY(!list->isItemSelected(0));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(listedNames(), (QStringList{"..", "old", "data.bin"}));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(listedNames(), (QStringList{"docs", "hello.bat", "readme.txt"}));
        // Enter opens the entry under the caret.
        list->setCurrentIndex(list->model()->index(rowOf("docs"), 0));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(listedNames(), (QStringList{"..", "old", "data.bin"}));
    }

    void damagedDirectoryShowsInTheListAndTheStatusLine() {
        // SUB's cluster is zeroed and one entry of the second FAT copy differs; GOOD and
        // the root file are whole.
        std::string image = folder + "/damaged.img";
        // On a 1.44 MB disk one boot sector, two FATs of 9 sectors and 14 sectors of root
        // directory come first, so sector 33 is the first cluster, which went to SUB as the first
        // directory made. The second FAT starts at byte 5120; byte 5200 is 80 bytes into it and
        // falls wholly within 12-bit entry 53, so exactly one entry differs. conv=notrunc keeps
        // the rest of the image in place.
        std::string script =
            "set -e; rm -f " + shellQuoted(image) + "; mformat -C -f 1440 -i " +
            shellQuoted(image) + " ::; mmd -i " + shellQuoted(image) + " ::SUB ::GOOD; cd " +
            shellQuoted(folder) + "; echo hi > top.txt; mcopy -i " + shellQuoted(image) +
            " top.txt :: ; mcopy -i " + shellQuoted(image) +
            " top.txt ::GOOD; dd if=/dev/zero of=" + shellQuoted(image) +
            " bs=512 seek=33 count=1 conv=notrunc 2>/dev/null; printf '\\377' | dd of=" +
            shellQuoted(image) + " bs=1 seek=5200 conv=notrunc 2>/dev/null";
        QCOMPARE(runShell("sh -c " + shellQuoted(script)), 0);
        auto window = openWindow(image);
        QVERIFY(window);
        QCOMPARE(listedNames(), (QStringList{"good", "sub", "top.txt"}));
        FileListBox* list = window->listBox();
        // The damage shows as soon as the root is listed, before anyone opens the directory, and
        // the reason stands in the item's text where a healthy item has its date.
        QCOMPARE(list->itemIconKind(rowOf("sub")), int(iconWarning));
        QVERIFY(list->itemText(rowOf("sub"))
                    .endsWith(QStringLiteral("\tcan't be read: it holds no entry")));
        QCOMPARE(list->itemIconKind(rowOf("good")), int(iconFolder));
        // The path field carries the summary for the whole image after the path: how many
        // directories can't be read and in how many entries the FAT copies differ.
        QCOMPARE(window->statusPanel()->fieldTexts()[2],
                 std::string("\\ (1 directory can't be read; FAT copies differ in 1 entry, "
                             "copy 1 used)"));
        {
            ModalAnswerer answerer(clickMessageButton(QMessageBox::Ok), "QMessageBox");
            doubleClickRow(rowOf("sub"));
            QTRY_VERIFY(answerer.answered());
            QCOMPARE(answerer.dialogText(),
                     QStringLiteral("The directory sub can't be read: it holds no entry."));
        }
        // A failed double click leaves the list where it was and does not show an empty directory.
        QCOMPARE(listedNames(), (QStringList{"good", "sub", "top.txt"}));
        // Extracting everything takes every file that can be reached and then tells what
        // could not be read.
        const std::string out = folder + "/extracted";
        QVERIFY(QDir().mkpath(QString::fromStdString(out)));
        settings.extractPath = out;
        // This method makes the directories of the image on the disk, which the check for
        // good/top.txt needs; with NONE no directory would be made.
        settings.extractMethod = ExtractMethod::CREATE;
        // With the overwrite question off, the one message box to expect is the report on the
        // unreadable directory. A question would otherwise take up the answerer meant for the
        // report.
        settings.confirmOverwrite = false;
        window->fileList().selectByPattern("*.*", false); // the double click selected sub
        {
            ModalAnswerer answerer(clickMessageButton(QMessageBox::Ok), "QMessageBox");
            QVERIFY(extractFiles(*window, true, false, nullptr));
            QTRY_VERIFY(answerer.answered());
            QCOMPARE(answerer.dialogText(), QStringLiteral("1 directory could not be read:\n"
                                                           "\\sub: it holds no entry"));
        }
        QVERIFY(QFileInfo::exists(QString::fromStdString(out + "/good/top.txt")));
        QVERIFY(QFileInfo::exists(QString::fromStdString(out + "/top.txt")));
        doubleClickRow(rowOf("good"));
        QTRY_COMPARE(listedNames(), (QStringList{"..", "top.txt"}));
    }

    void pathWithAccentsShowsAsListed() {
        // The image holds the path in its own code page; the panel shows what the list shows.
        std::string image = folder + "/accents.img";
        // The octal bytes \303\211 are the UTF-8 form of a capital E with an acute accent, so the
        // directory inside DOCS is named with that letter, a T and the letter again.
        std::string script = "set -e; rm -f " + shellQuoted(image) + "; mformat -C -f 1440 -i " +
                             shellQuoted(image) + " ::; mmd -i " + shellQuoted(image) +
                             " ::DOCS ::DOCS/\303\211T\303\211";
        QCOMPARE(runShell("sh -c " + shellQuoted(script)), 0);
        auto window = openWindow(image);
        QVERIFY(window);
        doubleClickRow(rowOf("docs"));
        QTRY_COMPARE(listedNames().size(), 2);
        QString name = listedNames()[1];
        // Either case of the accented letter is accepted. What matters is the comparison further
        // down: the path in the panel has to end in the very name the list shows, so both must
        // turn the stored bytes into text the same way.
        QVERIFY(name.contains(QChar(0xC9)) || name.contains(QChar(0xE9)));
        doubleClickRow(1);
        QTRY_COMPARE(listedNames(), QStringList{".."});
        QCOMPARE(QString::fromStdString(window->statusPanel()->fieldTexts()[2]),
                 QStringLiteral("\\docs\\") + name);
    }

    void doubleClickOnProgramExtractsAndOpensIt() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        doubleClickRow(rowOf("hello.bat"));
        QTRY_COMPARE(openedByDesktop.size(), size_t(1));
        QFile extracted(QString::fromStdString(openedByDesktop[0]));
        // The desktop is given the extracted copy, not a path inside the image, and the file still
        // exists when the opener gets it.
        QCOMPARE(QFileInfo(extracted).fileName(), QStringLiteral("hello.bat"));
        QVERIFY(extracted.open(QIODevice::ReadOnly));
        QCOMPARE(extracted.readAll(), QByteArray("@echo off\r\n"));
        // The file came off a disk image, so it is written without the permission to be run; the
        // desktop decides what to do with it.
        QVERIFY(!(extracted.permissions() & QFileDevice::ExeUser));
    }

    void rightButtonSweepSelectsRun() {
        std::string image = makeTenFileImage();
        QVERIFY(!image.empty());
        auto window = openWindow(image);
        QVERIFY(window);
        FileListBox* list = window->listBox();
        QWidget* viewport = list->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, list->itemRect(2).center());
        QTest::mouseMove(viewport, list->itemRect(6).center());
        // The sweep goes from row 2 down to row 6 and back up to row 4. Turning back does not take
        // rows out again: the run keeps its widest reach, rows 2 to 6, which makes 5 entries.
        QTest::mouseMove(viewport, list->itemRect(4).center());
        // The totals change only when the button is released.
        QCOMPARE(window->fileList().selectedCount(), 0u);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, list->itemRect(4).center());
        QList<int> selected;
        for (int row = 0; row < list->itemCount(); ++row)
            if (list->isItemSelected(row)) selected << row;
        QCOMPARE(selected, (QList<int>{2, 3, 4, 5, 6}));
        QCOMPARE(window->fileList().selectedCount(), 5u);
        // The list box and the file list each keep a selection. The file list is brought into step
        // on release, and its own entries are looked at here because the commands work on them.
        QVERIFY(window->fileList().entries()[2].selected &&
                window->fileList().entries()[6].selected);
        QVERIFY(!window->fileList().entries()[7].selected);
    }

    void openAndSaveAsThroughFileDialogs() {
        auto window = openWindow();
        QVERIFY(window);
        {
            // Opening the file dialog from the menu does not return until the dialog is closed, so
            // the answerer is created first and is asked only afterwards.
            ModalAnswerer answerer(chooseFile(QString::fromStdString(sampleImage)));
            chooseMenuItem(*window, commandOpen);
            QVERIFY(answerer.answered());
        }
        QTRY_COMPARE(window->windowTitle(),
                     QStringLiteral("Quorvane - ") + QString::fromStdString(sampleImage));
        QCOMPARE(listedNames().size(), 3);

        // A name without an extension gets ".IMA".
        std::string copy = folder + "/copy";
        // Removes the name with the extension, since that is the file the program will write. If
        // it were there, a question about overwriting could come up and nobody would answer it.
        QFile::remove(QString::fromStdString(copy + ".IMA"));
        {
            ModalAnswerer answerer(chooseFile(QString::fromStdString(copy)));
            chooseMenuItem(*window, commandSaveAs);
            QVERIFY(answerer.answered());
        }
        QTRY_COMPARE(window->windowTitle(),
                     QStringLiteral("Quorvane - ") + QString::fromStdString(copy + ".IMA"));
        QVERIFY(QFile::exists(QString::fromStdString(copy + ".IMA")));
        QCOMPARE(window->state().modified, false);
        std::string listing;
        // mdir reads the saved copy as an outside program would. Its -b listing gives bare names,
        // and their case is left open because it depends on how mdir prints short names.
        QCOMPARE(runShell("mdir -b -i " + shellQuoted(copy + ".IMA") + " ::", &listing), 0);
        QVERIFY2(QString::fromStdString(listing).contains(QStringLiteral("readme.txt"),
                                                          Qt::CaseInsensitive),
                 listing.c_str());
    }

    // The window starts with a good image on purpose: a failed open must not leave the old files
    // listed under a new state, so title, list, label field and image all end up as after a start
    // without an image.
    void openOfNoImageShowsErrorAndLeavesNoImage() {
        std::string notImage = folder + "/notes.txt";
        QFile file(QString::fromStdString(notImage));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4000, 'x'));
        file.close();
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        // The file dialog and the error message follow each other within one command, so both
        // answerers are set up beforehand and told apart by class.
        ModalAnswerer fileDialog(chooseFile(QString::fromStdString(notImage)), "QFileDialog");
        ModalAnswerer message(clickMessageButton(QMessageBox::Ok), "QMessageBox");
        chooseMenuItem(*window, commandOpen);
        QTRY_VERIFY(message.answered());
        QCOMPARE(message.dialogText(),
                 QStringLiteral("Error reading file ") + QString::fromStdString(notImage));
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvane"));
        QCOMPARE(theImage.isPresent(), 0u);
        QCOMPARE(window->listBox()->itemCount(), 0);
        QVERIFY(!window->labelEdit()->isEnabled());
    }

    void commandNeedingImageSaysSo() {
        auto window = openWindow();
        QVERIFY(window);
        ModalAnswerer answerer(clickMessageButton(QMessageBox::Ok));
        chooseMenuItem(*window, commandSave);
        QTRY_VERIFY(answerer.answered());
        QCOMPARE(answerer.dialogText(), QStringLiteral("This operation need an open image"));
    }

    void newImageOfChosenCapacity() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        ModalAnswerer answerer([](QWidget* dialog) {
            const QList<QRadioButton*> radios = dialog->findChildren<QRadioButton*>();
            // The dialog opens on 1.44 MB.
            for (QRadioButton* radio : radios)
                if (radio->isChecked() && radio->text() != QStringLiteral("1.44 Mo")) return;
            for (QRadioButton* radio : radios)
                if (radio->text() == QStringLiteral("720 Ko")) radio->click();
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("OK")) button->click();
        });
        clickToolbarButton(*window, commandNew);
        QTRY_VERIFY(answerer.answered());
        // 720 times 1024 bytes. The old image had another size, so waiting for this value also
        // waits for the command to finish.
        QTRY_COMPARE(theImage.size(), 737280u);
        QCOMPARE(answerer.dialogTitle(), QStringLiteral("Capacity"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvane - (Untitled)"));
        QCOMPARE(window->state().imageFileName, std::string());
        // A new empty image does not count as changed, so closing it again at once asks nothing,
        // although it has no file name yet.
        QCOMPARE(window->state().modified, false);
        QCOMPARE(window->listBox()->itemCount(), 0);
        QCOMPARE(window->labelEdit()->text(), QString());
        // Boot sector, two FATs of 3 sectors and 7 sectors of root directory take 14 sectors or
        // 7168 bytes of a 720 KB disk, and 737280 - 7168 is 730112.
        QVERIFY(QString::fromStdString(window->statusPanel()->fieldTexts()[0])
                    .startsWith(QStringLiteral("720 Ko, 730112 byte free")));
    }

    void closeImageEmptiesWindow() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        chooseMenuItem(*window, commandCloseImage);
        QTRY_COMPARE(window->windowTitle(), QStringLiteral("Quorvane"));
        QCOMPARE(theImage.isPresent(), 0u);
        QCOMPARE(window->listBox()->itemCount(), 0);
        QVERIFY(!window->labelEdit()->isEnabled());
    }

    void extractTakesSelectionOrEverything() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        // The folder init made for this test alone, so the listings below show what these two
        // extractions wrote and nothing else.
        QDir target(QString::fromStdString(settings.extractPath));
        FileListBox* list = window->listBox();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->itemRect(rowOf("readme.txt")).center());
        chooseMenuItem(*window, commandExtract);
        QTRY_COMPARE(target.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                     QStringList{"readme.txt"});
        // The extracted file gets the date and time stored in the image, not the moment of
        // extraction.
        QCOMPARE(QFileInfo(target.filePath("readme.txt")).lastModified().toString(Qt::ISODate),
                 QStringLiteral("1994-01-02T00:05:06"));

        // Nothing selected: every entry, and with the saved method NONE no directory. The
        // readme.txt already there is replaced only after a yes.
        list->clearSelection();
        // Clearing the list box must reach the file list too; otherwise the second command would
        // again extract readme.txt alone.
        QCOMPARE(window->fileList().selectedCount(), 0u);
        ModalAnswerer replace(clickMessageButton(QMessageBox::Yes), "QMessageBox");
        chooseMenuItem(*window, commandExtract);
        QTRY_COMPARE(target.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                     (QStringList{"hello.bat", "readme.txt"}));
        QTRY_VERIFY(replace.answered());
        QVERIFY(replace.dialogText().contains(QStringLiteral("already exist")));
    }

    void drivesFollowTheMachine_data() {
        QTest::addColumn<QString>("driveA");
        QTest::addColumn<QString>("driveB");
        QTest::addColumn<bool>("buttons");
        // "sim:" names a file that plays the part of a drive, and %1 is filled in with the scratch
        // folder. The second row gives drive A a device that does not exist.
        QTest::newRow("both drives") << "sim:%1/a.flp,type=1440"
                                     << "sim:%1/b.flp,type=1200" << true;
        QTest::newRow("only drive B") << "%1/no-such-device"
                                      << "sim:%1/b.flp,type=1440" << false;
    }

    void drivesFollowTheMachine() {
        QFETCH(QString, driveA);
        QFETCH(QString, driveB);
        QFETCH(bool, buttons);
        QString base = QString::fromStdString(folder);
        for (const char* disk : {"/a.flp", "/b.flp"}) {
            QFile file(base + disk);
            // The files are brought to 1474560 bytes, the size of a 1.44 MB disk, whatever type
            // the row names.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.resize(1474560);
        }
        // The devices are set before the window opens, since the bar is built with or without
        // drive buttons according to what it finds.
        settings.driveDevice[0] = driveA.arg(base).toStdString();
        settings.driveDevice[1] = driveB.arg(base).toStdString();
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        Toolbar* toolbar = window->toolbar();
        QAction* useA = window->commandAction(commandUseDriveA);
        QAction* useB = window->commandAction(commandUseDriveB);
        QVERIFY(useA->isChecked());
        QCOMPARE(window->state().currentDrive, uint8_t(0));
        if (!buttons) {
            QVERIFY(!useA->isEnabled());
            QVERIFY(useB->isEnabled());
            // -1 means that the bar has no such button at all, which is different from a button
            // that is up. Drive A is still the current drive at the start, checked in the menu but
            // disabled.
            QCOMPARE(toolbar->buttonState(commandUseDriveA), -1);
            // Without the drive buttons the bar closes up. right() is the last pixel inside a
            // QRect, so 1 leads to the first one after it and 10 is the gap: if the Select button
            // ended at 100, the next one would begin at 111.
            QCOMPARE(toolbar->entryRect(commandReadDisk).left(),
                     toolbar->entryRect(commandSelect).right() + 1 + 10);
            chooseMenuItem(*window, commandUseDriveB);
            QTRY_COMPARE(window->state().currentDrive, uint8_t(1));
            QVERIFY(useB->isChecked() && !useA->isChecked());
            return;
        }
        QVERIFY(useA->isEnabled() && useB->isEnabled());
        QCOMPARE(toolbar->buttonState(commandUseDriveA), int(buttonDown));
        clickToolbarButton(*window, commandUseDriveB);
        QTRY_COMPARE(window->state().currentDrive, uint8_t(1));
        QVERIFY(useB->isChecked() && !useA->isChecked());
        // From the menu, the toolbar's drive buttons follow as the sort buttons do.
        chooseMenuItem(*window, commandUseDriveA);
        QTRY_COMPARE(window->state().currentDrive, uint8_t(0));
        QCOMPARE(toolbar->buttonState(commandUseDriveA), int(buttonDown));
        QCOMPARE(toolbar->buttonState(commandUseDriveB), int(buttonUp));
    }

    void helpIndexFromMenuAndF1() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        // Searches afresh at each call, so no pointer to a help window is kept after it has been
        // closed. The cast on the null pointer gives both returns the same type, which the lambda
        // needs.
        auto helpWindow = [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowTitle() == QStringLiteral("Quorvane Help"))
                    return top;
            return static_cast<QWidget*>(nullptr);
        };
        chooseMenuItem(*window, commandIndex);
        QTRY_VERIFY(helpWindow());
        auto* text = helpWindow()->findChild<QPlainTextEdit*>();
        QVERIFY(text && text->toPlainText().contains(QStringLiteral("THE FILE MENU")));
        // Readable: on the screen beside the window, in the desktop's fixed-pitch font
        // (asked for by name: what a font says of its own pitch varies between fonts).
        QRect screen = helpWindow()->screen()->availableGeometry();
        QVERIFY2(screen.contains(helpWindow()->frameGeometry()), "help window off the screen");
        // The family is compared with the one the system names as its fixed-pitch font, so the
        // check holds on machines with different fonts.
        QCOMPARE(text->font().family(),
                 QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        helpWindow()->close();
        QTRY_VERIFY(!helpWindow());
        // F1 is pressed in the list and not in the window itself, to show that the key works from
        // where the focus usually is.
        QTest::keyClick(window->listBox(), Qt::Key_F1);
        QTRY_VERIFY(helpWindow());
        // Closing the main window closes the help too.
        window->close();
        QTRY_VERIFY(!helpWindow());
    }

    void aboutBoxShowsMachineFigures() {
        auto window = openWindow();
        QVERIFY(window);
        QStringList texts;
        bool iconShown = false;
        ModalAnswerer answerer([&texts, &iconShown](QWidget* dialog) {
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                texts << label->text();
                // One label with a picture is enough, whichever it is, so the results are joined
                // over all labels.
                iconShown |= !label->pixmap().isNull();
            }
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("OK")) button->click();
        });
        chooseMenuItem(*window, commandAbout);
        QTRY_VERIFY(answerer.answered());
        QCOMPARE(answerer.dialogTitle(), QStringLiteral("About Quorvane"));
        QVERIFY(texts.contains(QStringLiteral("Quorvane Version 1.00")));
        // The anchors make the pattern fit only a label that holds nothing but a whole number and
        // the words, so a figure that is missing or negative does not count.
        QRegularExpression kilobytesFree(QStringLiteral("^\\d+ KB free$"));
        QCOMPARE(texts.filter(kilobytesFree).size(), 2); // memory and disk space
        QVERIFY(iconShown);
    }

    void aboutBoxGivesTheImageSha256OnRequest() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        std::string expected;
        // sha256sum prints 64 hexadecimal digits and then the file name; cut keeps the digits. The
        // image was just opened and not changed, so its bytes in memory have the same sum as the
        // file. The line end is trimmed before comparing.
        QCOMPARE(runShell("sha256sum '" + sampleImage + "' | cut -c1-64", &expected), 0);
        ModalAnswerer checksum(clickMessageButton(QMessageBox::Ok), "QMessageBox");
        // The checksum message opens on top of the about box while this answerer is still at work
        // in it. The other answerer closes the message, and only then is OK of the about box
        // pressed.
        ModalAnswerer about([](QWidget* dialog) {
            auto* button = dialog->findChild<QPushButton*>(QStringLiteral("imageChecksum"));
            if (button) button->click();
            for (QPushButton* ok : dialog->findChildren<QPushButton*>())
                if (ok->text() == QStringLiteral("OK")) ok->click();
        });
        chooseMenuItem(*window, commandAbout);
        QTRY_VERIFY(about.answered());
        QVERIFY(checksum.answered());
        QCOMPARE(checksum.dialogText(), QStringLiteral("SHA-256 of the image:\n") +
                                            QString::fromStdString(expected).trimmed());
    }

    void fontChoiceChangesListAndIsSaved() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        QFont chosen(QStringLiteral("DejaVu Sans Mono"));
        chosen.setPixelSize(24);
        chosen.setItalic(true);
        ModalAnswerer answerer([chosen](QWidget* dialog) {
            auto* fontDialog = qobject_cast<QFontDialog*>(dialog);
            // Some other dialog would be left alone here. The font is set before accept, so the
            // command receives this font and not the one the dialog opened with.
            if (!fontDialog) return;
            fontDialog->setCurrentFont(chosen);
            fontDialog->accept();
        });
        chooseMenuItem(*window, commandFont);
        QTRY_VERIFY(answerer.answered());
        QTRY_VERIFY(settings.listFontDescription.italic != 0);
        // The height is stored as a negative number, as for a Windows font whose size is that of
        // its characters. Only a bound is checked because the exact figure depends on how the
        // dialog and the system scale the 24 pixels.
        QVERIFY(settings.listFontDescription.height < -16);
        QVERIFY(window->listBox()->itemHeight() > 16);
        QCOMPARE(window->listBox()->itemRect(1).height(), window->listBox()->itemHeight());
        QCOMPARE(window->listBox()->font().italic(), true);
        // Closing is what writes the settings, so the INI file can be read only after this.
        window->close();
        QFile ini(QString::fromStdString(configFile("QUORVANE.INI")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QByteArray written = ini.readAll();
        QVERIFY2(written.contains("ITALICFONT=1"), written.constData());
        QVERIFY2(written.contains("HEIGHTFONT=-"), written.constData());
    }

    void saveFromToolbarWritesTheFile() {
        std::string path = folder + "/toolbar-save.img";
        QFile::remove(QString::fromStdString(path));
        QVERIFY(QFile::copy(QString::fromStdString(sampleImage), QString::fromStdString(path)));
        // Whole, so that fsck.fat can read every sector.
        settings.truncateImage = false;
        auto window = openWindow(path);
        QVERIFY(window);
        // Sets the text without any key press; the field still has to pass it on to the image, so
        // the change may not hang on key events alone.
        window->labelEdit()->setText(QStringLiteral("SAVED"));
        QCOMPARE(window->state().modified, true);
        clickToolbarButton(*window, commandSave);
        QTRY_COMPARE(window->state().modified, false);
        std::string output;
        QCOMPARE(runShell("mlabel -s -i " + shellQuoted(path) + " ::", &output), 0);
        QVERIFY2(output.find("SAVED") != std::string::npos, output.c_str());
        QCOMPARE(runShell("fsck.fat -n " + shellQuoted(path) + " >/dev/null 2>&1"), 0);
    }

    // Another program changed the file after the window opened it (before any change
    // of the window's, so no lock stopped it): Save refuses and keeps their bytes.
    void saveRefusesAFileChangedSinceItWasOpened() {
        std::string path = folder + "/theirs.img";
        QFile::remove(QString::fromStdString(path));
        QVERIFY(QFile::copy(QString::fromStdString(sampleImage), QString::fromStdString(path)));
        auto window = openWindow(path);
        QVERIFY(window);
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // ReadWrite opens at the start of the file and keeps its content, so the six bytes are
        // added at the end. The image part stays whole, and Save has to notice the change from the
        // file and not from a damaged image.
        QVERIFY(file.seek(file.size()));
        QVERIFY(file.write("theirs", 6) == 6);
        file.close();
        // Read back after the change and before the save, as the exact content that the file must
        // still have once the save has been refused.
        QByteArray theirs;
        {
            QFile again(QString::fromStdString(path));
            QVERIFY(again.open(QIODevice::ReadOnly));
            theirs = again.readAll();
        }
        window->state().modified = true;
        ModalAnswerer answerer(clickMessageButton(QMessageBox::Ok));
        chooseMenuItem(*window, commandSave);
        QTRY_VERIFY(answerer.answered());
        QVERIFY2(answerer.dialogText().contains(QStringLiteral("another program changed it")),
                 qPrintable(answerer.dialogText()));
        QFile after(QString::fromStdString(path));
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), theirs);
    }

    void failedSaveKeepsImageWithoutFileName() {
        QString subfolder = QString::fromStdString(folder) + QStringLiteral("/gone");
        QVERIFY(QDir().mkpath(subfolder));
        std::string path = subfolder.toStdString() + "/image.img";
        QVERIFY(QFile::copy(QString::fromStdString(sampleImage), QString::fromStdString(path)));
        auto window = openWindow(path);
        QVERIFY(window);
        window->state().modified = true;
        // The folder disappears after the image was read, so the save fails on a path that was
        // good when the window opened.
        QVERIFY(QDir(subfolder).removeRecursively());
        ModalAnswerer answerer(clickMessageButton(QMessageBox::Ok));
        chooseMenuItem(*window, commandSave);
        QTRY_VERIFY(answerer.answered());
        // The message says why, after the program's own words.
        QVERIFY2(answerer.dialogText().startsWith(QStringLiteral("Error writing file ") +
                                                  QString::fromStdString(path) + ": "),
                 qPrintable(answerer.dialogText()));
        // After the failure the old name is dropped, but the image stays in memory and still
        // counts as changed, so the work can be saved under another name and closing still asks.
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvane - (Untitled)"));
        QCOMPARE(window->state().imageFileName, std::string());
        QCOMPARE(window->state().modified, true);
        QCOMPARE(theImage.isPresent(), 1u);
    }

    void quitFromMenuClosesWindow() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        // Quit goes the same way as closing the window: nothing was changed, so no question comes
        // up, and the settings are written.
        chooseMenuItem(*window, commandQuit);
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(QFile::exists(QString::fromStdString(configFile("QUORVANE.INI"))));
    }

    void saveAsOverExistingFileAsksFirst() {
        std::string existing = folder + "/existing.img";
        QFile file(QString::fromStdString(existing));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        // The file name is chosen first, and the question about the existing file comes after it,
        // within the same menu command.
        ModalAnswerer saveAs(chooseFile(QString::fromStdString(existing)), "QFileDialog");
        ModalAnswerer overwrite(clickMessageButton(QMessageBox::No), "QMessageBox");
        chooseMenuItem(*window, commandSaveAs);
        QTRY_VERIFY(overwrite.answered());
        QVERIFY(saveAs.answered());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
        // A No leaves the window on its old file; the chosen name must not become the current one,
        // or the next Save would overwrite the file that was just spared.
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Quorvane - ") + QString::fromStdString(sampleImage));
    }

    void smallFontStillGivesSixteenPixelItems() {
        // A height of 8 pixels is well below the smallest row. The row stays at 16 pixels while
        // the font may be smaller, and the width that the tab columns are measured in must not
        // drop to 0.
        settings.listFontDescription.height = -8;
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        QCOMPARE(window->listBox()->itemHeight(), 16);
        QCOMPARE(window->listBox()->itemRect(0).height(), 16);
        QVERIFY(window->listBox()->tabUnit() > 0);
    }

    void centreWindowOverParentAndOnScreen() {
        auto window = openWindow();
        QVERIFY(window);
        window->move(100, 80);
        window->resize(500, 300);
        QDialog dialog(window.get());
        dialog.resize(200, 100);
        centreWindow(&dialog);
        QRect parent = window->frameGeometry();
        // The outer frames are compared, title bars included. With a parent 500 wide and a dialog
        // 200 wide, leaving frames aside, the dialog begins 150 pixels from the parent's left
        // edge.
        QCOMPARE(dialog.frameGeometry().topLeft(),
                 QPoint(parent.left() + (parent.width() - dialog.frameGeometry().width()) / 2,
                        parent.top() + (parent.height() - dialog.frameGeometry().height()) / 2));
        // A parent off the top left keeps the window on the screen.
        window->move(-400, -250);
        // Centred over this parent the dialog would start near -250, -150, outside the screen, so
        // it is moved to the corner at 0, 0.
        centreWindow(&dialog);
        QCOMPARE(dialog.frameGeometry().topLeft(), QPoint(0, 0));
    }

    void layoutKeepsToolbarListAndPanel() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        window->resize(700, 400);
        // Waits until the resize has reached the client area; the positions read below are those
        // of the new layout.
        QTRY_COMPARE(window->clientArea()->width(), 700);
        int height = window->clientArea()->height();
        QCOMPARE(window->toolbar()->geometry(), QRect(0, 0, 700, 29));
        QCOMPARE(window->statusRect().height(), statusPanelHeight(window->lineHeight()));
        // bottom() of a QRect is its last row, so in an area of a given height the lowest is
        // height - 1.
        QCOMPARE(window->statusRect().bottom(), height - 1);
        // The bar takes rows 0 to 28, the list starts at 29 and ends right above the panel, so the
        // three fill the area without a gap or an overlap.
        QCOMPARE(window->listBox()->geometry(), QRect(0, 29, 700, window->statusRect().top() - 29));
    }
};

// Makes the main function with a QApplication, which the widgets need. The class is declared in a
// source file, so its meta-object code has to be included after it.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
