// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/help_window.h"

#include "platform/user_dirs.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

QWidget* createHelpWindow(QWidget* owner, const QString& text) {
    // A window of its own (not a child), so that it can stay open beside the main window.
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Quorvane Help"));
    window->setObjectName(QStringLiteral("helpWindow"));
    auto* view = new QPlainTextEdit(window);
    view->setReadOnly(true);
    // The guide is laid out in columns of blanks: only a fixed-pitch font keeps them.
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setPlainText(text);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Without a window manager there is no title bar to close it by: Escape and a Close
    // button do it.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(6, 0, 6, 6);
    buttonRow->addWidget(buttons);
    layout->addLayout(buttonRow);
    // Wide enough for the guide's 80 columns and the scroll bar, beside the main window.
    QFontMetrics metrics(view->font());
    window->resize(metrics.horizontalAdvance(QLatin1Char('M')) * 84 + 24,
                   metrics.height() * 32 + buttons->sizeHint().height() + 6);
    if (owner) window->move(owner->window()->geometry().topRight() + QPoint(16, 0));
    return window;
}

// Where there is no room beside the main window, the help moves onto the screen.
void keepOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect available = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    QSize margins = frame.size() - window->size();
    if (frame.width() > available.width() || frame.height() > available.height()) {
        window->resize(window->size().boundedTo(available.size() - margins));
        frame = window->frameGeometry();
    }
    if (frame.right() > available.right()) frame.moveRight(available.right());
    if (frame.bottom() > available.bottom()) frame.moveBottom(available.bottom());
    if (frame.left() < available.left()) frame.moveLeft(available.left());
    if (frame.top() < available.top()) frame.moveTop(available.top());
    window->move(frame.topLeft());
}

} // namespace

std::string helpFilePath() {
    // The folder may be of any length: a program installed deep down still finds its help.
    std::string folder = executablePath();
    size_t slash = folder.rfind('/');
    folder.erase(slash == std::string::npos ? 0 : slash + 1);
    std::string name = loadString(stringHelpFileName);
    // Beside the program in the build tree; an installed program (PREFIX/bin) keeps it
    // with its data in PREFIX/share/quorvane.
    std::string beside = folder + name;
    if (access(beside.c_str(), R_OK) == 0 || folder.size() < 2) return beside;
    size_t parent = folder.rfind('/', folder.size() - 2);
    if (parent == std::string::npos) return beside;
    std::string installed = folder.substr(0, parent + 1) + "share/quorvane/" + name;
    return access(installed.c_str(), R_OK) == 0 ? installed : beside;
}

void HelpViewer::closeGuide() {
    if (window) window->close();
}

bool HelpViewer::showGuide(QWidget* owner) {
    QFile file(QString::fromStdString(helpFilePath()));
    if (!file.open(QIODevice::ReadOnly)) return false;
    QString text = QString::fromUtf8(file.readAll());
    bool opening = !window;
    if (opening) window = createHelpWindow(owner, text);
    window->show();
    if (opening) keepOnScreen(window);
    window->raise();
    window->activateWindow();
    return true;
}
