// SPDX-License-Identifier: GPL-3.0-or-later
// The directory browser: the folder tree of the current path, moving down and up, the
// drive box of mounted file systems, Make..., OK and Cancel, odd folder names, and the
// process's working directory left alone.

#include "gui_test_support.h"

#include "resources/resource_ids.h"
#include "shell/gui/directory_browser.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the directory browser against real folders made in a scratch directory. A list row is
// read back as text, kind and depth, so a whole list can be compared with an expected one; the
// tests then move by double clicks, by opening rows directly or through the drive box, and compare
// the current folder. The base folder is made once and shared, so a test that adds to it removes
// its additions at the end. Modal boxes are met by answerers armed before the click that opens
// them.
struct Row {
    QString text;
    int kind;
    int depth;
    // Compares all three fields, which lets QCOMPARE take single rows and whole lists.
    bool operator==(const Row&) const = default;
};

QList<Row> rowsOf(const DirectoryBrowser& browser) {
    QList<Row> rows;
    QListWidget* list = browser.folderList();
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        rows.push_back({item->text(), item->data(DirectoryBrowser::kindRole).toInt(),
                        item->data(DirectoryBrowser::depthRole).toInt()});
    }
    return rows;
}

// Searches from the top, so a path row wins over a subfolder of the same name; -1 when no row has
// the text.
int rowNamed(const DirectoryBrowser& browser, const QString& text) {
    QListWidget* list = browser.folderList();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) return i;
    return -1;
}

void doubleClickRow(DirectoryBrowser& browser, int row) {
    QListWidget* list = browser.folderList();
    QRect rect = list->visualItemRect(list->item(row));
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

std::string workingDirectory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

} // namespace

// Has to stand at global scope, after Row is complete.
Q_DECLARE_METATYPE(Row)

class DirectoryBrowserTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir scratch;
    QString base;        // scratch/data/letters holds A, b and c; "link" is a symbolic link
    QList<Row> pathRows; // the rows from "/" down to base's parent

    void makeFolders() {
        // Made in the order c, A, b, so a list in order of creation can't pass for a sorted one.
        QDir().mkpath(base + QStringLiteral("/c"));
        QDir().mkpath(base + QStringLiteral("/A/deeper"));
        QDir().mkpath(base + QStringLiteral("/b"));
        QDir().mkpath(base + QStringLiteral("/.hidden"));
        // The link leads to a real folder, so a browser that followed links would list it.
        QFile::link(base + QStringLiteral("/c"), base + QStringLiteral("/link"));
        QFile file(base + QStringLiteral("/a-file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

  private slots:
    void initTestCase() {
        QVERIFY2(!QFontInfo(QApplication::font()).family().isEmpty(), "no usable font");
        QVERIFY(scratch.isValid());
        // The temporary folder may itself lie behind a symbolic link, while the browser's folder
        // is compared as a resolved path. Only scratch is resolved, because canonicalFilePath
        // gives an empty string for a path that doesn't exist yet.
        base = QFileInfo(scratch.path()).canonicalFilePath() + QStringLiteral("/data/letters");
        makeFolders();
        QStringList parts = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        pathRows.push_back({QStringLiteral("/"), DirectoryBrowser::pathKind, 0});
        // Stops before the last part, which is the current folder and has another kind. For
        // /tmp/x/data/letters the rows are "/" at 0, tmp at 1, x at 2 and data at 3.
        for (int i = 0; i + 1 < parts.size(); ++i)
            pathRows.push_back({parts[i], DirectoryBrowser::pathKind, i + 1});
    }

    void showsThePathThenTheSubfolders() {
        DirectoryBrowser browser(base.toStdString(), nullptr);
        // With one row for each level from 0, the number of path rows is both the depth of the
        // current folder and its row index, which is why the current row is compared with it
        // below.
        int depth = int(pathRows.size());
        QList<Row> expected = pathRows;
        expected.push_back({QStringLiteral("letters"), DirectoryBrowser::currentKind, depth});
        // Sorted without regard to case; no hidden folder, no link, no file.
        for (const char* name : {"A", "b", "c"})
            expected.push_back({QLatin1String(name), DirectoryBrowser::subfolderKind, depth + 1});
        QCOMPARE(rowsOf(browser), expected);
        QCOMPARE(browser.folderList()->currentRow(), depth);
        auto* label = qobject_cast<QLabel*>(browser.control(controlBrowserPath));
        QCOMPARE(label->toolTip(), base);
        // A long path may be shortened with an ellipsis; what is left without it must be the end
        // of the full path, which the tool tip holds.
        QVERIFY(base.endsWith(label->text().remove(QChar(0x2026))));
        // isHidden() asks whether the control itself was hidden; isVisible() would be false for
        // every control here, as the browser isn't shown.
        QVERIFY(browser.control(controlBrowserNetwork)->isHidden());
        QCOMPARE(browser.windowTitle(), QStringLiteral("Path"));
    }

    void theRootIsTheCurrentFolderThere() {
        DirectoryBrowser browser("/", nullptr);
        QList<Row> rows = rowsOf(browser);
        QVERIFY(!rows.isEmpty());
        // The outer parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE(rows[0], (Row{QStringLiteral("/"), DirectoryBrowser::currentKind, 0}));
        // What lies below the root differs between machines, so only the kind of these rows is
        // checked.
        for (int i = 1; i < rows.size(); ++i)
            QCOMPARE(rows[i].kind, int(DirectoryBrowser::subfolderKind));
    }

    void movesDownAndUp() {
        std::string before = workingDirectory();
        DirectoryBrowser browser(base.toStdString(), nullptr);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        // The current folder: nothing happens.
        doubleClickRow(browser, rowNamed(browser, QStringLiteral("letters")));
        QCOMPARE(QString::fromStdString(browser.currentFolder()), base);
        // Down into a subfolder, then further down.
        doubleClickRow(browser, rowNamed(browser, QStringLiteral("A")));
        QCOMPARE(QString::fromStdString(browser.currentFolder()), base + QStringLiteral("/A"));
        doubleClickRow(browser, rowNamed(browser, QStringLiteral("deeper")));
        QCOMPARE(QString::fromStdString(browser.currentFolder()),
                 base + QStringLiteral("/A/deeper"));
        // Up to a folder on the path: the path is cut after it.
        doubleClickRow(browser, rowNamed(browser, QStringLiteral("data")));
        // The click on data drops letters, A and deeper from the path, leaving base's parent as
        // the current folder.
        QCOMPARE(QString::fromStdString(browser.currentFolder()), QFileInfo(base).path());
        // The folder data holds only letters. Being the last path row, data has the depth
        // pathRows.size() - 1, so letters comes one deeper, now as a subfolder.
        QCOMPARE(rowsOf(browser).last(),
                 (Row{QStringLiteral("letters"), DirectoryBrowser::subfolderKind,
                      int(pathRows.size())}));
        // The root.
        doubleClickRow(browser, 0);
        QCOMPARE(browser.currentFolder(), std::string("/"));
        QCOMPARE(workingDirectory(), before);
    }

    void okHandsBackTheFolderAndCancelKeepsThePath() {
        std::string before = workingDirectory();
        std::string path = base.toStdString();
        {
            ModalAnswerer answerer(
                [](QWidget* dialog) {
                    // The class name given to the answerer is what makes this cast valid.
                    auto* browser = static_cast<DirectoryBrowser*>(dialog);
                    // The browser moves into b before it is rejected, so the check covers a cancel
                    // after a move and not just an untouched dialog.
                    browser->openFolderRow(rowNamed(*browser, QStringLiteral("b")));
                    browser->reject();
                },
                "DirectoryBrowser");
            QVERIFY(!browseDirectory(nullptr, path));
            QVERIFY(answerer.answered());
        }
        QCOMPARE(QString::fromStdString(path), base);
        {
            ModalAnswerer answerer(
                [](QWidget* dialog) {
                    auto* browser = static_cast<DirectoryBrowser*>(dialog);
                    browser->openFolderRow(rowNamed(*browser, QStringLiteral("b")));
                    // OK goes through its button, so the button's connection is tested too.
                    qobject_cast<QPushButton*>(browser->control(controlOk))->click();
                },
                "DirectoryBrowser");
            QVERIFY(browseDirectory(nullptr, path));
            QVERIFY(answerer.answered());
        }
        QCOMPARE(QString::fromStdString(path), base + QStringLiteral("/b"));
        QCOMPARE(workingDirectory(), before);
    }

    void startsInTheNearestFolderThatExists() {
        // Three levels are missing here, and the browser has to climb past all of them to base.
        DirectoryBrowser browser((base + QStringLiteral("/no/such/folder")).toStdString(), nullptr);
        QCOMPARE(QString::fromStdString(browser.currentFolder()), base);
        // A file is no folder either.
        DirectoryBrowser onFile((base + QStringLiteral("/a-file")).toStdString(), nullptr);
        QCOMPARE(QString::fromStdString(onFile.currentFolder()), base);
    }

    void makeCreatesAFolder() {
        DirectoryBrowser browser(base.toStdString(), nullptr);
        ModalAnswerer answerer([](QWidget* dialog) {
            auto* box = qobject_cast<TemplateDialog*>(dialog);
            QTest::keyClicks(qobject_cast<QLineEdit*>(box->control(controlCreateDirName)),
                             QStringLiteral("made"));
            box->accept();
        });
        // The click returns only after the name box has closed, so the answerer must be armed by
        // now.
        qobject_cast<QPushButton*>(browser.control(controlBrowserMake))->click();
        QVERIFY(answerer.answered());
        QCOMPARE(answerer.dialogTitle(), QStringLiteral("Create Directory"));
        // Typed as "made", the folder is created as "MADE".
        QVERIFY(QFileInfo(base + QStringLiteral("/MADE")).isDir());
        // Row 0 is the root and -1 means not found, so a folder just made must come out above 0.
        QVERIFY(rowNamed(browser, QStringLiteral("MADE")) > 0);
        QCOMPARE(QString::fromStdString(browser.currentFolder()), base);
        QDir(base + QStringLiteral("/MADE")).removeRecursively();
    }

    // In a folder of many subfolders, the one just made is shown in its sorted place,
    // selected and scrolled into sight, the rest of the list as before.
    void makeShowsTheNewFolderSelectedInItsPlace() {
        const QString crowded = scratch.filePath(QStringLiteral("crowded"));
        // Two digits with a leading zero give folder00 to folder39, so the order of the texts is
        // also the order of the numbers.
        for (int i = 0; i < 40; ++i)
            QVERIFY(QDir().mkpath(crowded +
                                  QStringLiteral("/folder%1").arg(i, 2, 10, QLatin1Char('0'))));
        DirectoryBrowser browser(crowded.toStdString(), nullptr);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QListWidget* list = browser.folderList();
        // The first name sorts after folder39, at the very end; the second falls between folder20
        // and folder21. The same browser serves both, so the second round starts with the end of
        // the list selected and in sight and has to scroll back.
        for (const char* typed : {"zz", "folder20a"}) {
            ModalAnswerer answerer([typed](QWidget* dialog) {
                auto* box = qobject_cast<TemplateDialog*>(dialog);
                QTest::keyClicks(qobject_cast<QLineEdit*>(box->control(controlCreateDirName)),
                                 QLatin1String(typed));
                box->accept();
            });
            qobject_cast<QPushButton*>(browser.control(controlBrowserMake))->click();
            QVERIFY(answerer.answered());
            const QString made = QString::fromLatin1(typed).toUpper();
            const int row = rowNamed(browser, made);
            QVERIFY(row > 0);
            // In its place: the subfolders stay sorted without regard to case.
            QStringList subfolders;
            for (const Row& shown : rowsOf(browser))
                if (shown.kind == DirectoryBrowser::subfolderKind) subfolders << shown.text;
            // The list is compared with a sorted copy of itself, so the check needs no list of
            // expected names.
            QStringList sorted = subfolders;
            sorted.sort(Qt::CaseInsensitive);
            QCOMPARE(subfolders, sorted);
            // The current row, the selection and the scroll position are separate states of a Qt
            // list, so each is checked. The last is retried, as scrolling may wait for the layout.
            QCOMPARE(list->currentRow(), row);
            QVERIFY(list->item(row)->isSelected());
            QTRY_VERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(row))));
            // Making a folder selects it but doesn't enter it.
            QCOMPARE(QString::fromStdString(browser.currentFolder()),
                     QFileInfo(crowded).canonicalFilePath());
        }
        // Enter goes into it.
        QTest::keyClick(list, Qt::Key_Return);
        // The second round left FOLDER20A as the current row, and that is the row Return opens.
        QCOMPARE(QString::fromStdString(browser.currentFolder()),
                 QFileInfo(crowded).canonicalFilePath() + QStringLiteral("/FOLDER20A"));
        QDir(crowded).removeRecursively();
    }

    void makeRefusesWhatCantBeAFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("taken") << "C"; // made below for each row
        QTest::newRow("dot dot") << "..";
        QTest::newRow("slash") << "X/Y";
    }
    void makeRefusesWhatCantBeAFolder() {
        QFETCH(QString, name);
        QDir().mkpath(base + QStringLiteral("/C"));
        DirectoryBrowser browser(base.toStdString(), nullptr);
        // Counted after C was made, so the number already includes it and must not change when the
        // name is refused.
        int rowsBefore = browser.folderList()->count();
        // Two boxes follow one click: the name box and then the failure message. Both answerers
        // are armed first, and their class names make each wait for its own box.
        ModalAnswerer answerer(
            [&](QWidget* dialog) {
                auto* box = qobject_cast<TemplateDialog*>(dialog);
                qobject_cast<QLineEdit*>(box->control(controlCreateDirName))->setText(name);
                box->accept();
            },
            "TemplateDialog");
        ModalAnswerer failure(clickMessageButton(QMessageBox::Ok), "QMessageBox");
        qobject_cast<QPushButton*>(browser.control(controlBrowserMake))->click();
        QVERIFY(answerer.answered());
        // The message may come after the click has returned, so the event loop is run until it has
        // been answered.
        QTRY_VERIFY(failure.answered());
        // Only the beginning is compared; the reason after the colon is left open.
        QVERIFY(failure.dialogText().startsWith(
            QStringLiteral("The directorie %1 can't be created: ").arg(name)));
        QCOMPARE(browser.folderList()->count(), rowsBefore);
        // A browser that made missing parents on the way would leave X behind.
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/X")));
        QDir(base + QStringLiteral("/C")).removeRecursively();
    }

    void oddNamesAreShownSafelyAndStillEntered() {
        QString odd = scratch.filePath(QStringLiteral("odd"));
        QDir().mkpath(odd);
        std::string folder = QFileInfo(odd).canonicalFilePath().toStdString();
        std::string latin1 = folder + "/caf\xe9";            // not UTF-8
        std::string control = folder + "/two\nlines";        // a control character
        // The last escape ends at the r, which is no hex digit, so the name is three bytes
        // followed by "right".
        std::string flipped = folder + "/\xe2\x80\xaeright"; // turns the text around
        // The names are passed to mkdir as bytes, because a QString can't carry the byte that is
        // not valid UTF-8 unchanged.
        for (const std::string& path : {latin1, control, flipped})
            QCOMPARE(::mkdir(path.c_str(), 0755), 0);
        DirectoryBrowser browser(folder, nullptr);
        QStringList names;
        // The subfolders follow the row of the current folder, odd, so the names are collected
        // from the row after it.
        for (int i = rowNamed(browser, QStringLiteral("odd")) + 1;
             i < browser.folderList()->count(); ++i)
            names << browser.folderList()->item(i)->text();
        // One underscore stands for each character that can't be shown: the stray byte, the line
        // break, and the three bytes that form a single character.
        QCOMPARE(names, (QStringList{"caf_", "two_lines", "_right"}));
        browser.openFolderRow(rowNamed(browser, QStringLiteral("caf_")));
        // The row is found by its shown text, but the folder entered has the real bytes: "caf_"
        // leads to the name ending in E9.
        QCOMPARE(browser.currentFolder(), latin1);
        QCOMPARE(rowsOf(browser).last().text, QStringLiteral("caf_"));
        QVERIFY(!qobject_cast<QLabel*>(browser.control(controlBrowserPath))
                     ->toolTip()
                     .contains(QLatin1Char('\n')));
    }

    void driveBoxGoesToMountPoints() {
        DirectoryBrowser browser(base.toStdString(), nullptr);
        // The machine's own mounts are listed; the folder's own is the one shown.
        QVERIFY(browser.driveBox()->count() > 0);
        // The real mounts differ between machines, so only the presence of a list and of a choice
        // is checked.
        QVERIFY(browser.driveBox()->currentIndex() >= 0);

        // An ordinary folder that lies above base, used as a made-up mount point; nothing has to
        // be mounted for this test.
        std::string other = QFileInfo(scratch.path()).canonicalFilePath().toStdString() + "/data";
        std::vector<MountedFileSystem> mounts = {
            {"/", "/dev/sda1", "ext4", "SYSTEM", MountKind::fixed},
            {other, "/dev/sdb1", "vfat", "STICK", MountKind::removable},
            {"/no/such/mount", "/dev/sr0", "iso9660", "", MountKind::optical},
        };
        browser.setMounts(mounts);
        QComboBox* box = browser.driveBox();
        QCOMPARE(box->count(), 3);
        // The text is the mount point, two spaces and the label; with an empty label only the
        // mount point is left, as in the third entry.
        QCOMPARE(box->itemText(0), QStringLiteral("/  SYSTEM"));
        QCOMPARE(box->itemText(2), QStringLiteral("/no/such/mount"));
        // The root is above base as well, so the deepest mount point that holds the folder has to
        // win.
        QCOMPARE(box->currentIndex(), 1); // base lies below the second mount
        // A mount that can't be entered: the box goes back.
        box->setCurrentIndex(2);
        // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the test
        // sends it itself.
        emit box->activated(2);
        QCOMPARE(box->currentIndex(), 1);
        QCOMPARE(QString::fromStdString(browser.currentFolder()), base);
        box->setCurrentIndex(0);
        // This move succeeds, so the box stays on the chosen entry instead of going back.
        emit box->activated(0);
        QCOMPARE(browser.currentFolder(), std::string("/"));
        QCOMPARE(box->currentIndex(), 0);
        box->setCurrentIndex(1);
        emit box->activated(1);
        // Choosing a mount leads to the mount point itself, not back to base, the folder open
        // before.
        QCOMPARE(browser.currentFolder(), other);
    }
};

// Runs initTestCase first and then the other private slots in the order they are declared; a slot
// with a _data partner runs once for each of its rows.
QTEST_MAIN(DirectoryBrowserTest)
#include "tst_directory_browser.moc"
