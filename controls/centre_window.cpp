// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/centre_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Moves a window so that its frame is centred on the frame of its parent's top-level window or,
// without a parent, by the screen's size; a null window is ignored.
void centreWindow(QWidget* window) {
    if (!window) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 640, 480);
    QRect frame = window->frameGeometry();
    int w = frame.width(), h = frame.height();
    int sw = screenRect.width(), sh = screenRect.height();
    int x, y;
    QWidget* parent = window->parentWidget();
    if (parent) {
        QRect p = parent->window()->frameGeometry();
        // A parent at 100 and 400 wide puts a window 200 wide at 100 + 100 = 200.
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
