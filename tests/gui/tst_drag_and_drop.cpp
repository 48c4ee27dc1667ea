// SPDX-License-Identifier: GPL-3.0-or-later
// Drag and drop offscreen: files dropped on the window (opened as the image or injected,
// and what is refused), the threshold that tells a click from a drag, and drags out of
// the list onto a window of the test's own, which sees what a receiver would.

#include "gui_test_support.h"

#include "filelist/drag_threshold.h"
#include "filelist/drop_targets.h"
#include "filelist/file_drag_out.h"
#include "filelist/file_drop_receiver.h"
#include "filelist/file_list_box.h"
#include "filelist/file_list_view.h"
#include "image/extract.h"
#include "image/memory_image.h"
#include "resources/pictures.h"
#include "resources/resource_ids.h"
#include "shell/gui/main_window.h"
#include "shell/gui/template_dialog.h"
#include "shell/settings.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// A window of another program, as the drag out sees it: under every point, or nowhere.
// At the drop it reads every file it is given, as a receiver would at that moment.
struct ReceivingWindow : DropTargets {
    // When false, windowAt gives 0 for every point, which stands for a drag over no window at all.
    // Tests change it between drags.
    bool present = true;
    bool takes = true;
    // Counts the questions put to takesFiles. A count of 0 after a gesture shows that it never
    // reached the point of looking for a receiver.
    int asked = 0;
    QList<QUrl> delivered;
    QList<QByteArray> contents; // each file's bytes at the moment of the drop; empty: missing
    QList<QDateTime> times;

    Window windowAt(const QPoint&) override { return present ? 7 : 0; }
    // Counts before it decides, so a refusal counts too. The handle must be the 7 that windowAt
    // gave: a drag that lost it on the way would be refused even with takes set.
    bool takesFiles(Window window, const QPoint&, unsigned long) override {
        ++asked;
        return window == 7 && takes;
    }
    // Reading here, inside the call, is what proves that the extraction was finished before the
    // drop: a file written later would leave an empty entry in contents. The three lists are
    // filled in step, so one index means the same file in each.
    bool deliver(Window, const QPoint&, const QList<QUrl>& files, unsigned long) override {
        delivered = files;
        for (const QUrl& url : files) {
            QFile file(url.toLocalFile());
            // A file that exists but holds nothing gives the same empty array as a missing one, so
            // tests compare with bytes that are not empty.
            contents << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
            times << QFileInfo(url.toLocalFile()).lastModified();
        }
        return true;
    }
};

// Sends a drag over the list and its drop, as a file manager's drag arrives; true when
// the window took the drop.
bool dropUrls(MainWindow& window, const QList<QUrl>& urls,
              Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    // The events are sent straight to the viewport, with the point in its own coordinates.
    // sendEvent returns once the handlers have run, so whether the event was accepted can be read
    // right after it.
    QWidget* target = window.listBox()->viewport();
    QMimeData data;
    data.setUrls(urls);
    QPoint point = target->rect().center();
    // The enter has to come first: Qt hands a drop to the widget that accepted the enter before
    // it. A drop event starts out ignored, so an accepted one was taken by a handler.
    QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(point), actions, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The action must be a copy as well. With both actions on offer, a window that took the drop
    // as a move would still give false here, because a move lets the sender delete its file.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// Builds an answer for a ModalAnswerer: it types the folder, clicks the button with the control id
// given as method, then accepts. Folder and method are captured by value, since the answer runs
// long after this call has returned.
std::function<void(QWidget*)> extractInto(const QString& folder, int method = controlMethodCreate) {
    return [folder, method](QWidget* dialog) {
        auto* box = qobject_cast<TemplateDialog*>(dialog);
        // A dialog of another type is left open and untouched.
        if (!box) return;
        if (auto* edit = qobject_cast<QLineEdit*>(box->control(controlExtractPath)))
            edit->setText(folder);
        if (auto* button = qobject_cast<QAbstractButton*>(box->control(method))) button->click();
        box->accept();
    };
}

// Answers message boxes one after the other with the buttons given, and keeps their texts.
struct MessageAnswers {
    // Polls rather than waiting for one box, so it also meets a box that opens from within the
    // same drop as the one before. The timer's callback holds this object's address, so the object
    // has to stay in place while the timer runs.
    QTimer timer;
    QStringList told;

    explicit MessageAnswers(QList<QMessageBox::StandardButton> buttons) {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, buttons] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Once every button is used, further boxes stay unanswered; this also keeps the index
            // below in range. With two buttons, a third box is not touched.
            if (!box || !box->isVisible() || told.size() >= buttons.size()) return;
            // The text is stored before the click because the click closes the box. It also sets
            // the index: for the first box told grows from 0 to 1 and button 0 is used. The box
            // must offer that button, as button() gives null for one it lacks.
            told << box->text();
            box->button(buttons.at(told.size() - 1))->click();
        });
        timer.start();
    }
};

// Replaces a file already there and gives back the path, or a null string when the file can't be
// opened or is written short. The bytes are on the disk by the time the caller has the path, as
// the QFile closes on return.
QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

} // namespace

// The folder and the sample image are made once and shared by all the tests, while settings and
// the open image are reset before each one. A test that wants its own window opens it through
// openWindow, and the helpers then act on that window.
class DragAndDropTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir scratch;
    std::string sampleImage;
    // The window opened last, not owned: the test holds it through the pointer that openWindow
    // returned. The helpers below follow this pointer, so they may be called only while that
    // window lives.
    MainWindow* shown = nullptr;

    // Without an image the window starts empty, which changes what a drop means: the first file is
    // opened instead of being injected. Tests check the result for null before using it.
    std::unique_ptr<MainWindow> openWindow(const std::string& image = {}) {
        auto window = showMainWindow(image);
        shown = window.get();
        return window;
    }

    // The leading :: is needed: without it the name would find this member, which takes no
    // argument, instead of the helper from the test support.
    QStringList listedNames() const { return ::listedNames(*shown); }

    // Gives -1 for a name that is not listed. The row is the name's place in the list, so it must
    // be looked up again after an injection: adding notes moves readme.txt from row 2 to row 3.
    int rowOf(const QString& name) const { return int(listedNames().indexOf(name)); }

    // Whatever an earlier test left under the name is deleted first, so that a check of the
    // folder's content sees this test's files alone.
    QString freshFolder(const QString& name) {
        QString path = scratch.filePath(name);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }

    // The bytes of a file of the image's current directory, through the core.
    QByteArray imageFileBytes(const QString& name) {
        // Matches the name as displayed, in lower case for an entry such as README.TXT. A missing
        // entry, a failed extraction and an empty file all give an empty array.
        for (const FileEntry& entry : shown->fileList().entries()) {
            if (QString::fromStdString(entry.displayName) != name) continue;
            // Emptied on each call, so neither an earlier read of the same name can be taken for
            // this one nor an old file stand in the way.
            QString folder = freshFolder(QStringLiteral("read-back"));
            std::string written;
            if (!extractFile(theImage, entry.nodeIndex, folder.toStdString(), &written)) return {};
            QFile file(QString::fromStdString(written));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }
        return {};
    }

    // Presses the left button on a row and moves by offset, as a hand does.
    void pressAndMove(int row, const QPoint& offset) {
        // Makes a single move, from the row's centre to the offset, and leaves the button down.
        // The caller must end the gesture with releaseAt, which counts its offset from the same
        // centre.
        QWidget* viewport = shown->listBox()->viewport();
        QPoint start = shown->listBox()->itemRect(row).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, start + offset);
    }

    void releaseAt(int row, const QPoint& offset) {
        QTest::mouseRelease(shown->listBox()->viewport(), Qt::LeftButton, {},
                            shown->listBox()->itemRect(row).center() + offset);
    }

    // The rows come in ascending order whatever order they were selected in, so tests can compare
    // with a sorted list.
    std::vector<int> selectedRows() const {
        std::vector<int> rows;
        for (int row = 0; row < shown->listBox()->itemCount(); ++row)
            if (shown->listBox()->isItemSelected(row)) rows.push_back(row);
        return rows;
    }

  private slots:
    void initTestCase() {
        QVERIFY2(!QFontInfo(QApplication::font()).family().isEmpty(), "no usable font");
        QVERIFY(scratch.isValid());
        sampleImage = makeSampleImage(scratch.path().toStdString());
        QVERIFY(!sampleImage.empty());
    }

    // Runs before each test and each data row. Both are globals that outlive a window: without
    // this, the extraction method chosen in one test or the path set in another would carry over
    // into the next.
    void init() {
        settings = defaultSettings();
        theImage.clear();
    }

    void thresholdTellsClickFromDrag_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("moved");
        QTest::addColumn<bool>("inside");
        QPoint at(100, 200);
        QTest::newRow("still") << at << at << true;
        // Together the rows pin down an area that is not symmetrical: 3 pixels to the left and up
        // but 2 to the right and down. For a press at (100, 200) it spans x 97 to 102 and y 197 to
        // 202, so 103 and 96 are outside.
        QTest::newRow("2 right, 2 down") << at << at + QPoint(2, 2) << true;
        QTest::newRow("3 left, 3 up") << at << at - QPoint(3, 3) << true;
        QTest::newRow("3 right") << at << at + QPoint(3, 0) << false;
        QTest::newRow("3 down") << at << at + QPoint(0, 3) << false;
        QTest::newRow("4 left") << at << at - QPoint(4, 0) << false;
        QTest::newRow("4 up") << at << at - QPoint(0, 4) << false;
        // Here the area reaches into negative coordinates, from -2 to 3, and must still hold the
        // point.
        QTest::newRow("by the screen's corner") << QPoint(1, 1) << QPoint(0, 0) << true;
        QTest::newRow("on a screen left of the first")
            << QPoint(-500, 10) << QPoint(-501, 11) << true;
    }

    void thresholdTellsClickFromDrag() {
        QFETCH(QPoint, press);
        QFETCH(QPoint, moved);
        QFETCH(bool, inside);
        QCOMPARE(dragThresholdAround(press).contains(moved), inside);
    }

    void droppedUrlsBecomeHostPathsOrReasons_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QString folder = scratch.path();
        // The accents check that the name survives the percent-encoding of a URL and comes back as
        // the same UTF-8 path.
        QString file = writeFile(scratch.filePath(QStringLiteral("été.txt")), "x");
        QTest::newRow("local file")
            << QUrl::fromLocalFile(file) << int(DroppedFile::hostFile) << file;
        // The host name localhost means this computer, so it gives the same path as a URL without
        // a host; the URL with a server name below is refused.
        QTest::newRow("localhost") << QUrl(QStringLiteral("file://localhost") + file)
                                   << int(DroppedFile::hostFile) << file;
        // A folder is refused on injection but still keeps its path, unlike the kinds below, which
        // have none.
        QTest::newRow("folder") << QUrl::fromLocalFile(folder) << int(DroppedFile::folder)
                                << folder;
        QTest::newRow("web") << QUrl(QStringLiteral("https://example.org/a.img"))
                             << int(DroppedFile::notLocal) << QString();
        QTest::newRow("other machine") << QUrl(QStringLiteral("file://server/share/a.img"))
                                       << int(DroppedFile::notLocal) << QString();
        // E9 is é in Latin-1, but as a lone byte it is not valid UTF-8. Such a name gets a kind of
        // its own rather than a path with a replaced character, which would name another file.
        QTest::newRow("not UTF-8") << QUrl(QStringLiteral("file:///tmp/caf%E9.txt"))
                                   << int(DroppedFile::notUtf8) << QString();
    }

    void droppedUrlsBecomeHostPathsOrReasons() {
        QFETCH(QUrl, url);
        QFETCH(int, kind);
        QFETCH(QString, path);
        std::vector<DroppedFile> files = droppedFilesOf({url});
        QCOMPARE(files.size(), size_t(1));
        QCOMPARE(int(files[0].kind), kind);
        QCOMPARE(QString::fromStdString(files[0].path), path);
        // The text to show must be there even when the path is empty, since the message about a
        // refused file has to name it.
        QVERIFY(!files[0].shown.isEmpty());
    }

    void oneImageDroppedOnEmptyWindowOpensIt() {
        auto window = openWindow();
        QVERIFY(window);
        QVERIFY(dropUrls(*window, {QUrl::fromLocalFile(QString::fromStdString(sampleImage))}));
        // Waits, as the drop event may return before the image is open and listed.
        QTRY_COMPARE(listedNames(), (QStringList{"docs", "hello.bat", "readme.txt"}));
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Quorvane - ") + QString::fromStdString(sampleImage));
        QVERIFY(!window->state().modified);
    }

    void imageDroppedOnModifiedImageAsksFirst() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        // Set by hand: the question depends on this flag, so no real change to the image is
        // needed.
        window->state().modified = true;
        std::string other = makeSampleImage(scratch.path().toStdString(), "other.img");
        {
            // The answerer must exist before the drop, because the message box runs its own event
            // loop and nothing after it in the test would run until it is closed.
            ModalAnswerer cancel(clickMessageButton(QMessageBox::Cancel), "QMessageBox");
            QVERIFY(dropUrls(*window, {QUrl::fromLocalFile(QString::fromStdString(other))}));
            QTRY_VERIFY(cancel.answered());
            QCOMPARE(cancel.dialogText(), QStringLiteral("Do you want save before closing"));
        }
        // Runs whatever is still queued, so that an image opened in spite of the Cancel would be
        // seen by the next two checks.
        handlePostedEvents();
        QVERIFY(window->state().modified);
        QCOMPARE(window->state().imageFileName, sampleImage);
        {
            ModalAnswerer no(clickMessageButton(QMessageBox::No), "QMessageBox");
            QVERIFY(dropUrls(*window, {QUrl::fromLocalFile(QString::fromStdString(other))}));
            // Waits for the new file name rather than for the answer, since the image is replaced
            // only after the question is closed.
            QTRY_COMPARE(window->state().imageFileName, other);
            QVERIFY(no.answered());
        }
        QVERIFY(!window->state().modified);
    }

    void severalFilesAreInjectedImagesToo() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        QString notes = writeFile(scratch.filePath(QStringLiteral("notes")), "no extension\n");
        // An image file among several is injected like any other.
        QString image = scratch.filePath(QStringLiteral("two.img"));
        QFile::remove(image);
        // Makes a 160 KB floppy image, small enough to be stored as a file inside the sample
        // image.
        QCOMPARE(runShell("mformat -C -f 160 -i " + shellQuoted(image.toStdString()) + " ::"), 0);
        QVERIFY(dropUrls(*window, {QUrl::fromLocalFile(notes), QUrl::fromLocalFile(image)}));
        QTRY_COMPARE(listedNames(),
                     (QStringList{"docs", "hello.bat", "notes", "readme.txt", "two.img"}));
        QVERIFY(window->state().modified);
        QCOMPARE(imageFileBytes(QStringLiteral("notes")), QByteArray("no extension\n"));
        QFile original(image);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // Compares with the file on the host byte for byte: the image must go in whole, not have
        // its own files unpacked.
        QCOMPARE(imageFileBytes(QStringLiteral("two.img")), original.readAll());
    }

    void namesThatChangeOnTheWayInAreTold() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        // Names in the image have at most 8 characters and a 3-character extension. The spaces go,
        // averylongfilenameindeed is cut to averylon, and data to dat.
        QString longName =
            writeFile(scratch.filePath(QStringLiteral("a very long file name indeed.data")), "x");
        QString plain = writeFile(scratch.filePath(QStringLiteral("plain.txt")), "y");
        // CON is a device name in DOS whatever extension follows, so the name gets an underscore:
        // con_.txt.
        QString device = writeFile(scratch.filePath(QStringLiteral("con.txt")), "z");
        ModalAnswerer ok(clickMessageButton(QMessageBox::Ok), "QMessageBox");
        QVERIFY(dropUrls(*window, {QUrl::fromLocalFile(longName), QUrl::fromLocalFile(plain),
                                   QUrl::fromLocalFile(device)}));
        QTRY_VERIFY(ok.answered());
        // One message for the drop, a line for each name that changed, none for the rest.
        QCOMPARE(ok.dialogText(),
                 QStringLiteral("These files are in the image under other names:\n"
                                "averylon.dat <- a very long file name indeed.data\n"
                                "con_.txt <- con.txt"));
        QCOMPARE(imageFileBytes(QStringLiteral("averylon.dat")), QByteArray("x"));
    }

    void refusedAndFailingFilesAreToldAndCancelStops() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        QString folder = freshFolder(QStringLiteral("a folder"));
        QString first = writeFile(scratch.filePath(QStringLiteral("first.txt")), "1");
        QString last = writeFile(scratch.filePath(QStringLiteral("last.txt")), "2");
        // The folder is told with its reason; OK goes on, and README.TXT is taken already.
        QString taken = writeFile(scratch.filePath(QStringLiteral("readme.txt")), "other");
        // Both boxes open within one drop: one answerer meets them in turn.
        MessageAnswers answers({QMessageBox::Ok, QMessageBox::Cancel});
        // The order matters. The folder brings the first box and OK goes on, first.txt goes in,
        // readme.txt brings the second box, and Cancel keeps last.txt from being tried.
        QVERIFY(dropUrls(*window, {QUrl::fromLocalFile(folder), QUrl::fromLocalFile(first),
                                   QUrl::fromLocalFile(taken), QUrl::fromLocalFile(last)}));
        QTRY_COMPARE(answers.told.size(), 2);
        QStringList told = answers.told;
        // Lets queued work run, so that a file injected after the Cancel would show up in the list
        // below.
        handlePostedEvents();
        QCOMPARE(told,
                 (QStringList{
                     QStringLiteral("The file ") + folder +
                         QStringLiteral(
                             " can't be injected: it is a folder, and only files can be dropped."),
                     QStringLiteral("The file ") + taken +
                         QStringLiteral(" can't be injected: an entry of that name exists: the "
                                        "entry README.TXT.")}));
        // What came before the Cancel is in; what came after is not.
        QCOMPARE(listedNames(), (QStringList{"docs", "first.txt", "hello.bat", "readme.txt"}));
        // The entry already there keeps its bytes: the refused file holds "other". The names clash
        // although one is in lower case and the entry is README.TXT.
        QCOMPARE(imageFileBytes(QStringLiteral("readme.txt")), QByteArray("Sample disk.\r\n"));
    }

    void remoteUrlIsToldWithItsReason() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        ModalAnswerer ok(clickMessageButton(QMessageBox::Ok), "QMessageBox");
        QVERIFY(dropUrls(*window, {QUrl(QStringLiteral("https://example.org/disk.img"))}));
        QTRY_VERIFY(ok.answered());
        QCOMPARE(ok.dialogText(),
                 QStringLiteral("The file https://example.org/disk.img can't be injected: "
                                "it is not a file of this computer."));
        QVERIFY(!window->state().modified);
    }

    void nonImageOnEmptyWindowSaysWhy() {
        auto window = openWindow();
        QVERIFY(window);
        // The name looks like an image's, so the refusal has to come from the content: 1000 bytes
        // don't even fill two sectors of 512.
        QString small =
            writeFile(scratch.filePath(QStringLiteral("small.img")), QByteArray(1000, '\0'));
        QString second = QString::fromStdString(sampleImage);
        ModalAnswerer ok(clickMessageButton(QMessageBox::Ok), "QMessageBox");
        // The first file is the one to open; the second is left alone.
        QVERIFY(dropUrls(*window, {QUrl::fromLocalFile(small), QUrl::fromLocalFile(second)}));
        QTRY_VERIFY(ok.answered());
        // Checks the start alone, up to the colon after which the reason follows.
        QVERIFY(ok.dialogText().startsWith(QStringLiteral("Error reading file ") + small +
                                           QStringLiteral(": ")));
        // Also shows that the second file was not opened in place of the first, as it is a good
        // image.
        QVERIFY(!theImage.isPresent());
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvane"));
    }

    void onlyCopiesAreTaken() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        QString file = writeFile(scratch.filePath(QStringLiteral("moved.txt")), "m");
        // A move would have the sender delete its file once we have it.
        QVERIFY(!dropUrls(*window, {QUrl::fromLocalFile(file)}, Qt::MoveAction));
        // A drop without any URL is refused even when a copy is offered.
        QVERIFY(!dropUrls(*window, {}, Qt::CopyAction));
        handlePostedEvents();
        QVERIFY(!window->state().modified);
    }

    void pressAndReleaseInsideThresholdIsAClick() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        // The window's drag takes ownership, and the plain pointer is kept to read the records. It
        // is valid as long as the window and these targets are.
        auto* receiver = new ReceivingWindow;
        window->dragOut()->setTargets(std::unique_ptr<DropTargets>(receiver));
        int row = rowOf(QStringLiteral("readme.txt"));
        // The farthest point right and down that still counts as a click.
        pressAndMove(row, QPoint(2, 2));
        QVERIFY(!window->dragOut()->isDragging());
        QVERIFY(selectedRows().empty()); // nothing happens before the release
        releaseAt(row, QPoint(2, 2));
        QCOMPARE(selectedRows(), std::vector<int>{row});
        QCOMPARE(window->fileList().selectedCount(), 1u);
        handlePostedEvents();
        // Checked after the queued events, so that a drag started late would be noticed.
        QCOMPARE(receiver->asked, 0);
    }

    void dragOfUnselectedEntryExtractsItAloneThenDrops() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        auto* receiver = new ReceivingWindow;
        window->dragOut()->setTargets(std::unique_ptr<DropTargets>(receiver));
        // A name without extension: the receiver gets the file as it is on the host.
        QString notes = writeFile(scratch.filePath(QStringLiteral("notes")), "no extension\n");
        QVERIFY(dropUrls(*window, {QUrl::fromLocalFile(notes)}));
        QTRY_VERIFY(listedNames().contains(QStringLiteral("notes")));
        // Another row is selected beforehand, to show that dragging an unselected entry replaces
        // the selection instead of adding to it.
        window->listBox()->setRowsSelected({rowOf(QStringLiteral("hello.bat"))}, true);
        // The file list's count follows the list box, so the test waits for it before the drag
        // relies on it.
        QTRY_COMPARE(window->fileList().selectedCount(), 1u);

        int row = rowOf(QStringLiteral("notes"));
        // The nearest point to the right that is outside the threshold, so this one move already
        // starts the drag.
        pressAndMove(row, QPoint(3, 0));
        QVERIFY(window->dragOut()->isDragging());
        QCOMPARE(selectedRows(), std::vector<int>{row});
        // Over a window that takes files, the pointer says so.
        QVERIFY(QApplication::overrideCursor());
        // One file is dragged, hence the cursor for a single file. The pixmaps are turned into
        // images because QPixmap has no comparison of its own.
        QCOMPARE(QApplication::overrideCursor()->pixmap().toImage(),
                 dropSingleCursor().pixmap().toImage());

        QString folder = freshFolder(QStringLiteral("dragged"));
        // Created before the release, so the signal can't be missed however early it comes.
        QSignalSpy ended(window->dragOut(), &FileDragOut::dragEnded);
        {
            // Whatever method is chosen, this extraction leaves directories out.
            ModalAnswerer extract(extractInto(folder, controlMethodCreate), "TemplateDialog");
            releaseAt(row, QPoint(40, 0));
            // The drag itself is over at the release, while dragEnded comes after the dialog is
            // answered and carries whether the files were delivered.
            QVERIFY(!window->dragOut()->isDragging());
            QTRY_COMPARE(ended.size(), 1);
            QVERIFY(extract.answered());
        }
        QCOMPARE(ended.at(0).at(0).toBool(), true);
        QCOMPARE(receiver->delivered,
                 (QList<QUrl>{QUrl::fromLocalFile(folder + QStringLiteral("/notes"))}));
        QCOMPARE(receiver->contents, (QList<QByteArray>{"no extension\n"}));
        QCOMPARE(settings.extractMethod, ExtractMethod::CREATE); // the choice is kept
        // Nothing else may be there: hello.bat, selected before the drag, must not have been
        // extracted along.
        QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"notes"});
    }

    void dragOfSelectionKeepsItAndGivesTheDates() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        auto* receiver = new ReceivingWindow;
        window->dragOut()->setTargets(std::unique_ptr<DropTargets>(receiver));
        int docs = rowOf(QStringLiteral("docs")), readme = rowOf(QStringLiteral("readme.txt"));
        window->listBox()->setRowsSelected({docs, rowOf(QStringLiteral("hello.bat")), readme},
                                           true);
        QTRY_COMPARE(window->fileList().selectedCount(), 3u);
        // Starts on a row that is already selected, which keeps all three. Four pixels up is the
        // first distance outside in that direction.
        pressAndMove(readme, QPoint(0, -4));
        QVERIFY(window->dragOut()->isDragging());
        QCOMPARE(selectedRows().size(), size_t(3));
        QString folder = freshFolder(QStringLiteral("selection"));
        QSignalSpy ended(window->dragOut(), &FileDragOut::dragEnded);
        {
            ModalAnswerer extract(extractInto(folder), "TemplateDialog");
            releaseAt(readme, QPoint(0, -30));
            QTRY_COMPARE(ended.size(), 1);
        }
        // Three entries are selected but two files delivered, in the order of the list: docs is a
        // directory and is left out.
        QCOMPARE(receiver->delivered,
                 (QList<QUrl>{QUrl::fromLocalFile(folder + QStringLiteral("/hello.bat")),
                              QUrl::fromLocalFile(folder + QStringLiteral("/readme.txt"))}));
        QCOMPARE(receiver->contents, (QList<QByteArray>{"@echo off\r\n", "Sample disk.\r\n"}));
        // The second file is readme.txt, which must carry the date of its entry and not the time
        // of extraction. FAT stores seconds in steps of two, so the even 6 comes through exactly.
        QCOMPARE(receiver->times.at(1), QDateTime(QDate(1994, 1, 2), QTime(0, 5, 6)));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/docs")));
    }

    void cancelledDialogOrNoTargetDeliversNothing() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        auto* receiver = new ReceivingWindow;
        window->dragOut()->setTargets(std::unique_ptr<DropTargets>(receiver));
        QString folder = freshFolder(QStringLiteral("cancelled"));
        // The path points at the test's folder so that a stray extraction would leave its files
        // where the last checks look.
        settings.extractPath = folder.toStdString();
        int row = rowOf(QStringLiteral("readme.txt"));
        QSignalSpy ended(window->dragOut(), &FileDragOut::dragEnded);

        pressAndMove(row, QPoint(10, 0));
        {
            ModalAnswerer cancel(rejectDialog(), "TemplateDialog");
            releaseAt(row, QPoint(10, 0));
            QTRY_COMPARE(ended.size(), 1);
            QVERIFY(cancel.answered());
        }
        // Over nothing that takes files, and over a window that refuses them at that
        // point, no dialog opens.
        receiver->present = false;
        pressAndMove(row, QPoint(10, 0));
        // No answerer stands ready for this drag or the next. A dialog opened by mistake would
        // stay open and the count of ended drags would not be reached.
        releaseAt(row, QPoint(10, 0));
        QTRY_COMPARE(ended.size(), 2);
        receiver->present = true;
        receiver->takes = false;
        pressAndMove(row, QPoint(10, 0));
        releaseAt(row, QPoint(10, 0));
        QTRY_COMPARE(ended.size(), 3);
        // Escape ends a drag where it is.
        receiver->takes = true;
        pressAndMove(row, QPoint(10, 0));
        // The button is still down here, and the end is checked at once without a wait.
        QTest::keyClick(window->listBox(), Qt::Key_Escape);
        QCOMPARE(ended.size(), 4);
        QVERIFY(!window->dragOut()->isDragging());
        // The release that follows the Escape must do nothing: the count of questions below would
        // rise if it were taken for a drop.
        releaseAt(row, QPoint(10, 0));
        handlePostedEvents();

        for (const QList<QVariant>& delivered : ended)
            QCOMPARE(delivered.at(0).toBool(), false);
        QVERIFY(receiver->delivered.isEmpty());
        // One question for the cancelled dialog and one for the refusal. The drag over no window
        // and the one ended by Escape ask nothing.
        QCOMPARE(receiver->asked, 2);
        QVERIFY(QDir(folder).isEmpty());
        // Null means that every cursor a drag had set was taken back, on each of the four ways a
        // drag ended here.
        QVERIFY(!QApplication::overrideCursor());
    }

    void directoriesAloneAreNotDragged() {
        auto window = openWindow(sampleImage);
        QVERIFY(window);
        auto* receiver = new ReceivingWindow;
        window->dragOut()->setTargets(std::unique_ptr<DropTargets>(receiver));
        int docs = rowOf(QStringLiteral("docs"));
        pressAndMove(docs, QPoint(0, 5));
        // The move beyond the threshold still selects the row as a drag would, but with no file in
        // the selection no drag starts.
        QCOMPARE(selectedRows(), std::vector<int>{docs});
        QVERIFY(!window->dragOut()->isDragging());
        releaseAt(docs, QPoint(0, 5));
        handlePostedEvents();
        QCOMPARE(receiver->asked, 0);
        // The right-button sweep is as it was: it adds a run to the selection.
        QWidget* viewport = window->listBox()->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, window->listBox()->itemRect(1).center());
        QTest::mouseMove(viewport, window->listBox()->itemRect(2).center());
        QTest::mouseRelease(viewport, Qt::RightButton, {}, window->listBox()->itemRect(2).center());
        // The sweep adds rows 1 and 2 and keeps docs, selected by the left button before it.
        QCOMPARE(selectedRows(), (std::vector<int>{docs, 1, 2}));
    }
};

QTEST_MAIN(DragAndDropTest)
#include "tst_drag_and_drop.moc"
