// SPDX-License-Identifier: GPL-3.0-or-later
// Real drags between two programs in an X server (Xvfb), driven by xdotool: files of the
// list dragged onto a receiving program, which reads each file the moment the drop
// arrives; and files of a sending program dropped onto the window, which injects them.
// Exits 77 (skipped) without xdotool.

#include "gui_test_support.h"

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
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Whether a window of that title is shown.
bool windowShown(const QString& title) {
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^") + title + QStringLiteral("$")});
}

// A drag from one point to another with the short pauses a drag between programs needs.
QStringList dragWords(const QPoint& from, const QPoint& to) {
    auto move = [](const QPoint& p) {
        return QStringList{QStringLiteral("mousemove"), QString::number(p.x()),
                           QString::number(p.y())};
    };
    QString pause = QStringLiteral("0.05");
    QStringList words = move(from);
    words << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("sleep") << pause;
    words << move(from + QPoint(10, 6)) << QStringLiteral("sleep") << pause;
    words << move((from + to) / 2) << QStringLiteral("sleep") << pause;
    words << move(to - QPoint(5, 5)) << QStringLiteral("sleep") << pause;
    words << move(to) << QStringLiteral("sleep") << QStringLiteral("0.1");
    words << QStringLiteral("mouseup") << QStringLiteral("1");
    return words;
}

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
        if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
        return window;
    }

    static int rowOf(MainWindow& window, const QString& name) {
        FileListBox* list = window.listBox();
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
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(QStringLiteral("receiver")), 10000);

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
        QProcess hand;
        hand.start(QStringLiteral("xdotool"),
                   dragWords(rowPoint(*window, readme), QPoint(670, 190)));
        QTRY_VERIFY_WITH_TIMEOUT(receiver.state() == QProcess::NotRunning, 20000);
        QVERIFY(extract.answered());
        hand.waitForFinished(5000);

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
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(QStringLiteral("sender")), 10000);

        QProcess hand;
        hand.start(QStringLiteral("xdotool"), dragWords(QPoint(620, 140), rowPoint(*window, 1)));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*window, QStringLiteral("gift.txt")) >= 0, 20000);
        QVERIFY(window->state().modified);
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += sender.readAllStandardOutput()).contains('\n'), 10000);
        QCOMPARE(said, QByteArray("copied\n"));
        hand.waitForFinished(5000);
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
