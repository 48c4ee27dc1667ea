// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs of the file commands driven through the window: Preference..., Select...,
// Extract as..., Inject... and Create directory..., with their OK and Cancel paths and
// what they leave on disk, in the image and in the settings.

#include "gui_test_support.h"

#include "filelist/file_list_box.h"
#include "filelist/file_list_view.h"
#include "image/memory_image.h"
#include "resources/resource_ids.h"
#include "shell/gui/directory_browser.h"
#include "shell/gui/main_window.h"
#include "shell/gui/template_dialog.h"
#include "shell/settings.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

// A test here opens a window, sets up a ModalAnswerer whose callback plays the user, sends a
// command through the menu or toolbar, waits until the answerer has run, and then compares the
// outcome. The answerer has to exist before the command is sent, because a modal dialog holds up
// the code that opened it. Callbacks carry what they saw out in captured locals, and the test body
// does the checking. The global settings start from their defaults for every test and data row,
// while the scratch folder and the sample image path serve the whole run.
Q_DECLARE_METATYPE(ExtractMethod)

namespace {

// Gives null for a dialog of another class, which editOf and clickControl pass on instead of using
// it.
TemplateDialog* templateDialog(QWidget* dialog) { return qobject_cast<TemplateDialog*>(dialog); }

// Null when the dialog is no TemplateDialog or the control is no line edit. The callbacks below
// use the result directly, so the id has to be that of an edit in the open dialog.
QLineEdit* editOf(QWidget* dialog, int id) {
    TemplateDialog* box = templateDialog(dialog);
    return box ? qobject_cast<QLineEdit*>(box->control(id)) : nullptr;
}

// Does nothing when the id names no button, so a wrong id shows up only later, as a failed
// comparison or wait. A click flips a check box but only ever turns a radio button on.
void clickControl(QWidget* dialog, int id) {
    TemplateDialog* box = templateDialog(dialog);
    if (auto* button = box ? qobject_cast<QAbstractButton*>(box->control(id)) : nullptr)
        button->click();
}

// The answer of a multi-selection file dialog: the names typed in quotes, as a user does.
std::function<void(QWidget*)> chooseFiles(const QString& folder, const QStringList& names) {
    // The quotes keep the names apart in the single text field: alpha.dat and readme.txt become
    // "alpha.dat" "readme.txt".
    QStringList quoted;
    for (const QString& name : names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    // Folder and text are captured by value because the dialog opens after chooseFiles has
    // returned.
    return [folder, text = quoted.join(QLatin1Char(' '))](QWidget* dialog) {
        auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
        if (!fileDialog) return;
        // The folder comes first: the bare names typed below are looked up in the dialog's current
        // folder.
        fileDialog->setDirectory(folder);
        // fileNameEdit is the object name of the field inside Qt's own file dialog. A native
        // dialog has no such child, and the dialog would then stay unanswered.
        if (auto* edit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            edit->setText(text);
            QTest::keyClick(edit, Qt::Key_Return);
        }
    };
}

// Lists everything under the folder as relative paths, each directory with a trailing slash and
// before its contents, sorted by name within each level: docs/, docs/data.bin, docs/old/,
// docs/old/readme.txt. An empty folder gives an empty list, which the cancel test relies on.
QStringList filesBelow(const QString& folder) {
    QStringList found;
    QDir base(folder);
    // A std::function, since the lambda has to call itself by name. It captures itself by
    // reference, which holds because it runs only inside this function.
    std::function<void(const QString&)> walk = [&](const QString& path) {
        // QDir::System also brings in broken links and special files, so an unexpected one would
        // spoil the comparison. Names that begin with a dot are not listed.
        for (const QFileInfo& info : QDir(path).entryInfoList(
                 QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
            found << base.relativeFilePath(info.filePath()) +
                         (info.isDir() ? QStringLiteral("/") : QString());
            // isDir follows links, so a link to a folder is listed with a slash but not entered.
            // This keeps the walk inside the folder and free of loops.
            if (info.isDir() && !info.isSymLink()) walk(info.filePath());
        }
    };
    walk(folder);
    return found;
}

} // namespace

// Qt Test runs the private slots as tests in their declared order. The exceptions are
// initTestCase, which runs once at the start, init, which runs before every test and data row, and
// the slots ending in _data, which fill the table for the test of the same name.
class FileDialogsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir scratch;
    std::string sampleImage;
    // Borrowed from the test's own unique_ptr, so it is valid only while that local lives.
    // listedNames reads it and needs a window opened in the same test.
    MainWindow* shown = nullptr;

    // Without an argument the window has no image open, which commandsNeedAnImage depends on. The
    // result can be null, so tests check it before anything else.
    std::unique_ptr<MainWindow> openWindow(const std::string& image = {}) {
        auto window = showMainWindow(image);
        shown = window.get();
        return window;
    }

    // The leading :: reaches the helper of the test support; without it the name would find this
    // member, which takes no argument.
    QStringList listedNames() const { return ::listedNames(*shown); }

    // Clears what an earlier data row left under the same name: the three rows of
    // extractAsIntoAChosenFolder all use "extracted" and compare its whole content.
    QString freshFolder(const QString& name) {
        QString path = scratch.filePath(name);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }

  private slots:
    // A failed check here keeps the tests from running at all. The user folders are redirected
    // before the first window opens.
    void initTestCase() {
        QVERIFY2(!QFontInfo(QApplication::font()).family().isEmpty(), "no usable font");
        QVERIFY(scratch.isValid());
        useScratchUserFolders(scratch);
        sampleImage = makeSampleImage(scratch.path().toStdString());
        QVERIFY(!sampleImage.empty());
    }

    // Tests change the global settings freely and need not put them back, because this also runs
    // between the rows of one test.
    void init() { settings = defaultSettings(); }

    void commandsNeedAnImage_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("select") << int(commandSelect);
        QTest::newRow("extract") << int(commandExtract);
        QTest::newRow("extract as") << int(commandExtractAs);
        QTest::newRow("inject") << int(commandInject);
        QTest::newRow("create directory") << int(commandCreateDirectory);
    }
    void commandsNeedAnImage() {
        QFETCH(int, command);
        auto window = openWindow();
        QVERIFY(window);
        // No dialog class is asked for, so the check of dialogClass below proves that a message
        // box came up and not the command's own dialog.
        ModalAnswerer answerer(clickMessageButton(QMessageBox::Ok));
        chooseMenuItem(*window, uint16_t(command));
        QTRY_VERIFY(answerer.answered());
        QCOMPARE(answerer.dialogClass(), QStringLiteral("QMessageBox"));
        QCOMPARE(answerer.dialogText(), QStringLiteral("This operation need an open image"));
    }

    void preferencesShowAndStoreTheSettings() {
        auto window = openWindow();
        QVERIFY(window);
        // Set before the command is chosen, so that the dialog shows them when it opens.
        // truncateImage and longNames are left at their defaults, which the callback expects to be
        // on and off.
        settings.verifyWrite = true;
        settings.confirmOverwrite = false;
        settings.extractPath = "/old/path";
        settings.extractMethod = ExtractMethod::FLAT;
        settings.keepReadRecord = true;
        bool shownRight = false;
        ModalAnswerer answerer([&](QWidget* dialog) {
            TemplateDialog* box = templateDialog(dialog);
            // Collected in a bool and checked after the wait: a failed QVERIFY inside the callback
            // would leave only the callback, with the dialog still open.
            shownRight = box->isButtonChecked(controlVerifyWrite) &&
                         !box->isButtonChecked(controlConfirmOverwrite) &&
                         box->isButtonChecked(controlTruncateImage) &&
                         !box->isButtonChecked(controlLongNames) &&
                         box->isButtonChecked(controlKeepReadRecord) &&
                         box->isButtonChecked(controlMethodFlat) &&
                         editOf(dialog, controlExtractPath)->text() == QStringLiteral("/old/path");
            // Each click flips what was shown: verifyWrite and keepReadRecord go from on to off,
            // confirmOverwrite and longNames from off to on. truncateImage is not touched and must
            // still be on after OK.
            clickControl(dialog, controlVerifyWrite);
            clickControl(dialog, controlConfirmOverwrite);
            clickControl(dialog, controlLongNames);
            clickControl(dialog, controlKeepReadRecord);
            clickControl(dialog, controlMethodCreate);
            // A folder that does not exist is taken as typed.
            editOf(dialog, controlExtractPath)->setText(QStringLiteral("/no/such/folder"));
            clickControl(dialog, controlOk);
        });
        chooseMenuItem(*window, commandPreference);
        QTRY_VERIFY(answerer.answered());
        QCOMPARE(answerer.dialogTitle(), QStringLiteral("Preference"));
        QVERIFY(shownRight);
        QVERIFY(!settings.verifyWrite);
        QVERIFY(settings.confirmOverwrite);
        QVERIFY(settings.truncateImage);
        QVERIFY(settings.longNames);
        QVERIFY(!settings.keepReadRecord);
        // The list follows the setting at once.
        QVERIFY(window->fileList().longNames());
        settings.longNames = false;
        QCOMPARE(settings.extractMethod, ExtractMethod::CREATE);
        QCOMPARE(settings.extractPath, std::string("/no/such/folder"));
    }

    void preferencesCancelledChangeNothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel") << false;
        QTest::newRow("escape") << true;
    }
    void preferencesCancelledChangeNothing() {
        QFETCH(bool, escape);
        auto window = openWindow();
        QVERIFY(window);
        // A copy taken before the dialog opens, to compare with once it has been cancelled.
        Settings before = settings;
        QString browsed = freshFolder(QStringLiteral("browsed"));
        // The browser confirms a folder: only the field changes, until OK.
        ModalAnswerer browser(
            [&](QWidget* dialog) {
                // The cast holds because this answerer asks for the class DirectoryBrowser only.
                // The class names keep the two answerers apart, as the browser opens while the
                // callback of the other is still running.
                static_cast<DirectoryBrowser*>(dialog)->enterFolder(browsed.toStdString());
                clickControl(dialog, controlOk);
            },
            "DirectoryBrowser");
        QString fieldAfterBrowse;
        ModalAnswerer answerer(
            [&](QWidget* dialog) {
                // Walks the ids as one unbroken range, so the controls between these two have to
                // keep consecutive numbers. An id that is no button is passed over by
                // clickControl.
                for (int id = controlIgnoreUnusedOnRead; id <= controlKeepReadRecord; ++id)
                    clickControl(dialog, id);
                clickControl(dialog, controlMethodCreate);
                clickControl(dialog, controlBrowse);
                // Read straight after the click, which works because the click returns only once
                // the browser has closed.
                fieldAfterBrowse = editOf(dialog, controlExtractPath)->text();
                if (escape)
                    QTest::keyClick(dialog, Qt::Key_Escape);
                else
                    clickControl(dialog, controlCancel);
            },
            "TemplateDialog");
        chooseMenuItem(*window, commandPreference);
        QTRY_VERIFY(answerer.answered());
        QVERIFY(browser.answered());
        // The browser hands back the folder with symbolic links resolved, so the expected path is
        // resolved too; the temporary folder may itself lie behind a link.
        QCOMPARE(fieldAfterBrowse, QFileInfo(browsed).canonicalFilePath());
        QCOMPARE(settings.extractPath, before.extractPath);
        QCOMPARE(settings.extractMethod, before.extractMethod);
        QCOMPARE(settings.verifyWrite, before.verifyWrite);
        QCOMPARE(settings.ignoreUnusedOnRead, before.ignoreUnusedOnRead);
        QCOMPARE(settings.checkDiskBeforeWrite, before.checkDiskBeforeWrite);
        QCOMPARE(settings.confirmOverwrite, before.confirmOverwrite);
        QCOMPARE(settings.longNames, before.longNames);
        QCOMPARE(settings.keepReadRecord, before.keepReadRecord);
    }

    void browseCancelledKeepsThePathField() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        // A relative path that need not exist, so the test also shows that opening and leaving the
        // browser does not tidy up what was typed.
        settings.extractPath = "typed/by hand";
        ModalAnswerer browser(rejectDialog(), "DirectoryBrowser");
        QString fieldAfterBrowse;
        ModalAnswerer answerer(
            [&](QWidget* dialog) {
                clickControl(dialog, controlBrowse);
                fieldAfterBrowse = editOf(dialog, controlExtractPath)->text();
                clickControl(dialog, controlCancel);
            },
            "TemplateDialog");
        chooseMenuItem(*window, commandExtractAs);
        QTRY_VERIFY(answerer.answered());
        QVERIFY(browser.answered());
        QCOMPARE(answerer.dialogTitle(), QStringLiteral("Extract..."));
        QCOMPARE(fieldAfterBrowse, QStringLiteral("typed/by hand"));
    }

    void selectAndDeselectByPattern() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        FileListView& view = window->fileList();
        FileListBox* list = window->listBox();
        QString startPattern;
        // Counted after each button while the dialog is still open, since selecting and
        // deselecting act at once and do not close it.
        QList<uint32_t> counts;
        ModalAnswerer answerer([&](QWidget* dialog) {
            QLineEdit* edit = editOf(dialog, controlPattern);
            startPattern = edit->text();
            edit->setText(QStringLiteral("*.*"));
            clickControl(dialog, controlSelectButton);
            counts << view.selectedCount();
            edit->setText(QStringLiteral("*.txt"));
            clickControl(dialog, controlDeselectButton);
            counts << view.selectedCount();
            // Matching nothing changes nothing.
            edit->setText(QStringLiteral(".TXT"));
            clickControl(dialog, controlSelectButton);
            counts << view.selectedCount();
            clickControl(dialog, controlCancel);
        });
        chooseMenuItem(*window, commandSelect);
        QTRY_VERIFY(answerer.answered());
        QCOMPARE(answerer.dialogTitle(), QStringLiteral("Select Files"));
        QCOMPARE(startPattern, QStringLiteral("*.*"));
        QCOMPARE(listedNames(), (QStringList{"docs", "hello.bat", "readme.txt"}));
        // "*.*" takes all three entries, even docs, which has no dot; deselecting "*.txt" drops
        // readme.txt and leaves 2; ".TXT" matches nothing, so it stays at 2.
        QCOMPARE(counts, (QList<uint32_t>{3, 2, 2}));
        // The records and the box agree.
        for (int row = 0; row < list->itemCount(); ++row) {
            bool isText = listedNames()[row] == QStringLiteral("readme.txt");
            QCOMPARE(list->isItemSelected(row), !isText);
            // Selection is kept twice, in the box's rows and in the view's entries. Both use the
            // same index, and the entry holds it as a number, 0 or 1.
            QCOMPARE(view.entries()[size_t(row)].selected, isText ? 0u : 1u);
        }
        // The next time it starts with "*.*" again, from the toolbar.
        ModalAnswerer again([&](QWidget* dialog) {
            startPattern = editOf(dialog, controlPattern)->text();
            clickControl(dialog, controlCancel);
        });
        clickToolbarButton(*window, commandSelect);
        QTRY_VERIFY(again.answered());
        QCOMPARE(startPattern, QStringLiteral("*.*"));
    }

    void extractAsIntoAChosenFolder_data() {
        // The enum can be a column because of the Q_DECLARE_METATYPE at the top. The files column
        // has to be in the order filesBelow gives, where readme.txt comes before readme~1.txt
        // because '.' sorts before '~'.
        QTest::addColumn<ExtractMethod>("method");
        QTest::addColumn<int>("radio");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("numbered");
        // This method leaves docs out altogether: only the files of the root are written.
        QTest::newRow("ignore") << ExtractMethod::NONE << int(controlMethodNone)
                                << QStringList{"hello.bat", "readme.txt"} << false;
        // The flattened docs/old/readme.txt lands beside the root's under a numbered name,
        // and the user is told.
        QTest::newRow("flat") << ExtractMethod::FLAT << int(controlMethodFlat)
                              << QStringList{"data.bin", "hello.bat", "readme.txt", "readme~1.txt"}
                              << true;
        // Here the directories themselves are created, so both files named readme.txt keep their
        // names and no message is due.
        QTest::newRow("with pathname")
            << ExtractMethod::CREATE << int(controlMethodCreate)
            << QStringList{"docs/",     "docs/data.bin", "docs/old/", "docs/old/readme.txt",
                           "hello.bat", "readme.txt"}
            << false;
    }
    void extractAsIntoAChosenFolder() {
        QFETCH(ExtractMethod, method);
        QFETCH(int, radio);
        QFETCH(QStringList, files);
        QFETCH(bool, numbered);
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        QString target = freshFolder(QStringLiteral("extracted"));
        ModalAnswerer answerer([&](QWidget* dialog) {
            editOf(dialog, controlExtractPath)->setText(target);
            clickControl(dialog, radio);
            clickControl(dialog, controlOk);
        });
        // Held by pointer so that a fresh one can replace it for the second run; this one would go
        // on reporting that it was answered.
        auto told =
            std::make_unique<ModalAnswerer>(clickMessageButton(QMessageBox::Ok), "QMessageBox");
        clickToolbarButton(*window, commandExtractAs);
        QTRY_VERIFY(answerer.answered());
        if (numbered) {
            // Only the flat row brings up this message. It has to be answered before the files are
            // compared.
            QTRY_VERIFY(told->answered());
            QVERIFY(told->dialogText().contains(QStringLiteral("numbered name")));
        }
        // OK stores the folder and the method in the settings, which is what lets the later
        // Extract run without a dialog.
        QCOMPARE(settings.extractPath, target.toStdString());
        QCOMPARE(settings.extractMethod, method);
        QCOMPARE(filesBelow(target), files);
        QFile bat(target + QStringLiteral("/hello.bat"));
        QVERIFY(bat.open(QIODevice::ReadOnly));
        QCOMPARE(bat.readAll(), QByteArray("@echo off\r\n"));
        for (const QString& file : files) {
            struct stat info {};
            // lstat looks at the entry itself, so a link would not pass for the file it points to.
            // 0111 is the execute bit of owner, group and others: mode 0644 gives 0, mode 0755
            // would give 0111 and fail.
            QCOMPARE(::lstat(QString(target + QLatin1Char('/') + file).toUtf8().constData(), &info),
                     0);
            if (S_ISREG(info.st_mode)) QCOMPARE(info.st_mode & 0111, 0u);
        }
        // Extract afterwards goes the same way without asking.
        QDir(target).removeRecursively();
        // The folder is emptied first, because otherwise the files of the first run would satisfy
        // the wait below at once.
        QDir().mkpath(target);
        told = std::make_unique<ModalAnswerer>(clickMessageButton(QMessageBox::Ok), "QMessageBox");
        chooseMenuItem(*window, commandExtract);
        QTRY_COMPARE(filesBelow(target), files);
        if (numbered) QTRY_VERIFY(told->answered());
    }

    void extractAsCancelledWritesNothing() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        QString target = freshFolder(QStringLiteral("untouched"));
        settings.extractPath = target.toStdString();
        ModalAnswerer answerer([&](QWidget* dialog) {
            editOf(dialog, controlExtractPath)
                ->setText(scratch.filePath(QStringLiteral("elsewhere")));
            clickControl(dialog, controlMethodCreate);
            clickControl(dialog, controlCancel);
        });
        chooseMenuItem(*window, commandExtractAs);
        QTRY_VERIFY(answerer.answered());
        // Lets work that is already queued run before the checks. A repeated check would not help,
        // as "nothing was written" is true from the start.
        handlePostedEvents();
        QCOMPARE(settings.extractPath, target.toStdString());
        QCOMPARE(settings.extractMethod, ExtractMethod::NONE);
        QVERIFY(filesBelow(target).isEmpty());
        QVERIFY(!QFileInfo::exists(scratch.filePath(QStringLiteral("elsewhere"))));
    }

    void injectSeveralFilesOneFailing_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("listed");
        // The files are taken in the order alpha.dat, readme.txt, gamma.dat, and the second fails.
        // OK goes on to gamma.dat; Cancel stops there but keeps alpha.dat, which is already in.
        QTest::newRow("ok goes on")
            << int(QMessageBox::Ok)
            << QStringList{"docs", "alpha.dat", "gamma.dat", "hello.bat", "readme.txt"};
        QTest::newRow("cancel stops")
            << int(QMessageBox::Cancel)
            << QStringList{"docs", "alpha.dat", "hello.bat", "readme.txt"};
    }
    void injectSeveralFilesOneFailing() {
        QFETCH(int, answer);
        QFETCH(QStringList, listed);
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        QString source = freshFolder(QStringLiteral("to-inject"));
        for (const char* name : {"alpha.dat", "readme.txt", "gamma.dat"}) {
            QFile file(source + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(700, 'q'));
        }
        // readme.txt is in the image already: it is never replaced.
        ModalAnswerer files(chooseFiles(source, {"alpha.dat", "readme.txt", "gamma.dat"}),
                            "QFileDialog");
        ModalAnswerer failure(clickMessageButton(answer), "QMessageBox");
        clickToolbarButton(*window, commandInject);
        QTRY_VERIFY(files.answered());
        QTRY_VERIFY(failure.answered());
        QCOMPARE(files.dialogTitle(), QStringLiteral("Inject"));
        // The program's message, then what stopped this file.
        QCOMPARE(failure.dialogText(),
                 QStringLiteral("The file %1/readme.txt can't be injected: an entry of that name "
                                "exists: the entry README.TXT")
                     .arg(source));
        // Repeated until it holds, because gamma.dat goes in only after the failure box has
        // closed. The image counts as modified in both rows, since alpha.dat was injected either
        // way.
        QTRY_COMPARE(listedNames(), listed);
        QVERIFY(window->state().modified);
    }

    void injectOneFailingFileAsksOnlyOk() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        QString source = freshFolder(QStringLiteral("one"));
        QFile file(source + QStringLiteral("/hello.bat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Closing without writing leaves an empty file on disk. Its name is taken in the image, so
        // the injection has to fail.
        file.close();
        ModalAnswerer files(chooseFiles(source, {"hello.bat"}), "QFileDialog");
        bool onlyOk = false;
        ModalAnswerer failure(
            [&](QWidget* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                // Compares the whole set of buttons, so an added Cancel would make it false. With
                // a single file there is nothing left to stop.
                onlyOk = box->standardButtons() == QMessageBox::Ok;
                box->button(QMessageBox::Ok)->click();
            },
            "QMessageBox");
        chooseMenuItem(*window, commandInject);
        QTRY_VERIFY(failure.answered());
        QVERIFY(onlyOk);
        QVERIFY(!window->state().modified);
    }

    void injectCancelledChangesNothing() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        ModalAnswerer files(rejectDialog(), "QFileDialog");
        chooseMenuItem(*window, commandInject);
        QTRY_VERIFY(files.answered());
        handlePostedEvents();
        QVERIFY(!window->state().modified);
        QCOMPARE(listedNames(), (QStringList{"docs", "hello.bat", "readme.txt"}));
    }

    void createDirectoryTypedInCapitals() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        QString typed;
        ModalAnswerer answerer([&](QWidget* dialog) {
            QLineEdit* edit = editOf(dialog, controlCreateDirName);
            // Sent as key presses, so the field treats them as it would a user's typing and turns
            // them into capitals. The text is 12 characters long, 7 + 1 + 4, which just fills the
            // field.
            QTest::keyClicks(edit, QStringLiteral("letters.oldx"));
            QTest::keyClicks(edit, QStringLiteral("y")); // a 13th character can't be typed
            typed = edit->text();
            clickControl(dialog, controlOk);
        });
        chooseMenuItem(*window, commandCreateDirectory);
        QTRY_VERIFY(answerer.answered());
        QCOMPARE(answerer.dialogTitle(), QStringLiteral("Create Directory"));
        QCOMPARE(typed, QStringLiteral("LETTERS.OLDX"));
        // An 8.3 name has room for three characters after the dot, so the x of OLDX is dropped.
        // The list shows the name in lower case.
        QTRY_VERIFY(listedNames().contains(QStringLiteral("letters.old")));
        QVERIFY(window->state().modified);
    }

    void createDirectoryRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cause");
        // The image already has docs and hello.bat, and a file blocks a directory name just as
        // another directory does.
        QTest::newRow("taken") << "DOCS"
                               << "an entry of that name exists";
        QTest::newRow("taken by a file") << "HELLO.BAT"
                                         << "an entry of that name exists";
        QTest::newRow("only dots") << "..."
                                   << "the name can't be stored in a FAT directory";
        QTest::newRow("blank") << "   "
                               << "the name can't be stored in a FAT directory";
    }
    void createDirectoryRefused() {
        QFETCH(QString, name);
        QFETCH(QString, cause);
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        // Both answerers wait at the same time, so each names its class: one fills in the dialog,
        // the other closes the message that follows.
        ModalAnswerer answerer(
            [&](QWidget* dialog) {
                editOf(dialog, controlCreateDirName)->setText(name);
                clickControl(dialog, controlOk);
            },
            "TemplateDialog");
        ModalAnswerer failure(clickMessageButton(QMessageBox::Ok), "QMessageBox");
        chooseMenuItem(*window, commandCreateDirectory);
        QTRY_VERIFY(failure.answered());
        // Only the start is compared, as the message may go on after the cause, for example with
        // the entry that has the name.
        QVERIFY2(failure.dialogText().startsWith(
                     QStringLiteral("The directorie %1 can't be created: %2").arg(name, cause)),
                 qPrintable(failure.dialogText()));
        QVERIFY(!window->state().modified);
        QCOMPARE(listedNames(), (QStringList{"docs", "hello.bat", "readme.txt"}));
    }

    void createDirectoryCancelled() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        ModalAnswerer answerer([&](QWidget* dialog) {
            // NEW is a name that could be created, so only Escape keeps it out of the image.
            editOf(dialog, controlCreateDirName)->setText(QStringLiteral("NEW"));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        chooseMenuItem(*window, commandCreateDirectory);
        QTRY_VERIFY(answerer.answered());
        handlePostedEvents();
        QVERIFY(!window->state().modified);
        QCOMPARE(listedNames(), (QStringList{"docs", "hello.bat", "readme.txt"}));
    }
};

// Supplies main with a QApplication and runs the slots. The .moc include that follows is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FileDialogsTest)
#include "tst_file_dialogs.moc"
