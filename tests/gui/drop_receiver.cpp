// SPDX-License-Identifier: GPL-3.0-or-later
// A program of the tests that takes drops of files: its window fills the rectangle given
// and, on a drop, writes into the report file each URL it got with the bytes of its file
// read at that moment (hex; "missing" when there is none), then quits.
// Usage: drop_receiver X Y WIDTH HEIGHT REPORT

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

class Receiver : public QWidget {
  public:
    explicit Receiver(QString report) : report(std::move(report)) { setAcceptDrops(true); }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        QByteArray lines;
        for (const QUrl& url : event->mimeData()->urls()) {
            QFile file(url.toLocalFile());
            QByteArray bytes =
                file.open(QIODevice::ReadOnly) ? file.readAll().toHex() : QByteArray("missing");
            lines += url.toEncoded() + ' ' + bytes + '\n';
        }
        event->acceptProposedAction();
        QFile out(report);
        if (out.open(QIODevice::WriteOnly)) out.write(lines);
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }

  private:
    QString report;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 6) return 2;
    Receiver window{QString::fromLocal8Bit(argv[5])};
    window.setWindowTitle(QStringLiteral("receiver"));
    window.setGeometry(atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
    window.show();
    return app.exec();
}
