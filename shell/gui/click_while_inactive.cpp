// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/click_while_inactive.h"

#include <QEvent>
#include <QWidget>

// Remembers whether the window was inactive at the latest press on the enabled widget. take()
// reads and clears that flag, and the filter lets every event through.
ClickWhileInactive::ClickWhileInactive(QWidget* widget) : QObject(widget), widget(widget) {
    widget->installEventFilter(this);
}

bool ClickWhileInactive::take() {
    bool was = pressed;
    pressed = false;
    return was;
}

bool ClickWhileInactive::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && widget->isEnabled())
        pressed = !widget->isActiveWindow();
    return false;
}
