// SPDX-License-Identifier: GPL-3.0-or-later
// Real drags between two programs in an X server (Xvfb), driven by xdotool: files of the
// list dragged onto a receiving program, which reads each file the moment the drop
// arrives; and files of a sending program dropped onto the window, which injects them.
// Each step of a drag waits for the program that drags to have taken the one before.
// Exits 77 (skipped) without xdotool.

#include "gui_test_support.h"

#include "filelist/file_drag_out.h"
#include "filelist/file_list_box.h"
#include "filelist/file_list_view.h"
#include "image/extract.h"
#include "image/memory_image.h"
#include "resources/resource_ids.h"
#include "shell/gui/main_window.h"
#include "shell/gui/template_dialog.h"
#include "shell/settings.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Runs xdotool with the words given and waits for it.
bool xdotool(const QStringList& words) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), words);
    return process.waitForFinished(scaledTimeout(10000)) &&
           process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool movePointer(const QPoint& to) {
    return xdotool({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
}
bool pressButton() { return xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}); }
bool releaseButton() { return xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}); }

// Whether a window of that title is shown.
bool windowShown(const QString& title) {
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^") + title + QStringLiteral("$")});
}

// What a program of the test said on standard output so far, a line at a time.
class Said {
  public:
    explicit Said(QProcess& program) : program(program) {}
    bool line(const char* text) {
        lines += program.readAllStandardOutput();
        return lines.split('\n').contains(QByteArray(text));
    }
    const QByteArray& all() const { return lines; }

  private:
    QProcess& program;
    QByteArray lines;
};

} // namespace

class DragBetweenProgramsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir scratch;
    std::string sampleImage;

    std::unique_ptr<MainWindow> openWindow() {
        auto window = std::make_unique<MainWindow>(sampleImage);
        window->setGeometry(0, 0, 420, 320);
        window->show();
        // Null tells the caller that the window did not appear; QVERIFY can't be used here, as it
        // returns without a value.
        if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
        return window;
    }

    static int rowOf(MainWindow& window, const QString& name) {
        FileListBox* list = window.listBox();
        // The name is the text before the first tab of a row. The -1 for an absent name lets a
        // test poll until a file turns up.
        for (int row = 0; row < list->itemCount(); ++row)
            if (list->itemText(row).section(QLatin1Char('\t'), 0, 0) == name) return row;
        return -1;
    }

    // The native point of a row of the list (no window manager: no frame, scale 1).
    static QPoint rowPoint(MainWindow& window, int row) {
        FileListBox* list = window.listBox();
        return list->viewport()->mapToGlobal(list->itemRect(row).center());
    }

  private slots:
    void initTestCase() {
        QVERIFY(scratch.isValid());
        sampleImage = makeSampleImage(scratch.path().toStdString());
        QVERIFY(!sampleImage.empty());
        settings = defaultSettings();
    }

    void filesDraggedOutArriveWithTheirBytes() {
        auto window = openWindow();
        QVERIFY(window);
        QString report = scratch.filePath(QStringLiteral("received.txt"));
        QProcess receiver;
        receiver.start(QStringLiteral(QUORVANE_DROP_RECEIVER),
                       {QStringLiteral("520"), QStringLiteral("40"), QStringLiteral("300"),
                        QStringLiteral("300"), report});
        QVERIFY(receiver.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(QStringLiteral("receiver")), scaledTimeout(10000));

        int readme = rowOf(*window, QStringLiteral("readme.txt"));
        window->listBox()->setRowsSelected({rowOf(*window, QStringLiteral("hello.bat")), readme},
                                           true);
        QTRY_COMPARE(window->fileList().selectedCount(), 2u);
        QString folder = scratch.filePath(QStringLiteral("dropped"));
        QDir().mkpath(folder);

        ModalAnswerer extract(
            [folder](QWidget* dialog) {
                auto* box = qobject_cast<TemplateDialog*>(dialog);
                if (!box) return;
                if (auto* edit = qobject_cast<QLineEdit*>(box->control(controlExtractPath)))
                    edit->setText(folder);
                box->accept();
            },
            "TemplateDialog");
        // Each step of the drag waits for the window to have taken the one before.
        QPoint from = rowPoint(*window, readme);
        QVERIFY(movePointer(from));
        QVERIFY(pressButton());
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::mouseButtons() & Qt::LeftButton,
                                 scaledTimeout(10000));
        QVERIFY(movePointer(from + QPoint(10, 6)));
        auto* drag = window->findChild<FileDragOut*>();
        QVERIFY(drag);
        QTRY_VERIFY_WITH_TIMEOUT(drag->isDragging(), scaledTimeout(10000));
        QVERIFY(movePointer(QPoint(670, 190)));
        QVERIFY(releaseButton());
        QTRY_VERIFY_WITH_TIMEOUT(receiver.state() == QProcess::NotRunning, scaledTimeout(20000));
        QVERIFY(extract.answered());

        QFile received(report);
        QVERIFY(received.open(QIODevice::ReadOnly));
        QByteArray expected =
            QUrl::fromLocalFile(folder + QStringLiteral("/hello.bat")).toEncoded() + ' ' +
            QByteArray("@echo off\r\n").toHex() + '\n' +
            QUrl::fromLocalFile(folder + QStringLiteral("/readme.txt")).toEncoded() + ' ' +
            QByteArray("Sample disk.\r\n").toHex() + '\n';
        QCOMPARE(received.readAll(), expected);
    }

    void filesDroppedFromAnotherProgramAreInjected() {
        auto window = openWindow();
        QVERIFY(window);
        QString gift = scratch.filePath(QStringLiteral("gift.txt"));
        {
            QFile file(gift);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("a present\n");
        }
        QProcess sender;
        sender.start(QStringLiteral(QUORVANE_DRAG_SENDER),
                     {QStringLiteral("520"), QStringLiteral("40"), QStringLiteral("200"),
                      QStringLiteral("200"), gift});
        QVERIFY(sender.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(QStringLiteral("sender")), scaledTimeout(10000));

        // Each step of the drag waits for the sender to have taken the one before; the
        // button goes up once the window has said it takes the files.
        Said said(sender);
        QPoint from(620, 140);
        QVERIFY(movePointer(from));
        QVERIFY(pressButton());
        QTRY_VERIFY_WITH_TIMEOUT(said.line("pressed"), scaledTimeout(10000));
        QVERIFY(movePointer(from + QPoint(10, 6)));
        QTRY_VERIFY_WITH_TIMEOUT(said.line("dragging"), scaledTimeout(10000));
        QVERIFY(movePointer(rowPoint(*window, 1)));
        QTRY_VERIFY2_WITH_TIMEOUT(said.line("accepted"), said.all().constData(),
                                  scaledTimeout(10000));
        QVERIFY(releaseButton());
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*window, QStringLiteral("gift.txt")) >= 0,
                                 scaledTimeout(20000));
        QVERIFY(window->state().modified);
        QTRY_VERIFY2_WITH_TIMEOUT(said.line("copied"), said.all().constData(),
                                  scaledTimeout(10000));
        sender.kill();
        sender.waitForFinished(5000);
        // The file in the image holds the sender's bytes.
        for (const FileEntry& entry : window->fileList().entries()) {
            if (std::string(entry.displayName) != "gift.txt") continue;
            QString back = scratch.filePath(QStringLiteral("back"));
            QDir().mkpath(back);
            std::string written;
            QVERIFY(extractFile(theImage, entry.nodeIndex, back.toStdString(), &written));
            QFile file(QString::fromStdString(written));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("a present\n"));
        }
    }
};

// Written out in place of QTEST_MAIN so that the check for xdotool can end the run before a test
// starts; otherwise the exit code is the number of failed tests.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        std::puts("xdotool is missing: skipped");
        return 77;
    }
    DragBetweenProgramsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drag_between_programs.moc"
