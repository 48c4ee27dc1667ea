// SPDX-License-Identifier: GPL-3.0-or-later
// A program of the tests that drags files: its window fills the rectangle given, and a
// left press moved out of it starts a drag of the files named as file URLs, offered as
// a copy. It says on standard output, a line each, what the test waits for: "pressed",
// "dragging" once the drag starts, "accepted" once a target said it takes the files, and
// when the drag ends whether it was taken ("copied", "ignored"). It keeps running: the
// receiver fetches the URLs after the drop.
// Usage: drag_sender X Y WIDTH HEIGHT FILE...

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

class Sender : public QWidget {
  public:
    explicit Sender(QList<QUrl> files) : files(std::move(files)) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        pressed = event->position().toPoint();
        say("pressed");
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || dragging) return;
        if ((event->position().toPoint() - pressed).manhattanLength() <
            QApplication::startDragDistance())
            return;
        dragging = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(files);
        drag->setMimeData(data);
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) {
            if (action == Qt::CopyAction) say("accepted");
        });
        say("dragging");
        Qt::DropAction action = drag->exec(Qt::CopyAction);
        say(action == Qt::CopyAction ? "copied" : "ignored");
    }

  private:
    static void say(const char* what) {
        std::printf("%s\n", what);
        std::fflush(stdout);
    }

    QList<QUrl> files;
    QPoint pressed;
    bool dragging = false;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 6) return 2;
    QList<QUrl> files;
    for (int i = 5; i < argc; ++i)
        files << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    Sender window(files);
    window.setWindowTitle(QStringLiteral("sender"));
    window.setGeometry(atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
    window.show();
    return app.exec();
}
