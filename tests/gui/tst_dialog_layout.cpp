// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog of the program laid out so that no control covers another: the child
// widgets of each visible widget are compared pairwise (a group box may hold the
// controls it frames) and each lies inside its parent. Run offscreen, with a large
// desktop font (QUORVANE_LARGE_FONT), and under Xvfb at scale 1 and 2, where the About
// box is saved as about-box-scale-N.png in $QUORVANE_ARTIFACTS. (A larger screen
// resolution is a scale factor in Qt 6: the run at scale 2 stands for it.)

#include "gui_test_support.h"

#include "controls/message_box.h"
#include "image/memory_image.h"
#include "resources/resource_ids.h"
#include "shell/gui/commands.h"
#include "shell/gui/directory_browser.h"
#include "shell/gui/disk_dialog.h"
#include "shell/gui/main_window.h"
#include "shell/settings.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QSizeGrip>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString nameOf(const QWidget* widget) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) name += QLatin1Char('#') + widget->objectName();
    if (!text.isEmpty()) name += QStringLiteral(" \"%1\"").arg(text.left(30));
    return name;
}

// The overlaps and the controls outside their parent, in a widget and all under it.
QStringList layoutProblems(const QWidget* parent) {
    QStringList problems;
    QList<const QWidget*> shown;
    for (const QObject* child : parent->children()) {
        auto* widget = qobject_cast<const QWidget*>(child);
        // A size grip stands over the corner of whatever is there, by design.
        if (!widget || widget->isWindow() || !widget->isVisibleTo(parent) ||
            qobject_cast<const QSizeGrip*>(widget))
            continue;
        // A control placed outside the dialog on purpose (a scratch list) is hidden.
        shown.push_back(widget);
        if (!parent->rect().contains(widget->geometry()))
            problems << QStringLiteral("%1 outside %2").arg(nameOf(widget), nameOf(parent));
        problems << layoutProblems(widget);
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            const QRect a = shown[i]->geometry(), b = shown[j]->geometry();
            if (!a.intersects(b)) continue;
            // A group box frames the controls inside it.
            if ((qobject_cast<const QGroupBox*>(shown[i]) && a.contains(b)) ||
                (qobject_cast<const QGroupBox*>(shown[j]) && b.contains(a)))
                continue;
            problems << QStringLiteral("%1 overlaps %2").arg(nameOf(shown[i]), nameOf(shown[j]));
        }
    }
    return problems;
}

bool underXvfb() {
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           !qEnvironmentVariableIsEmpty("QUORVANE_ARTIFACTS");
}

} // namespace

class DialogLayoutTest : public QObject {
    Q_OBJECT

    QTemporaryDir scratch;
    std::string sample;

    // Opens a dialog with the command, checks it and closes it.
    QStringList problemsOfCommand(MainWindow& window, uint16_t command, const char* className,
                                  const QString& shotName = {}) {
        QStringList problems = {QStringLiteral("never shown")};
        ModalAnswerer answer(
            [&](QWidget* dialog) {
                (void)QTest::qWaitForWindowExposed(dialog);
                problems = layoutProblems(dialog);
                if (!shotName.isEmpty() && underXvfb() && !saveWindowShot(dialog, shotName))
                    problems << QStringLiteral("no screenshot");
            },
            className);
        dispatchCommand(window, command);
        return problems;
    }

  private slots:
    void initTestCase() {
        QVERIFY2(!QFontInfo(QApplication::font()).family().isEmpty(), "no usable font");
        QVERIFY(scratch.isValid());
        useScratchUserFolders(scratch);
        sample = makeSampleImage(scratch.path().toStdString());
        QVERIFY(!sample.empty());
        // A large desktop font: the boxes Qt lays out take it, and what the program places
        // by hand beside them must make room.
        if (qEnvironmentVariableIsSet("QUORVANE_LARGE_FONT")) {
            QFont large = QApplication::font();
            large.setPointSize(large.pointSize() * 2);
            QApplication::setFont(large);
        }
        settings = defaultSettings();
        settings.extractPath = scratch.path().toStdString();
    }

    void cleanup() { theImage.clear(); }

    void templateDialogs_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("className");
        QTest::newRow("About") << int(commandAbout) << "TemplateDialog";
        QTest::newRow("Capacity") << int(commandNew) << "TemplateDialog";
        QTest::newRow("Preference") << int(commandPreference) << "TemplateDialog";
        QTest::newRow("Select Files") << int(commandSelect) << "TemplateDialog";
        QTest::newRow("Extract...") << int(commandExtractAs) << "TemplateDialog";
        QTest::newRow("Create Directory") << int(commandCreateDirectory) << "TemplateDialog";
        QTest::newRow("Open") << int(commandOpen) << "QFileDialog";
        QTest::newRow("Font") << int(commandFont) << "QFontDialog";
    }
    void templateDialogs() {
        QFETCH(int, command);
        QFETCH(QString, className);
        auto window = showMainWindow(sample);
        QVERIFY(window);
        const QString shot =
            command == commandAbout
                ? QStringLiteral("about-box-scale-%1.png").arg(window->devicePixelRatio())
                : QString();
        const QByteArray wanted = className.toLatin1();
        const QStringList problems =
            problemsOfCommand(*window, uint16_t(command), wanted.constData(), shot);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    void directoryBrowser() {
        DirectoryBrowser browser(scratch.path().toStdString(), nullptr);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        const QStringList problems = layoutProblems(&browser);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    void diskDialogWithEveryLine() {
        DiskDialog dialog(nullptr);
        dialog.showDrive('A');
        dialog.setControlText(controlDiskFormatting, QStringLiteral("Formatting"));
        dialog.setControlText(controlDiskTransfer, QStringLiteral("Comparing"));
        dialog.setControlText(controlDiskVerify, QStringLiteral("Verify"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList problems = layoutProblems(&dialog);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    void questionBoxes() {
        QStringList problems = {QStringLiteral("never shown")};
        ModalAnswerer answer(
            [&](QWidget* box) {
                (void)QTest::qWaitForWindowExposed(box);
                problems = layoutProblems(box);
            },
            "QMessageBox");
        MessageBoxLook look;
        look.ordered = {{QMessageBox::Abort, "&Abort"},
                        {QMessageBox::Retry, "&Retry"},
                        {QMessageBox::Ignore, "&Ignore"}};
        look.escapeAnswer = QMessageBox::Abort;
        showMessageTextLike(nullptr,
                            "Disk error n.3 on track 5, head 1\nThe disk has a bad sector.",
                            QMessageBox::NoButton, look);
        QVERIFY(answer.answered());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(DialogLayoutTest)
#include "tst_dialog_layout.moc"
