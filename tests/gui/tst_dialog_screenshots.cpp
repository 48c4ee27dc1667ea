// SPDX-License-Identifier: GPL-3.0-or-later
// The file dialogs in a real X server, each saved as a screenshot in
// $QUORVANE_ARTIFACTS to be checked by eye: Preference, Select Files, Extract..., Create
// Directory and the directory browser.

#include "gui_test_support.h"

#include "image/memory_image.h"
#include "resources/resource_ids.h"
#include "shell/gui/commands.h"
#include "shell/gui/main_window.h"
#include "shell/gui/template_dialog.h"
#include "shell/settings.h"

#include <QAbstractButton>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

// Takes a main window through its dialogs one at a time. For each command in the table an
// answerer, armed beforehand, saves the picture and leaves the dialog open; the answerer then
// rejects it, which lets the command return. The last picture needs two answerers at once, because
// the browser opens on top of the Extract dialog.
class DialogScreenshotTest : public QObject {
    Q_OBJECT

  private slots:
    void eachFileDialog() {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        useScratchUserFolders(scratch);
        QVERIFY2(!qgetenv("QUORVANE_ARTIFACTS").isEmpty(), "QUORVANE_ARTIFACTS is not set");
        std::string image = makeSampleImage(scratch.path().toStdString(), "sample.img");
        QVERIFY(!image.empty());
        settings = defaultSettings();
        // The subfolder gives the directory browser something to list below the extract path.
        QDir().mkpath(scratch.filePath(QStringLiteral("out/letters")));
        settings.extractPath = scratch.filePath(QStringLiteral("out")).toStdString();

        MainWindow window(image);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const struct {
            uint16_t command;
            const char* file;
        } dialogs[] = {{commandPreference, "preference-dialog.png"},
                       {commandSelect, "select-dialog.png"},
                       {commandExtractAs, "extract-dialog.png"},
                       {commandCreateDirectory, "create-directory-dialog.png"}};
        for (const auto& dialog : dialogs) {
            bool saved = false;
            // A new answerer for each dialog, since one answers only once.
            ModalAnswerer answer([&](QWidget* shown) {
                (void)QTest::qWaitForWindowExposed(shown);
                saved = saveWindowShot(shown, QString::fromLatin1(dialog.file));
            });
            dispatchCommand(window, dialog.command);
            QVERIFY(answer.answered());
            QVERIFY2(saved, dialog.file);
        }

        // The browser, opened from the Extract dialog's Browse... button.
        bool saved = false;
        // Both are armed before the command. The click in the Extract answer opens the browser and
        // waits there, so this answerer fires while the other is still inside its answer; the
        // class names keep each to its own dialog.
        ModalAnswerer browser(
            [&](QWidget* shown) {
                (void)QTest::qWaitForWindowExposed(shown);
                saved = saveWindowShot(shown, QStringLiteral("directory-browser.png"));
            },
            "DirectoryBrowser");
        ModalAnswerer extract(
            [](QWidget* shown) {
                auto* box = qobject_cast<TemplateDialog*>(shown);
                if (auto* button = qobject_cast<QAbstractButton*>(box->control(controlBrowse)))
                    button->click();
            },
            "TemplateDialog");
        dispatchCommand(window, commandExtractAs);
        QVERIFY(extract.answered());
        QVERIFY(browser.answered());
        QVERIFY(saved);
        // The image is global and would otherwise outlast the window.
        theImage.clear();
    }
};

QTEST_MAIN(DialogScreenshotTest)
#include "tst_dialog_screenshots.moc"
