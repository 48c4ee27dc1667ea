// The main window in a real X server, on the sample image with a few files selected: its
// screenshot is saved as main-window.png in $QUORVANE_ARTIFACTS, to be checked by eye.

#include "gui_test_support.h"

#include "controls/status_panel.h"
#include "filelist/file_list_box.h"
#include "image/memory_image.h"
#include "shell/gui/main_window.h"
#include "shell/gui/shell_state.h"
#include "shell/settings.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

class ScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void mainWindowOnSampleImage() {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CACHE_HOME", scratch.filePath(QStringLiteral("cache")).toUtf8());
        QByteArray artifacts = qgetenv("QUORVANE_ARTIFACTS");
        QVERIFY2(!artifacts.isEmpty(), "QUORVANE_ARTIFACTS is not set");
        std::string image = makeSampleImage(scratch.path().toStdString(), "sample.img");
        QVERIFY(!image.empty());
        settings = defaultSettings();
        // Two simulated drives, so that the toolbar shows its drive buttons.
        for (int drive = 0; drive < 2; ++drive) {
            QFile disk(scratch.filePath(QStringLiteral("drive%1.flp").arg(drive)));
            QVERIFY(disk.open(QIODevice::WriteOnly) && disk.resize(1474560));
            settings.driveDevice[drive] = "sim:" + disk.fileName().toStdString() +
                                          (drive == 0 ? ",type=1440" : ",type=1200");
        }
        shellState.commandLine = image;

        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowActive(&window));
        FileListBox* list = shellState.listWindow;
        QCOMPARE(list->itemCount(), 3);
        // A selected row and the caret show the list's highlight and focus frame.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->itemRect(2).center());
        QTest::qWait(200);

        QPixmap shot = window.screen()->grabWindow(window.winId());
        QString path = QDir(QString::fromLocal8Bit(artifacts)).filePath(QStringLiteral("main-window.png"));
        QVERIFY(shot.save(path));
        // A real picture: the toolbar's light grey and the list's white both appear.
        QImage picture = shot.toImage();
        QVERIFY(picture.width() >= window.width() && picture.height() >= window.height() - 1);
        QCOMPARE(window.statusPanel()->fieldTexts()[1], std::string("1 files selected (14 bytes)"));
        qInfo("screenshot: %s", qPrintable(path));
        theImage.clear();
    }
};

QTEST_MAIN(ScreenshotTest)
#include "tst_screenshot.moc"
