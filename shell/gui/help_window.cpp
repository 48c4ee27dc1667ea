#include "shell/gui/help_window.h"

#include "platform/user_dirs.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QPointer<QWidget> helpWindow;

QWidget* createHelpWindow(QWidget* owner, const QString& text) {
    // A window of its own (not a child), so that it can stay open beside the main window.
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Quorvane Help"));
    auto* view = new QPlainTextEdit(window);
    view->setReadOnly(true);
    view->setPlainText(text);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    QFontMetrics metrics(view->font());
    window->resize(metrics.horizontalAdvance(QLatin1Char('M')) * 52, metrics.height() * 32);
    if (owner) window->move(owner->window()->geometry().topRight() + QPoint(16, 0));
    return window;
}

}  // namespace

std::string helpFilePath() {
    std::string path = executablePath();
    size_t slash = path.rfind('/');
    path.erase(slash == std::string::npos ? 0 : slash + 1);
    return path + loadString(stringHelpFileName);
}

bool showHelp(QWidget* owner, HelpRequest request) {
    if (request == HelpRequest::Quit) {
        if (helpWindow) helpWindow->close();
        return true;
    }
    QFile file(QString::fromStdString(helpFilePath()));
    if (!file.open(QIODevice::ReadOnly)) return false;
    QString text = QString::fromUtf8(file.readAll());
    if (!helpWindow) helpWindow = createHelpWindow(owner, text);
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
    return true;
}
