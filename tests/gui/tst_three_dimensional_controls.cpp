// SPDX-License-Identifier: GPL-3.0-or-later
// The three-dimensional look: bound only when Qt has the style asked for; once bound,
// the file dialogs take it through the hook, every dialog through the automatic
// subclassing, the label field by name, and the gauge draws its three-dimensional frame;
// without it everything keeps the plain look.

#include "gui_test_support.h"

#include "controls/gauge.h"
#include "filelist/three_dimensional_controls.h"
#include "image/memory_image.h"
#include "shell/gui/disk_dialog.h"
#include "shell/gui/main_window.h"
#include "shell/gui/prompts.h"
#include "shell/settings.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString styleOf(const QWidget* widget) { return widget->style()->name().toLower(); }

// Shows a message box and notes the styles of the box and of its buttons.
QStringList stylesOfAMessageBox() {
    QStringList styles;
    ModalAnswerer answer(
        [&](QWidget* dialog) {
            styles << styleOf(dialog);
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                styles << styleOf(button);
        },
        "QMessageBox");
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quorvane"), QStringLiteral("text"),
                    QMessageBox::Ok);
    box.exec();
    styles.removeDuplicates();
    return styles;
}

} // namespace

class ThreeDimensionalControlsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir scratch;
    QString plainStyle;

  private slots:
    void initTestCase() {
        QVERIFY2(!QFontInfo(QApplication::font()).family().isEmpty(), "no usable font");
        QVERIFY(scratch.isValid());
        useScratchUserFolders(scratch);
        settings = defaultSettings();
        settings.driveDevice[0] = settings.driveDevice[1] = "";
        plainStyle = QApplication::style()->name().toLower();
        QVERIFY2(plainStyle != QStringLiteral("windows"),
                 "the application's own style is the three-dimensional one");
    }

    void aMissingStyleLeavesThePlainLook() {
        QVERIFY(!ctl3dRegister(QStringLiteral("No such style")));
        QVERIFY(!ctl3dLoaded());
        QVERIFY(!ctl3dHook());
        QVERIFY(!ctl3dAutoSubclass());
        QWidget widget;
        QVERIFY(!ctl3dSubclassDlg(&widget));
        QVERIFY(!ctl3dSubclassCtl(&widget));
        QVERIFY(!ctl3dUnregister());
        QCOMPARE(styleOf(&widget), plainStyle);
        QCOMPARE(stylesOfAMessageBox(), QStringList{plainStyle});
        DiskDialog dialog(nullptr);
        QVERIFY(!dialog.gauge()->isThreeDimensional());
    }

    void theFileDialogsTakeItThroughTheHook() {
        QVERIFY(ctl3dRegister());
        QVERIFY(ctl3dLoaded());
        QVERIFY(ctl3dHook());
        // Not yet subclassing every dialog: only the hook gives the file dialog the look.
        QCOMPARE(stylesOfAMessageBox(), QStringList{plainStyle});
        QStringList styles;
        ModalAnswerer answer(
            [&](QWidget* dialog) {
                styles << styleOf(dialog);
                for (QWidget* child : dialog->findChildren<QLineEdit*>())
                    styles << styleOf(child);
                styles.removeDuplicates();
            },
            "QFileDialog");
        std::string path;
        QVERIFY(!askImageFileToOpen(nullptr, {}, path));
        QVERIFY(answer.answered());
        QCOMPARE(styles, QStringList{QStringLiteral("windows")});
    }

    void everyDialogTakesItOnceSubclassingIsAutomatic() {
        QVERIFY(ctl3dAutoSubclass());
        QCOMPARE(stylesOfAMessageBox(), QStringList{QStringLiteral("windows")});
        DiskDialog dialog(nullptr);
        QVERIFY(dialog.gauge()->isThreeDimensional());
        MainWindow window;
        QCOMPARE(styleOf(window.labelEdit()), QStringLiteral("windows"));
        QCOMPARE(styleOf(&window), plainStyle);
    }

    void unregisteringLeavesLaterDialogsPlain() {
        QVERIFY(ctl3dUnregister());
        QVERIFY(!ctl3dLoaded());
        QVERIFY(!ctl3dHook());
        QCOMPARE(stylesOfAMessageBox(), QStringList{plainStyle});
        DiskDialog dialog(nullptr);
        QVERIFY(!dialog.gauge()->isThreeDimensional());
    }
};

QTEST_MAIN(ThreeDimensionalControlsTest)
#include "tst_three_dimensional_controls.moc"
