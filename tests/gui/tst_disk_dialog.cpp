// SPDX-License-Identifier: GPL-3.0-or-later
// The disk transfers in the window, over a simulated drive A:: Read, Write, Format and
// write and Compare from the menu and the toolbar, the "DISK" dialog while they run, the
// questions of disk errors, Cancel, and what the title, the modified flag and the list
// show afterwards.

#include "gui_test_support.h"

#include "controls/gauge.h"
#include "filelist/file_list_box.h"
#include "floppy/disk_transfer.h"
#include "floppy/read_record.h"
#include "floppy/sector_map.h"
#include "floppy/simulated_floppy_driver.h"
#include "floppy/transfer_observer.h"
#include "image/memory_image.h"
#include "resources/resource_ids.h"
#include "shell/gui/commands.h"
#include "shell/gui/disk_dialog.h"
#include "shell/gui/disk_dialog_observer.h"
#include "shell/gui/main_window.h"
#include "shell/settings.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Runs the transfers against a drive whose disk is an ordinary file, so the tests can compare the
// bytes of three things afterwards: the disk, the sample image and theImage in memory. A test
// first prepares the disk file, then calls openWindow, then sets up its watcher and answerers, and
// only then gives the command, since they must act while the transfer runs. settings, theImage and
// the drive's journal are shared by the whole program; init resets the first two and openWindow
// empties the journal.
constexpr uint32_t trackBytes = 18 * 512; // of a 1.44 MB disk

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncating matters when the new contents are shorter than the old, which would otherwise leave a
// tail. A short write counts as failure.
bool writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Copies the whole image out of memory. The result is empty when there is no image and also when
// reading it fails.
QByteArray imageBytes() {
    if (!theImage.isPresent()) return {};
    QByteArray bytes(qsizetype(theImage.size()), '\0');
    if (!theImage.readBytes(0, theImage.size(), bytes.data())) return {};
    return bytes;
}

// Simulated reads after a given point of the journal.
size_t readsFrom(size_t start) {
    // openWindow empties the journal, so a start of 0 counts the reads since the window was
    // opened.
    size_t reads = 0;
    const std::vector<SimulatedOperation>& journal = simulatedDriveJournal();
    for (size_t i = start; i < journal.size(); ++i)
        reads += journal[i].request == SimulatedRequest::Read;
    return reads;
}

// Watches the "DISK" dialog while a transfer runs: a zero timer fires at every pass the
// transfer lets events through. It notes what the dialog shows and, once the gauge has
// reached a percentage, can act on the dialog (press Cancel, say).
class TransferWatcher {
  public:
    // The watcher keeps a reference to the window and has to be destroyed before it, so tests
    // declare it after the window. The timer is a member, so the calls to look() end with the
    // watcher.
    explicit TransferWatcher(MainWindow& window) : window(window) {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] { look(); });
        timer.start();
    }

    // The percentage is a lower bound: the action runs at the first look that finds the gauge
    // there or beyond, since looks can miss single values. It runs once at most, because acted is
    // never set back.
    void actAt(uint32_t percent, std::function<void(DiskDialog*)> action) {
        actionPercent = percent;
        this->action = std::move(action);
    }

    bool sawDialog = false;
    bool windowWasEnabled = false; // at any look while the dialog was up
    QString caption, drive;
    // Each holds the different texts its line has shown, in the order they first appeared, without
    // empty ones. An empty list means that the line stayed blank at each look.
    QStringList formattingLines, transferLines, verifyLines;
    QColor gaugeColour;
    // One entry for each change of the gauge. A step back would be recorded too, which is what
    // lets a test check that the values only rise.
    std::vector<uint32_t> percents;
    bool acted = false;
    // The length of the journal just before the action, so a test can tell whether the drive did
    // anything more after it.
    size_t journalAtAction = 0;

  private:
    void look() {
        // The dialog is looked up afresh on each pass, because it exists only during a transfer
        // and a kept pointer would outlive it.
        auto* dialog = window.findChild<DiskDialog*>();
        if (!dialog || !dialog->isVisible()) return;
        sawDialog = true;
        windowWasEnabled |= window.isEnabled();
        caption = dialog->windowTitle();
        drive = dialog->lineText(controlDiskDrive);
        auto note = [](QStringList& seen, const QString& text) {
            if (!text.isEmpty() && !seen.contains(text)) seen << text;
        };
        note(formattingLines, dialog->lineText(controlDiskFormatting));
        note(transferLines, dialog->lineText(controlDiskTransfer));
        note(verifyLines, dialog->lineText(controlDiskVerify));
        gaugeColour = dialog->gauge()->colour();
        uint32_t percent = dialog->gauge()->percent();
        if (percents.empty() || percents.back() != percent) percents.push_back(percent);
        if (action && !acted && percent >= actionPercent) {
            // Set before the action is called: the action may let events through, and the timer
            // could then enter look() again and act a second time. The journal is measured first
            // for a like reason, so that it leaves out whatever the action sets off.
            acted = true;
            journalAtAction = simulatedDriveJournal().size();
            action(dialog);
        }
    }

    MainWindow& window;
    QTimer timer;
    uint32_t actionPercent = 0;
    std::function<void(DiskDialog*)> action;
};

} // namespace

class DiskDialogTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir scratch;
    QString sample; // a 1.44 MB image with files and directories, made by mtools
    QString disk;   // the simulated drive's disk

    // Options for the simulated drive follow the path after a comma, as in
    // "sim:<disk>,badread=5/1/3". A test that needs another disk changes the file at that path
    // before the command.
    std::unique_ptr<MainWindow> openWindow(const QString& image = {},
                                           const std::string& driveOptions = {}) {
        settings.driveDevice[0] =
            "sim:" + disk.toStdString() + (driveOptions.empty() ? "" : "," + driveOptions);
        // Counts and checks of the journal then cover this window's work and not that of the test
        // before.
        simulatedDriveJournal().clear();
        return showMainWindow(image.toStdString());
    }

    // The sample's bytes with one byte changed on a track (cylinder, head).
    QByteArray sampleChangedOn(uint32_t cylinder, uint32_t head) {
        QByteArray bytes = fileBytes(sample);
        // Tracks lie in the image cylinder by cylinder, head 0 before head 1. For cylinder 40,
        // head 1 that is track 81, and the byte changed is 81 * 9216 + 100 = 746596. An exclusive
        // or with a value other than zero changes any byte.
        bytes[qsizetype((cylinder * 2 + head) * trackBytes + 100)] ^= 0x5A;
        return bytes;
    }

    // The command on drive A: over device says exactly why the drive does not open, and
    // leaves the image, its modified flag and the drive as they were.
    void expectDriveRefused(uint16_t command, const QString& device, const QString& cause) {
        auto window = openWindow(sample);
        QVERIFY(window);
        window->state().modified = true;
        settings.driveDevice[0] = device.toStdString();
        ModalAnswerer answer(clickMessageButton(QMessageBox::Ok), "QMessageBox");
        dispatchCommand(*window, command);
        QVERIFY(answer.answered());
        QCOMPARE(answer.dialogText(),
                 "Drive A: (" + device + ") cannot be opened: " + cause +
                     ".\nSet DEVICEA in QUORVANE.INI to the drive's device, or to sim:FILE for "
                     "a simulated drive.");
        // No save question, no progress dialog, and the image is still there.
        QVERIFY(!window->findChild<DiskDialog*>());
        QVERIFY(theImage.isPresent());
        QVERIFY(window->state().modified);
        QCOMPARE(imageBytes(), fileBytes(sample));
        QVERIFY(simulatedDriveJournal().empty());
        QCOMPARE(fileBytes(disk), fileBytes(sample));
    }

  private slots:
    void initTestCase() {
        QVERIFY2(!QFontInfo(QApplication::font()).family().isEmpty(), "no usable font");
        QVERIFY(scratch.isValid());
        useScratchUserFolders(scratch);
        // The sample is made once and serves as the reference for the whole run; the transfers
        // work on the copy that init makes of it.
        sample = QString::fromStdString(makeSampleImage(scratch.path().toStdString()));
        QVERIFY(!sample.isEmpty());
        disk = scratch.filePath(QStringLiteral("disk.flp"));
    }

    void init() {
        settings = defaultSettings();
        theImage.clear();
        // QFile::copy refuses to overwrite, so the disk left by the previous test has to go first.
        // Qt Test calls init before each data row too, so each row starts with a disk equal to the
        // sample.
        QFile::remove(disk);
        QVERIFY(QFile::copy(sample, disk));
    }

    // Runs after a failed test as well, so an image left in the global theImage doesn't reach the
    // next one.
    void cleanup() { theImage.clear(); }

    void readShowsTheDialogAndEndsWithAnUntitledModifiedImage() {
        auto window = openWindow();
        QVERIFY(window);
        TransferWatcher watcher(*window);
        // Neither closing the window nor a second command gets in while the read runs.
        bool closed = true;
        // closed starts as true and turns false only if close() was really called and refused. Had
        // the New command got through, the comparison of the image with the disk further down
        // would fail.
        watcher.actAt(20, [&](DiskDialog*) {
            closed = window->close();
            dispatchCommand(*window, commandNew);
        });
        chooseMenuItem(*window, commandReadDisk);
        // Waits for the image, so the test doesn't depend on whether the read is over when
        // chooseMenuItem returns.
        QTRY_VERIFY(theImage.isPresent());
        QVERIFY(watcher.acted);
        QVERIFY(!closed);
        QVERIFY(window->isVisible());

        QVERIFY(watcher.sawDialog);
        QVERIFY2(!watcher.windowWasEnabled, "the main window took input during the read");
        QCOMPARE(watcher.caption, QStringLiteral("Reading disk"));
        QCOMPARE(watcher.drive, QStringLiteral("Drive A:"));
        QCOMPARE(watcher.transferLines, QStringList{QStringLiteral("Reading")});
        QVERIFY(watcher.formattingLines.isEmpty() && watcher.verifyLines.isEmpty());
        QCOMPARE(watcher.gaugeColour, QColor(0, 255, 0));
        // Track by track, up to the last track's 99 %, never back.
        QVERIFY(watcher.percents.size() > 50);
        QVERIFY(std::is_sorted(watcher.percents.begin(), watcher.percents.end()));
        // With 159 of the 160 tracks done the share is 159 * 100 / 160, or 99 in whole numbers.
        // The dialog is gone before the watcher can see 100.
        QCOMPARE(watcher.percents.back(), 99u);

        QCOMPARE(imageBytes(), fileBytes(disk));
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvane - (Untitled)"));
        // An image read from a disk is in no file yet, so it counts as modified and has no name.
        QVERIFY(window->state().modified);
        QVERIFY(window->state().imageFileName.empty());
        QCOMPARE(window->listBox()->itemCount(), 3);
        QCOMPARE(window->labelEdit()->text(), QStringLiteral("SAMPLE"));
        QVERIFY(window->isEnabled());
        QVERIFY(!window->findChild<DiskDialog*>());
    }

    void readAsksToSaveAModifiedImageFirst() {
        auto window = openWindow(sample);
        QVERIFY(window);
        window->state().modified = true;
        {
            ModalAnswerer answer(clickMessageButton(QMessageBox::Cancel), "QMessageBox");
            dispatchCommand(*window, commandReadDisk);
            QVERIFY(answer.answered());
            QCOMPARE(answer.dialogText(), QStringLiteral("Do you want save before closing"));
        }
        // Cancel has to come before the first read of the drive, not merely before the image is
        // replaced.
        QCOMPARE(readsFrom(0), size_t(0));
        QCOMPARE(window->state().imageFileName, QFileInfo(sample).absoluteFilePath().toStdString());
        QVERIFY(window->state().modified);

        ModalAnswerer answer(clickMessageButton(QMessageBox::No), "QMessageBox");
        dispatchCommand(*window, commandReadDisk);
        QVERIFY(answer.answered());
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvane - (Untitled)"));
        // This is the flag of the newly read image; the changes to the old one were given up with
        // the answer No.
        QVERIFY(window->state().modified);
    }

    void everyTransferRunsFromMenuAndToolbar_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("fromToolbar");
        QTest::addColumn<QString>("caption");
        const struct {
            uint16_t command;
            const char* name;
            const char* caption;
            bool onToolbar;
        } commands[] = {
            {commandReadDisk, "read", "Reading disk", true},
            {commandWriteDisk, "write", "Writing disk", true},
            {commandFormatAndWriteDisk, "format and write", "Writing disk", true},
            {commandCompareDisk, "compare", "Comparing disk", false},
        };
        for (const auto& c : commands) {
            QTest::addRow("%s from the menu", c.name)
                << int(c.command) << false << QString::fromLatin1(c.caption);
            if (c.onToolbar)
                QTest::addRow("%s from the toolbar", c.name)
                    << int(c.command) << true << QString::fromLatin1(c.caption);
        }
    }
    void everyTransferRunsFromMenuAndToolbar() {
        QFETCH(int, command);
        QFETCH(bool, fromToolbar);
        QFETCH(QString, caption);
        auto window = openWindow(command == commandReadDisk ? QString() : sample);
        QVERIFY(window);
        TransferWatcher watcher(*window);
        // A write to a disk that holds files asks first: go on.
        ModalAnswerer goOn(clickMessageButton(QMessageBox::Yes), "QMessageBox");
        if (fromToolbar)
            clickToolbarButton(*window, uint16_t(command));
        else
            chooseMenuItem(*window, uint16_t(command));
        QTRY_VERIFY(watcher.sawDialog);
        QTRY_VERIFY(!window->findChild<DiskDialog*>());
        QCOMPARE(watcher.caption, caption);
        QCOMPARE(watcher.gaugeColour,
                 command == commandReadDisk ? QColor(0, 255, 0) : QColor(255, 255, 0));
        // The disk held the image already: every transfer reads or writes it whole and
        // leaves it as it was.
        QVERIFY(readsFrom(0) > 0);
        QCOMPARE(fileBytes(disk), fileBytes(sample));
        QVERIFY(window->isEnabled());
        QVERIFY(theImage.isPresent());
    }

    void commandsThatWriteOrCompareNeedAnImage_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("write") << int(commandWriteDisk);
        QTest::newRow("format and write") << int(commandFormatAndWriteDisk);
        QTest::newRow("compare") << int(commandCompareDisk);
    }
    void commandsThatWriteOrCompareNeedAnImage() {
        QFETCH(int, command);
        auto window = openWindow();
        QVERIFY(window);
        ModalAnswerer answer(clickMessageButton(QMessageBox::Ok), "QMessageBox");
        dispatchCommand(*window, uint16_t(command));
        QVERIFY(answer.answered());
        QCOMPARE(answer.dialogText(), QStringLiteral("This operation need an open image"));
        // The refusal has to come before the drive is touched at all, even for a read.
        QVERIFY(simulatedDriveJournal().empty());
        QCOMPARE(fileBytes(disk), fileBytes(sample));
    }

    // Each command looks at the drive as its transfer opens it, and says why it does not
    // open before it asks or changes anything.
    void aDriveThatCannotBeOpenedIsNamedWithItsCause_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("cause");
        const QString missing = scratch.filePath(QStringLiteral("missing.flp"));
        const QString noDevice = scratch.filePath(QStringLiteral("fd9"));
        QTest::newRow("read, a simulated drive without its file")
            << int(commandReadDisk) << "sim:" + missing
            << "its file " + missing + " does not exist";
        QTest::newRow("write, no such device")
            << int(commandWriteDisk) << noDevice << QStringLiteral("no such device");
        QTest::newRow("format and write, a folder for a device")
            << int(commandFormatAndWriteDisk) << scratch.path()
            << QStringLiteral("it is not a block device");
        QTest::newRow("compare, an image file for a device")
            << int(commandCompareDisk) << disk
            << "it is a file, not a device (a simulated drive over an image file is sim:" + disk +
                   ")";
    }
    void aDriveThatCannotBeOpenedIsNamedWithItsCause() {
        QFETCH(int, command);
        QFETCH(QString, device);
        QFETCH(QString, cause);
        expectDriveRefused(uint16_t(command), device, cause);
    }

    // A drive another program holds exclusively (as a mounted one is held) opens for a
    // look but not for a transfer: every command says it is busy instead of ending
    // without a word. Needs a loop device to stand for the drive; skipped without one.
    void aDriveHeldByAnotherProgramIsBusy() {
        const QString backing = scratch.filePath(QStringLiteral("loop.img"));
        QVERIFY(QFile::copy(sample, backing));
        std::string attached;
        if (runShell("losetup -f --show " + shellQuoted(backing.toStdString()) + " 2>/dev/null",
                     &attached) != 0)
            QSKIP("no loop devices here");
        const std::string device = attached.substr(0, attached.find('\n'));
        struct Release {
            std::string device;
            int fd;
            ~Release() {
                if (fd >= 0) ::close(fd);
                runShell("losetup -d " + device);
            }
        } held{device, ::open(device.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC)};
        QVERIFY2(held.fd >= 0, device.c_str());
        for (uint16_t command :
             {commandReadDisk, commandWriteDisk, commandFormatAndWriteDisk, commandCompareDisk}) {
            expectDriveRefused(command, QString::fromStdString(device),
                               QStringLiteral("busy: another program has it open"));
            if (QTest::currentTestFailed()) return;
        }
        QCOMPARE(fileBytes(backing), fileBytes(sample));
    }

    // A sector of cylinder 5, head 1 that fails to read: the question names it and its
    // cause; each answer does what it says.
    void badSectorAnswers_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("fault");
        QTest::newRow("retry reads it again") << int(QMessageBox::Retry) << "badread=5/1/3*1";
        QTest::newRow("ignore goes on") << int(QMessageBox::Ignore) << "badread=5/1/3";
        QTest::newRow("abort stops") << int(QMessageBox::Abort) << "badread=5/1/3";
    }
    void badSectorAnswers() {
        QFETCH(int, answer);
        QFETCH(QString, fault);
        auto window = openWindow({}, fault.toStdString());
        QVERIFY(window);
        // An Abort is followed by the message saying what the stopped read kept.
        std::unique_ptr<ModalAnswerer> stopMessage;
        ModalAnswerer question(
            [&](QWidget* dialog) {
                clickMessageButton(answer)(dialog);
                if (answer == QMessageBox::Abort)
                    stopMessage = std::make_unique<ModalAnswerer>(
                        clickMessageButton(QMessageBox::Ok), "QMessageBox");
            },
            "QMessageBox");
        dispatchCommand(*window, commandReadDisk);
        QVERIFY(question.answered());
        QCOMPARE(question.dialogText(),
                 QStringLiteral("Disk error n.3 on track 5, head 1\n") +
                     QString::fromStdString(causeSentence(Result(Failure::mediumError))));
        QCOMPARE(question.dialogTitle(), QStringLiteral("Quorvane"));
        QVERIFY(window->isEnabled());

        const QByteArray onDisk = fileBytes(disk);
        const qsizetype badTrack = (5 * 2 + 1) * trackBytes;
        if (answer == QMessageBox::Abort) {
            // The eleven tracks before the bad one are kept, the rest is the filler.
            QVERIFY(stopMessage && stopMessage->answered());
            QVERIFY2(stopMessage->dialogText().startsWith(
                         QStringLiteral("The read was stopped: 198 of 2880 sectors were read and "
                                        "are kept in the image")),
                     qPrintable(stopMessage->dialogText()));
            QCOMPARE(imageBytes().left(badTrack), onDisk.left(badTrack));
            QCOMPARE(imageBytes().size(), onDisk.size());
            QCOMPARE(window->windowTitle(), QStringLiteral("Quorvane - (Untitled)"));
            QVERIFY(window->state().modified);
            const std::vector<SimulatedOperation>& journal = simulatedDriveJournal();
            QCOMPARE(journal.back().cylinder, 5u);
            QCOMPARE(journal.back().head, 1u);
            QVERIFY(!journal.back().succeeded);
            return;
        }
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvane - (Untitled)"));
        QVERIFY(window->state().modified);
        QCOMPARE(window->listBox()->itemCount(), 3);
        const QByteArray read = imageBytes();
        QCOMPARE(read.size(), onDisk.size());
        if (answer == QMessageBox::Retry) {
            QCOMPARE(read, onDisk);
        } else {
            // Every other track as on the disk; the ignored one holds what the buffer held.
            QCOMPARE(read.left(badTrack), onDisk.left(badTrack));
            QCOMPARE(read.mid(badTrack + trackBytes), onDisk.mid(badTrack + trackBytes));
        }
    }

    // Cancel in its four forms, at a third of the way: the transfer stops before the next
    // track; a read keeps what it read, a write leaves the image as it was; each says
    // what it left.
    void cancelStopsAtTheNextTrack_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("writing");
        for (const char* how : {"button", "enter", "escape", "close box"}) {
            QTest::addRow("read, %s", how) << QString::fromLatin1(how) << false;
            QTest::addRow("write, %s", how) << QString::fromLatin1(how) << true;
        }
    }
    void cancelStopsAtTheNextTrack() {
        QFETCH(QString, how);
        QFETCH(bool, writing);
        // A disk that differs from the image past the place of the Cancel.
        if (writing) QVERIFY(writeFileBytes(disk, sampleChangedOn(60, 0)));
        auto window = openWindow(writing ? sample : QString());
        QVERIFY(window);
        window->state().modified = writing;
        const QByteArray before = imageBytes();
        TransferWatcher watcher(*window);
        watcher.actAt(33, [how](DiskDialog* dialog) {
            if (how == QLatin1String("button")) {
                auto* cancel = qobject_cast<QPushButton*>(dialog->control(controlCancel));
                QTest::mouseClick(cancel, Qt::LeftButton);
            } else if (how == QLatin1String("enter")) {
                QTest::keyClick(dialog, Qt::Key_Return);
            } else if (how == QLatin1String("escape")) {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                dialog->close();
            }
            // The dialog stays until the transfer takes it down.
            QVERIFY(dialog->isVisible());
        });
        // A write to a disk that holds files asks first: go on; then the stop is told.
        std::unique_ptr<ModalAnswerer> writeStopped;
        ModalAnswerer goOn(
            [&](QWidget* dialog) {
                clickMessageButton(QMessageBox::Yes)(dialog);
                if (writing)
                    writeStopped = std::make_unique<ModalAnswerer>(
                        clickMessageButton(QMessageBox::Ok), "QMessageBox");
            },
            "QMessageBox");
        dispatchCommand(*window, writing ? commandWriteDisk : commandReadDisk);
        QVERIFY(watcher.acted);
        QVERIFY(!window->findChild<DiskDialog*>());
        QVERIFY(window->isEnabled());
        // Nothing moved after the track under way when Cancel came.
        QCOMPARE(simulatedDriveJournal().size(), watcher.journalAtAction);
        QVERIFY(watcher.percents.back() < 50);
        if (writing) {
            QCOMPARE(imageBytes(), before);
            QVERIFY(window->state().modified);
            QVERIFY(fileBytes(disk) != fileBytes(sample));
            QVERIFY(writeStopped && writeStopped->answered());
            QVERIFY2(writeStopped->dialogText().contains(QStringLiteral(" hold the new image; ")),
                     qPrintable(writeStopped->dialogText()));
        } else {
            QVERIFY2(goOn.dialogText().startsWith(QStringLiteral("The read was stopped: ")),
                     qPrintable(goOn.dialogText()));
            const qsizetype keptBytes = qsizetype(readsFrom(0) - 1) * trackBytes;
            QVERIFY(keptBytes > 0);
            QCOMPARE(imageBytes().left(keptBytes), fileBytes(disk).left(keptBytes));
            QCOMPARE(window->windowTitle(), QStringLiteral("Quorvane - (Untitled)"));
            // Unsaved: closing asks.
            QVERIFY(window->state().modified);
            ModalAnswerer close(clickMessageButton(QMessageBox::No), "QMessageBox");
            dispatchCommand(*window, commandCloseImage);
            QVERIFY(close.answered());
            QCOMPARE(close.dialogText(), QStringLiteral("Do you want save before closing"));
        }
    }

    // What a stopped read kept is saved with its map, whole or truncated, and a resume
    // from the saved files brings back the whole disk; an image opened afterwards gets no
    // map of that read.
    void aStoppedReadIsSavedWithItsMap() {
        auto window = openWindow({}, "badread=5/1/3");
        QVERIFY(window);
        auto stoppedRead = [&] {
            std::unique_ptr<ModalAnswerer> stopMessage;
            ModalAnswerer question(
                [&](QWidget* dialog) {
                    clickMessageButton(QMessageBox::Abort)(dialog);
                    stopMessage = std::make_unique<ModalAnswerer>(
                        clickMessageButton(QMessageBox::Ok), "QMessageBox");
                },
                "QMessageBox");
            dispatchCommand(*window, commandReadDisk);
            return stopMessage && stopMessage->answered();
        };
        auto saveAs = [&](const QString& path) {
            ModalAnswerer fileDialog(chooseFile(path), "QFileDialog");
            dispatchCommand(*window, commandSaveAs);
            return fileDialog.answered() && QFile::exists(path);
        };
        const uint32_t readSectors = 11 * 18; // the tracks before the bad one
        for (bool truncate : {false, true}) {
            settings.truncateImage = truncate;
            QVERIFY(stoppedRead());
            const QString saved = scratch.filePath(truncate ? QStringLiteral("cut.ima")
                                                            : QStringLiteral("whole.ima"));
            QVERIFY(saveAs(saved));
            QVERIFY(!window->state().modified);
            const QByteArray savedBytes = fileBytes(saved);
            const uint32_t savedSectors = uint32_t(savedBytes.size() / 512);
            // The sample's files lie on the first cylinders: a truncated save ends there.
            QCOMPARE(savedSectors < 2880, truncate);
            SectorMap map;
            QVERIFY(readMapfile((saved + QStringLiteral(".map")).toStdString(), map));
            QCOMPARE(map.sectorCount(), 2880u);
            const uint32_t kept = std::min(readSectors, savedSectors);
            QCOMPARE(map.count(SectorState::good), kept);
            QCOMPARE(map.count(SectorState::untried), 2880u - kept);
            QVERIFY2(!QFile::exists(saved + QStringLiteral(".log")), "READRECORD is off");
            QCOMPARE(savedBytes.left(kept * 512), fileBytes(disk).left(kept * 512));

            // The saved image and map are what a resume goes on from, once the disk reads.
            MemoryImage resumed;
            QVERIFY(resumed.writeBytes(0, uint32_t(savedBytes.size()), savedBytes.constData()));
            resumed.markPresent();
            ReadRecord record;
            record.map = map;
            settings.driveDevice[0] = "sim:" + disk.toStdString();
            {
                DiskDialogObserver observer(window.get());
                Result result = resumeRead(resumed, observer, {0, settings.driveDevice[0]}, record);
                QVERIFY2(result, failureText(result).c_str());
            }
            QVERIFY(record.map.complete());
            QByteArray bytes(qsizetype(resumed.size()), '\0');
            QVERIFY(resumed.readBytes(0, resumed.size(), bytes.data()));
            QCOMPARE(bytes, fileBytes(disk));
            settings.driveDevice[0] += ",badread=5/1/3";
        }

        // An image opened instead of saving the read is no image of that read.
        QVERIFY(stoppedRead());
        {
            ModalAnswerer dontSave(clickMessageButton(QMessageBox::No), "QMessageBox");
            QVERIFY(openImageFile(*window, sample.toStdString()));
            QVERIFY(dontSave.answered());
        }
        const QString other = scratch.filePath(QStringLiteral("other.ima"));
        QVERIFY(saveAs(other));
        QVERIFY(!QFile::exists(other + QStringLiteral(".map")));
    }

    // The map and the log of an earlier rescue beside the chosen name are not replaced
    // without a yes: after the file dialog's question about the image, one more names
    // them, and a No keeps the image, the map and the log as they were.
    void saveAsAsksBeforeReplacingAMapAndLogBesideTheImage() {
        settings.keepReadRecord = true;
        settings.truncateImage = false;
        auto window = openWindow();
        QVERIFY(window);
        dispatchCommand(*window, commandReadDisk);
        QVERIFY(theImage.isPresent());
        const QString image = scratch.filePath(QStringLiteral("earlier.ima"));
        const QString map = image + QStringLiteral(".map"), log = image + QStringLiteral(".log");
        const QByteArray earlier("an earlier rescue");
        for (const QString& path : {image, map, log})
            QVERIFY(writeFileBytes(path, earlier));

        auto saveAs = [&](int answer, QString& question) {
            std::unique_ptr<ModalAnswerer> record;
            ModalAnswerer fileDialog(chooseFile(image), "QFileDialog");
            ModalAnswerer replaceImage(
                [&](QWidget* dialog) {
                    clickMessageButton(QMessageBox::Yes)(dialog);
                    record =
                        std::make_unique<ModalAnswerer>(clickMessageButton(answer), "QMessageBox");
                },
                "QMessageBox");
            dispatchCommand(*window, commandSaveAs);
            question = record && record->answered() ? record->dialogText() : QString();
            return fileDialog.answered() && replaceImage.answered();
        };
        QString question;
        QVERIFY(saveAs(QMessageBox::No, question));
        QVERIFY2(question.contains(map) && question.contains(log), qPrintable(question));
        for (const QString& path : {image, map, log})
            QCOMPARE(fileBytes(path), earlier);
        QVERIFY(window->state().modified);
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvane - (Untitled)"));

        QVERIFY(saveAs(QMessageBox::Yes, question));
        QVERIFY(!question.isEmpty());
        QCOMPARE(fileBytes(image), fileBytes(disk));
        SectorMap saved;
        QVERIFY(readMapfile(map.toStdString(), saved));
        QVERIFY(saved.complete());
        QVERIFY(fileBytes(log) != earlier);
        QVERIFY(!window->state().modified);
    }

    // A read that keeps nothing after a "No" to the save question leaves the image marked
    // modified, so that Close image asks again.
    void aReadThatKeepsNothingLeavesTheModifiedFlag() {
        auto window = openWindow(sample, "badread=0/0/1");
        QVERIFY(window);
        window->state().modified = true;
        std::unique_ptr<ModalAnswerer> diskError;
        ModalAnswerer save(
            [&](QWidget* dialog) {
                clickMessageButton(QMessageBox::No)(dialog);
                diskError = std::make_unique<ModalAnswerer>(clickMessageButton(QMessageBox::Abort),
                                                            "QMessageBox");
            },
            "QMessageBox");
        dispatchCommand(*window, commandReadDisk);
        QVERIFY(save.answered() && diskError && diskError->answered());
        QVERIFY(diskError->dialogText().startsWith(QStringLiteral("Disk error n.3 on track 0")));
        QVERIFY(!theImage.isPresent());
        QVERIFY(window->state().modified);
        ModalAnswerer close(clickMessageButton(QMessageBox::No), "QMessageBox");
        dispatchCommand(*window, commandCloseImage);
        QVERIFY(close.answered());
        QCOMPARE(close.dialogText(), QStringLiteral("Do you want save before closing"));
    }

    // After any question the keys reach the dialog again: Escape or Enter cancels, as
    // before the question. The questions belong to the dialog and leave its gauge in
    // sight.
    void keysCancelAfterEachQuestion_data() {
        QTest::addColumn<bool>("writing");
        QTest::addColumn<QString>("driveOptions");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("key");
        QTest::newRow("disk not empty, yes, then Escape")
            << true << "delay=2" << int(QMessageBox::Yes) << int(Qt::Key_Escape);
        QTest::newRow("disk not empty, yes, then Enter")
            << true << "delay=2" << int(QMessageBox::Yes) << int(Qt::Key_Return);
        QTest::newRow("disk error, retry, then Escape")
            << false << "delay=2,badread=5/1/3*1" << int(QMessageBox::Retry) << int(Qt::Key_Escape);
        QTest::newRow("disk error, ignore, then Enter")
            << false << "delay=2,badread=5/1/3" << int(QMessageBox::Ignore) << int(Qt::Key_Return);
    }
    void keysCancelAfterEachQuestion() {
        QFETCH(bool, writing);
        QFETCH(QString, driveOptions);
        QFETCH(int, answer);
        QFETCH(int, key);
        // A disk that holds files, which differ from the image past the first tracks.
        if (writing) QVERIFY(writeFileBytes(disk, sampleChangedOn(60, 0)));
        auto window = openWindow(writing ? sample : QString(), driveOptions.toStdString());
        QVERIFY(window);
        window->state().modified = writing;

        QString placement;
        // The stopped transfer then says what it left.
        std::unique_ptr<ModalAnswerer> stopMessage;
        ModalAnswerer question(
            [&](QWidget* box) {
                auto* dialog = window->findChild<DiskDialog*>();
                if (!dialog) return placement = QStringLiteral("no progress dialog");
                if (box->parentWidget() != dialog)
                    return placement = QStringLiteral("the question is not the dialog's");
                const QRect gauge(dialog->gauge()->mapToGlobal(QPoint(0, 0)),
                                  dialog->gauge()->size());
                if (box->frameGeometry().intersects(gauge))
                    placement = QStringLiteral("the question covers the gauge");
                clickMessageButton(answer)(box);
                stopMessage = std::make_unique<ModalAnswerer>(clickMessageButton(QMessageBox::Ok),
                                                              "QMessageBox");
                return placement;
            },
            "QMessageBox");
        // Once the question is answered, the key goes where the keyboard is, as a
        // person's would: to the dialog once it is active again, else after a few
        // passes wherever the keyboard has gone.
        int passesAfter = 0;
        QString keyWentTo;
        size_t journalAtKey = 0;
        QTimer watcher;
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* dialog = window->findChild<DiskDialog*>();
            if (!question.answered() || !dialog || !keyWentTo.isEmpty()) return;
            QWindow* focus = QGuiApplication::focusWindow();
            if (focus != dialog->windowHandle() && ++passesAfter < 50) return;
            keyWentTo = focus == dialog->windowHandle() ? QStringLiteral("dialog")
                        : focus                         ? focus->objectName()
                                                        : QStringLiteral("nowhere");
            journalAtKey = simulatedDriveJournal().size();
            if (focus) QTest::keyClick(focus, Qt::Key(key));
        });
        watcher.start();
        dispatchCommand(*window, writing ? commandWriteDisk : commandReadDisk);
        watcher.stop();

        QVERIFY(question.answered());
        QVERIFY2(placement.isEmpty(), qPrintable(placement));
        QCOMPARE(keyWentTo, QStringLiteral("dialog"));
        // Stopped at the next track: the rest of the disk was never touched.
        QVERIFY(simulatedDriveJournal().size() <= journalAtKey + 3);
        QVERIFY(stopMessage && stopMessage->answered());
        QVERIFY2(stopMessage->dialogText().startsWith(
                     writing ? QStringLiteral("The write was stopped: ")
                             : QStringLiteral("The read was stopped: ")),
                 qPrintable(stopMessage->dialogText()));
        if (writing) {
            QVERIFY(window->state().modified);
            QVERIFY(fileBytes(disk) != fileBytes(sample));
        } else {
            // What was read before the stop is kept.
            QVERIFY(theImage.isPresent());
        }
        QVERIFY(window->isEnabled());
    }

    // A disk-error question: Abort, Retry and Ignore in that order, each with its letter;
    // Escape and the close box abort.
    void diskErrorQuestionButtons_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("escape") << "escape";
        QTest::newRow("close box") << "close box";
        QTest::newRow("letter i") << "alt+i";
    }
    void diskErrorQuestionButtons() {
        QFETCH(QString, how);
        auto window = openWindow({}, "badread=5/1/3");
        QVERIFY(window);
        QStringList texts;
        // An abort is followed by the message saying what the stopped read kept.
        std::unique_ptr<ModalAnswerer> stopMessage;
        ModalAnswerer question(
            [&](QWidget* shown) {
                auto* box = qobject_cast<QMessageBox*>(shown);
                auto* buttons = box->findChild<QDialogButtonBox*>();
                QList<QAbstractButton*> ordered = buttons->buttons();
                std::sort(ordered.begin(), ordered.end(),
                          [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
                for (QAbstractButton* button : ordered)
                    texts << button->text();
                if (how == QLatin1String("escape"))
                    QTest::keyClick(box, Qt::Key_Escape);
                else if (how == QLatin1String("close box"))
                    box->close();
                // A mnemonic is a shortcut: it needs the active window and the real way
                // in for keys.
                else if (box->activateWindow(); QTest::qWaitForWindowActive(box)) {
                    QTest::keyClick(box->windowHandle(), Qt::Key_I, Qt::AltModifier);
                    // The button shows itself pressed for a moment before it clicks.
                    (void)QTest::qWaitFor([box] { return !box->isVisible(); });
                }
                if (how != QLatin1String("alt+i"))
                    stopMessage = std::make_unique<ModalAnswerer>(
                        clickMessageButton(QMessageBox::Ok), "QMessageBox");
            },
            "QMessageBox");
        dispatchCommand(*window, commandReadDisk);
        QVERIFY(question.answered());
        QCOMPARE(texts, (QStringList{QStringLiteral("&Abort"), QStringLiteral("&Retry"),
                                     QStringLiteral("&Ignore")}));
        // Abort keeps what was read before the bad track; Ignore reads on to the end.
        QVERIFY(theImage.isPresent());
        QCOMPARE(stopMessage != nullptr && stopMessage->answered(), how != QLatin1String("alt+i"));
    }

    void writeWithVerifyOntoABlankDiskGivesTheSameBytes() {
        QFile::remove(disk); // an unformatted disk in a new file
        settings.verifyWrite = true;
        auto window = openWindow(sample, "unformatted");
        QVERIFY(window);
        window->state().modified = true;
        TransferWatcher watcher(*window);
        // No question is expected. The answerer is there so that one which comes up anyway is
        // answered and reported, and doesn't leave the test waiting in a modal dialog.
        ModalAnswerer noQuestion(clickMessageButton(QMessageBox::Abort), "QMessageBox");
        chooseMenuItem(*window, commandWriteDisk);
        QTRY_VERIFY(watcher.sawDialog);
        QTRY_VERIFY(!window->findChild<DiskDialog*>());
        QVERIFY2(!noQuestion.answered(), qPrintable(noQuestion.dialogText()));
        QCOMPARE(watcher.caption, QStringLiteral("Writing disk"));
        // Both boot sector reads failed: the disk is formatted as it is written.
        QCOMPARE(watcher.formattingLines, QStringList{QStringLiteral("Formatting")});
        QCOMPARE(watcher.transferLines, QStringList{QStringLiteral("Writing")});
        QCOMPARE(watcher.verifyLines, QStringList{QStringLiteral("Verify")});
        QCOMPARE(fileBytes(disk), fileBytes(sample));
        // A write that put the whole image on the disk counts as saving it. Compare the two tests
        // below, where the flag stays set.
        QVERIFY(!window->state().modified);
        QCOMPARE(imageBytes(), fileBytes(sample));
    }

    // A blank disk formatted by a write stays formatted for the drive's next use.
    void aDiskFormattedOnceStaysFormatted() {
        QFile::remove(disk);
        settings.checkDiskBeforeWrite = false;
        auto window = openWindow(sample, "unformatted");
        QVERIFY(window);
        ModalAnswerer noQuestion(clickMessageButton(QMessageBox::Abort), "QMessageBox");
        dispatchCommand(*window, commandWriteDisk);
        QCOMPARE(fileBytes(disk), fileBytes(sample));
        window->state().modified = false;
        dispatchCommand(*window, commandReadDisk);
        QVERIFY2(!noQuestion.answered(), qPrintable(noQuestion.dialogText()));
        QVERIFY(theImage.isPresent());
        QCOMPARE(imageBytes(), fileBytes(sample));
    }

    void aWriteWithAnIgnoredErrorKeepsTheChangesUnsaved() {
        auto window = openWindow(sample, "badwrite=20/0/1");
        QVERIFY(window);
        window->state().modified = true;
        // The disk holds files, so the check before writing would bring up its own question and
        // the answerer would meet that one instead of the disk error.
        settings.checkDiskBeforeWrite = false;
        ModalAnswerer question(clickMessageButton(QMessageBox::Ignore), "QMessageBox");
        dispatchCommand(*window, commandWriteDisk);
        QVERIFY(question.answered());
        QVERIFY(question.dialogText().startsWith(
            QStringLiteral("Disk error n.3 on track 20, head 0\n")));
        // After an ignored error the disk can't be taken to hold the whole image, so the changes
        // still count as unsaved.
        QVERIFY(window->state().modified);
    }

    void formatAndWriteLeavesTheModifiedFlag() {
        auto window = openWindow(sample);
        QVERIFY(window);
        window->state().modified = true;
        TransferWatcher watcher(*window);
        ModalAnswerer goOn(clickMessageButton(QMessageBox::Yes), "QMessageBox");
        dispatchCommand(*window, commandFormatAndWriteDisk);
        QCOMPARE(watcher.formattingLines, QStringList{QStringLiteral("Formatting")});
        QCOMPARE(fileBytes(disk), fileBytes(sample));
        // Unlike a plain write, this command doesn't count as saving, even though the disk now
        // holds the same bytes as the image.
        QVERIFY(window->state().modified);
    }

    // The messages before a write: a disk of another layout is refused, a disk holding
    // files is asked about; neither is written unless the user says so.
    void messagesBeforeWriting_data() {
        QTest::addColumn<QString>("diskLayout"); // an mformat size, or empty: files
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("written");
        // For this row mformat makes a disk of another size. The other two rows leave the layout
        // empty and get the sample with one byte changed.
        QTest::newRow("720 KB disk")
            << "720" << int(QMessageBox::Ok) << "The disk has different format from image" << false;
        QTest::newRow("disk with files, no")
            << "" << int(QMessageBox::No) << "The disk isn't empty. Do you want continue" << false;
        QTest::newRow("disk with files, yes")
            << "" << int(QMessageBox::Yes) << "The disk isn't empty. Do you want continue" << true;
    }
    void messagesBeforeWriting() {
        QFETCH(QString, diskLayout);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(bool, written);
        QFile::remove(disk);
        if (diskLayout.isEmpty()) {
            // An unchanged copy would equal the image from the start, and the test couldn't tell
            // whether anything was written. The changed byte on cylinder 30, head 1 disappears
            // only when the write takes place.
            QVERIFY(writeFileBytes(disk, sampleChangedOn(30, 1)));
        } else {
            // With -C mformat creates the image file itself, which is why the old disk is removed
            // first. The "::" is the mtools name for the drive given by -i.
            QCOMPARE(runShell("mformat -C -f " + diskLayout.toStdString() + " -i " +
                              shellQuoted(disk.toStdString()) + " ::"),
                     0);
        }
        const QByteArray before = fileBytes(disk);
        auto window = openWindow(sample);
        QVERIFY(window);
        window->state().modified = true;
        ModalAnswerer box(clickMessageButton(answer), "QMessageBox");
        dispatchCommand(*window, commandWriteDisk);
        QVERIFY(box.answered());
        QCOMPARE(box.dialogText(), message);
        QCOMPARE(fileBytes(disk) == fileBytes(sample), written);
        if (!written) QCOMPARE(fileBytes(disk), before);
        // The flag is cleared exactly when the write took place; a refused or declined write
        // leaves it set.
        QCOMPARE(window->state().modified, !written);
        QVERIFY(window->isEnabled());
    }

    void compareReportsEachDifference_data() {
        QTest::addColumn<bool>("differs");
        QTest::newRow("a byte differs on cylinder 40, head 1") << true;
        QTest::newRow("the same bytes") << false;
    }
    void compareReportsEachDifference() {
        QFETCH(bool, differs);
        if (differs) QVERIFY(writeFileBytes(disk, sampleChangedOn(40, 1)));
        auto window = openWindow(sample);
        QVERIFY(window);
        ModalAnswerer question(clickMessageButton(QMessageBox::Ignore), "QMessageBox");
        TransferWatcher watcher(*window);
        chooseMenuItem(*window, commandCompareDisk);
        QTRY_VERIFY(watcher.sawDialog);
        QTRY_VERIFY(!window->findChild<DiskDialog*>());
        // It says what it does, and on which drive, as the read and the write do.
        QCOMPARE(watcher.caption, QStringLiteral("Comparing disk"));
        QCOMPARE(watcher.transferLines, QStringList{QStringLiteral("Comparing")});
        QCOMPARE(watcher.drive, QStringLiteral("Drive A:"));
        QCOMPARE(question.answered(), differs);
        if (differs)
            QCOMPARE(question.dialogText(),
                     QStringLiteral("Disk error n.7 on track 40, head 1\n") +
                         QString::fromStdString(causeSentence(Result(Failure::contentDiffers))));
        QCOMPARE(journalHasWrites(), false);
        QVERIFY(!window->state().modified);
    }

  private:
    // Looks through the whole journal since openWindow. Formatting counts as well, because it
    // changes the disk just as a write does.
    static bool journalHasWrites() {
        for (const SimulatedOperation& op : simulatedDriveJournal())
            if (op.request == SimulatedRequest::Write || op.request == SimulatedRequest::Format)
                return true;
        return false;
    }
};

QTEST_MAIN(DiskDialogTest)
#include "tst_disk_dialog.moc"
