/*
 * Holds the one shared record of the image in use and the small helpers around it: window title,
 * centring, message boxes, wait cursor and status panel. The title and status helpers test the
 * record's main window first, so they can be called while there is none. The message helpers all
 * end in showMessageText, which builds the box.
 */
#include "shell/gui/shell_state.h"

#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/gui/main_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

ShellState shellState;

// Null means no image and an empty name an image without a file; both leave imageFileName empty.
// The record is updated even when there is no window to carry the title.
void setImageTitle(const char* name) {
    // The name may be imageFileName itself: keep a copy before emptying it.
    std::string kept = name ? name : "";
    if (name) name = kept.c_str();
    shellState.imageFileName.clear();
    QString title;
    if (!name) {
        title = QString::fromUtf8(loadString(stringTitleNoImage));
    } else if (!*name) {
        title = QString::fromUtf8(loadString(stringTitleUntitled));
    } else {
        // The whole path is kept: Save writes to it, so it must never be cut short.
        shellState.imageFileName = name;
        title = QString::fromStdString(formatString(stringTitleWithFile, name));
    }
    if (shellState.mainWindow) shellState.mainWindow->setWindowTitle(title);
}

void centreWindow(QWidget* window) {
    if (!window) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 640, 480);
    QRect frame = window->frameGeometry();
    int w = frame.width(), h = frame.height();
    int sw = screenRect.width(), sh = screenRect.height();
    int x, y;
    QWidget* parent = window->parentWidget();
    // Centres on the parent's top-level window, then pulls the frame back inside the screen: with
    // a parent at 500, 200 wide, a 300 wide window gets x = 450, and on a 640 wide screen 450 +
    // 300 is too far, so x becomes 340.
    if (parent) {
        QRect p = parent->window()->frameGeometry();
        x = p.left() + (p.width() - w) / 2;
        y = p.top() + (p.height() - h) / 2;
        if (x < 0) x = 0;
        if (x + w > sw) x = sw - w;
        if (y < 0) y = 0;
        if (y + h > sh) y = sh - h;
    } else {
        x = (sw - w) / 2;
        y = (sh - h) / 2;
    }
    window->move(x, y);
}

QMessageBox::StandardButton showMessageText(QWidget* owner, const std::string& text,
                                            uint32_t captionId,
                                            QMessageBox::StandardButtons buttons) {
    // Caption id 0 stands for the title used when no image is loaded.
    const char* caption = captionId ? loadString(captionId) : loadString(stringTitleNoImage);
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(caption),
                    QString::fromStdString(text), buttons, owner);
    // Names come from untrusted images: never let them be read as markup.
    box.setTextFormat(Qt::PlainText);
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton showMessage(QWidget* owner, uint32_t textId, uint32_t captionId,
                                        QMessageBox::StandardButtons buttons) {
    return showMessageText(owner, loadString(textId), captionId, buttons);
}

QMessageBox::StandardButton showMessageFormatted(QWidget* owner, uint32_t textId,
                                                 uint32_t captionId,
                                                 QMessageBox::StandardButtons buttons,
                                                 const std::string& argument) {
    return showMessageText(owner, formatString(textId, argument), captionId, buttons);
}

void setWaitCursor(bool waiting) {
    if (waiting) {
        // Qt stacks override cursors, so each call with true needs its own call with false before
        // the normal cursor returns.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void invalidateStatusPanel(bool erase) {
    if (shellState.mainWindow) shellState.mainWindow->updateStatusPanel();
}
