// The "DISK" dialog in a real X server, in the middle of a read from a slowed simulated
// drive: saved as disk-dialog-plain.png and, with the three-dimensional look bound, as
// disk-dialog-3d.png in $QUORVANE_ARTIFACTS, to be checked by eye.

#include "gui_test_support.h"

#include "controls/gauge.h"
#include "filelist/three_dimensional_controls.h"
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

    void plainLook() { QVERIFY(shootDuringARead(QStringLiteral("disk-dialog-plain.png"), false)); }

    void threeDimensionalLook() {
        QVERIFY(ctl3dRegister());
        QVERIFY(ctl3dAutoSubclass());
        QVERIFY(shootDuringARead(QStringLiteral("disk-dialog-3d.png"), true));
        ctl3dUnregister();
    }

    void cleanup() { theImage.clear(); }
};

QTEST_MAIN(DiskDialogScreenshotTest)
#include "tst_disk_dialog_screenshot.moc"
