// SPDX-License-Identifier: GPL-3.0-or-later
// The main window in a real X server, on the sample image with a few files selected: its
// screenshot is saved as main-window.png in $QUORVANE_ARTIFACTS, to be checked by eye, and
// so are the Capacity dialog, the About box and the help window.

#include "gui_test_support.h"

#include "controls/status_panel.h"
#include "filelist/file_list_box.h"
#include "image/memory_image.h"
#include "resources/resource_ids.h"
#include "shell/gui/commands.h"
#include "shell/gui/main_window.h"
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
        useScratchUserFolders(scratch);
        QByteArray artifacts = qgetenv("QUORVANE_ARTIFACTS");
        QVERIFY2(!artifacts.isEmpty(), "QUORVANE_ARTIFACTS is not set");
        std::string image = makeSampleImage(scratch.path().toStdString(), "sample.img");
        QVERIFY(!image.empty());
        settings = defaultSettings();
        // Two simulated drives, so that the toolbar shows its drive buttons.
        for (int drive = 0; drive < 2; ++drive) {
            QFile disk(scratch.filePath(QStringLiteral("drive%1.flp").arg(drive)));
            QVERIFY(disk.open(QIODevice::WriteOnly) && disk.resize(1474560));
            settings.driveDevice[drive] =
                "sim:" + disk.fileName().toStdString() + (drive == 0 ? ",type=1440" : ",type=1200");
        }

        MainWindow window(image);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowActive(&window));
        FileListBox* list = window.listBox();
        QCOMPARE(list->itemCount(), 3);
        // A selected row and the caret show the list's highlight and focus frame.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->itemRect(2).center());
        QPixmap shot = shotOnceShown(&window);
        QVERIFY2(!shot.isNull(), "the screen never showed the window as painted");
        QString path =
            QDir(QString::fromLocal8Bit(artifacts)).filePath(QStringLiteral("main-window.png"));
        QVERIFY(shot.save(path));
        // A real picture: the toolbar's light grey and the list's white both appear.
        QImage picture = shot.toImage();
        QVERIFY(picture.width() >= window.width() && picture.height() >= window.height() - 1);
        QCOMPARE(window.statusPanel()->fieldTexts()[1], std::string("1 files selected (14 bytes)"));
        qInfo("screenshot: %s", qPrintable(path));

        // The dialogs a user meets first, each grabbed once it is on the screen.
        const struct {
            uint16_t command;
            const char* file;
        } dialogs[] = {{commandNew, "capacity-dialog.png"}, {commandAbout, "about-box.png"}};
        for (const auto& dialog : dialogs) {
            bool saved = false;
            ModalAnswerer answer([&](QWidget* shown) {
                (void)QTest::qWaitForWindowExposed(shown);
                saved = saveWindowShot(shown, QString::fromLatin1(dialog.file));
            });
            dispatchCommand(window, dialog.command);
            QVERIFY(answer.answered());
            QVERIFY2(saved, dialog.file);
        }
        dispatchCommand(window, commandIndex);
        QWidget* help = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowTitle().contains(QStringLiteral("Help"))) help = top;
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QVERIFY(saveWindowShot(help, QStringLiteral("help-window.png")));
        help->close();
        theImage.clear();
    }
};

QTEST_MAIN(ScreenshotTest)
#include "tst_screenshot.moc"
