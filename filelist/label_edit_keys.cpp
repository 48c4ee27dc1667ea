// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/label_edit_keys.h"

#include <QKeyEvent>

// Swallows the four keys by returning true, even once the list is gone and the QPointer reads
// null; other events are passed on.
bool LabelEditKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (list) list->setFocus(Qt::OtherFocusReason);
        return true;
    default:
        return false;
    }
}
