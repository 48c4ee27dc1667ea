// SPDX-License-Identifier: GPL-3.0-or-later
// The "DISK" dialog in a real X server, in the middle of a read from a slowed simulated
// drive: saved as disk-dialog-plain.png and, with the three-dimensional look bound, as
// disk-dialog-3d.png in $QUORVANE_ARTIFACTS, to be checked by eye; and a question of a
// write beside it (disk-question-scale-N.png). At a scale other than 1 the names end in
// -scale-N.

#include "gui_test_support.h"

#include "controls/gauge.h"
#include "filelist/three_dimensional_controls.h"
#include "floppy/simulated_floppy_driver.h"
#include "image/memory_image.h"
#include "resources/resource_ids.h"
#include "shell/gui/commands.h"
#include "shell/gui/disk_dialog.h"
#include "shell/gui/main_window.h"
#include "shell/settings.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The name of a picture at the scale the test runs at.
QString scaledName(const QString& base, bool always = false) {
    const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    if (scale == 1 && !always) return base + QStringLiteral(".png");
    return base + QStringLiteral("-scale-%1.png").arg(scale);
}

// What the screen shows of an area, once it has settled: two grabs in a row alike.
QPixmap settledShot(const QRect& area) {
    QPixmap shot;
    QImage previous;
    bool settled = QTest::qWaitFor(
        [&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                area.height());
            QImage shown = shot.toImage().convertToFormat(QImage::Format_RGB32);
            bool same = !shown.isNull() && shown == previous;
            previous = shown;
            return same;
        },
        5000);
    return settled ? shot : QPixmap();
}

} // namespace

class DiskDialogScreenshotTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir scratch;
    std::string sample;

    // Reads the sample from a slowed drive; once the gauge passes 40 % the dialog is
    // saved under the name and the read cancelled. False when no picture was saved.
    bool shootDuringARead(const QString& name, bool threeDimensional) {
        settings.driveDevice[0] = "sim:" + sample + ",delay=15";
        MainWindow window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return false;
        bool saved = false, busy = false;
        QTimer watcher;
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* dialog = window.findChild<DiskDialog*>();
            if (busy || saved || !dialog || dialog->gauge()->percent() < 40) return;
            busy = true; // the wait below lets this timer fire again
            if (dialog->gauge()->isThreeDimensional() == threeDimensional &&
                QTest::qWaitForWindowExposed(dialog)) {
                QPixmap shot = shotOnceShown(dialog);
                saved = !shot.isNull() && shot.save(artifactPath(name));
                if (saved) qInfo("screenshot: %s", qPrintable(artifactPath(name)));
            }
            dialog->reject();
        });
        watcher.start();
        // The cancelled read tells what it kept.
        ModalAnswerer stopMessage(clickMessageButton(QMessageBox::Ok), "QMessageBox");
        dispatchCommand(window, commandReadDisk);
        return saved;
    }

  private slots:
    void initTestCase() {
        QVERIFY(scratch.isValid());
        QVERIFY2(!qgetenv("QUORVANE_ARTIFACTS").isEmpty(), "QUORVANE_ARTIFACTS is not set");
        useScratchUserFolders(scratch);
        sample = makeSampleImage(scratch.path().toStdString(), "disk.flp");
        QVERIFY(!sample.empty());
        settings = defaultSettings();
        settings.driveDevice[1] = "";
    }

    void plainLook() {
        QVERIFY(shootDuringARead(scaledName(QStringLiteral("disk-dialog-plain")), false));
    }

    void threeDimensionalLook() {
        QVERIFY(ctl3dRegister());
        QVERIFY(ctl3dAutoSubclass());
        QVERIFY(shootDuringARead(scaledName(QStringLiteral("disk-dialog-3d")), true));
        ctl3dUnregister();
    }

    // A write onto a disk that holds files asks first: the question stands beside the
    // dialog, the gauge in sight, and once answered Escape reaches the dialog.
    void questionStandsBesideTheDialog() {
        QString disk = QString::fromStdString(sample) + QStringLiteral(".other");
        QFile::remove(disk);
        QVERIFY(QFile::copy(QString::fromStdString(sample), disk));
        settings.driveDevice[0] = "sim:" + disk.toStdString() + ",delay=15";
        settings.checkDiskBeforeWrite = true;
        simulatedDriveJournal().clear();
        MainWindow window(sample);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QString problem = QStringLiteral("no question");
        bool saved = false;
        // The stopped write then says what it left on the disk.
        std::unique_ptr<ModalAnswerer> stopMessage;
        ModalAnswerer question(
            [&](QWidget* box) {
                auto* dialog = window.findChild<DiskDialog*>();
                if (!dialog || !QTest::qWaitForWindowExposed(box)) return;
                const QRect gauge(dialog->gauge()->mapToGlobal(QPoint(0, 0)),
                                  dialog->gauge()->size());
                problem = box->frameGeometry().intersects(gauge) ? QStringLiteral("gauge covered")
                                                                 : QString();
                const QPixmap shot =
                    settledShot(dialog->frameGeometry().united(box->frameGeometry()));
                const QString name = scaledName(QStringLiteral("disk-question"), true);
                saved = !shot.isNull() && shot.save(artifactPath(name));
                if (saved) qInfo("screenshot: %s", qPrintable(artifactPath(name)));
                clickMessageButton(QMessageBox::Yes)(box);
                stopMessage = std::make_unique<ModalAnswerer>(clickMessageButton(QMessageBox::Ok),
                                                              "QMessageBox");
            },
            "QMessageBox");
        bool escaped = false;
        QTimer keys;
        keys.setInterval(0);
        QObject::connect(&keys, &QTimer::timeout, [&] {
            auto* dialog = window.findChild<DiskDialog*>();
            if (escaped || !question.answered() || !dialog ||
                QGuiApplication::focusWindow() != dialog->windowHandle())
                return;
            escaped = true;
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        });
        keys.start();
        dispatchCommand(window, commandWriteDisk);
        QVERIFY(question.answered());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(saved);
        QVERIFY2(escaped, "the dialog never had the keyboard again");
        // Stopped long before the 160 tracks were written.
        QVERIFY(simulatedDriveJournal().size() < 100);
        QFile::remove(disk);
    }

    void cleanup() { theImage.clear(); }
};

QTEST_MAIN(DiskDialogScreenshotTest)
#include "tst_disk_dialog_screenshot.moc"
