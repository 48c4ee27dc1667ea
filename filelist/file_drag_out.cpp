// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/file_drag_out.h"

#include "filelist/file_list_box.h"
#include "filelist/file_list_view.h"
#include "resources/pictures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

// Carries a drag of files from the list to a window of another program. The list's signal starts
// it, and the event filter then turns mouse moves into cursor changes and the left release or
// Escape into the end. The end first gives back mouse and cursor; only later, from the event loop,
// is the target asked, the files extracted and handed over. The dragging flag stands for one mouse
// grab and one override cursor, so they must change together.
FileDragOut::FileDragOut(FileListBox* list, const FileListView& view,
                         std::unique_ptr<DropTargets> targets, Extractor extractor, QObject* parent)
    : QObject(parent), list(list), view(view), targets(std::move(targets)),
      extractor(std::move(extractor)) {
    connect(list, &FileListBox::dragStarted, this, &FileDragOut::begin);
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
}

FileDragOut::~FileDragOut() {
    // Override cursors form a stack for the whole program; one left behind by a drag cut short
    // would stay on screen.
    if (dragging) QApplication::restoreOverrideCursor();
}

bool FileDragOut::anyFileSelected() const {
    for (const FileEntry& entry : view.entries())
        if (entry.selected && !entry.isDirectory) return true;
    return false;
}

void FileDragOut::begin() {
    // Only files are dragged: a selection of directories alone, or none, drags nothing.
    if (dragging || !anyFileSelected()) return;
    dragging = true;
    // This must agree with the cursor set next, because follow changes the cursor only when the
    // state differs.
    overTarget = false;
    QApplication::setOverrideCursor(dropNotAllowedCursor());
    // The grab keeps moves and the release coming here while the pointer is over other programs'
    // windows.
    list->viewport()->grabMouse();
    follow(QCursor::pos());
}

void FileDragOut::follow(const QPoint& screenPoint) {
    bool target = targets->windowAt(screenPoint) != 0;
    if (target == overTarget) return;
    overTarget = target;
    // Replaces the top cursor instead of pushing another, so a single restore is enough at the
    // end.
    QApplication::changeOverrideCursor(target ? dropSingleCursor() : dropNotAllowedCursor());
}

bool FileDragOut::eventFilter(QObject* watched, QEvent* event) {
    if (!dragging) return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        follow(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Releasing another button is swallowed and the drag goes on.
        if (mouse->button() != Qt::LeftButton) return true;
        release(mouse->globalPosition().toPoint(), mouse->timestamp(), false);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            release(QCursor::pos(), 0, true);
        return true;
    default:
        return false;
    }
}

void FileDragOut::release(const QPoint& screenPoint, unsigned long time, bool cancelled) {
    // Cleared first, so that events arriving from here on pass through the filter and cannot end
    // the drag twice.
    dragging = false;
    list->viewport()->releaseMouse();
    QApplication::restoreOverrideCursor();
    // The target and the point are fixed now, before any dialog opens.
    DropTargets::Window window = cancelled ? 0 : targets->windowAt(screenPoint);
    if (!window) {
        emit dragEnded(false);
        return;
    }
    // Leaves the mouse event handler before the slow exchange and extraction start. With this
    // object as context, the call is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this, window, screenPoint, time] {
        emit dragEnded(dropAt(window, screenPoint, time));
    });
}

bool FileDragOut::dropAt(DropTargets::Window window, const QPoint& screenPoint,
                         unsigned long time) {
    // A window that takes no files at that point gets nothing, and nothing is extracted.
    if (!targets->takesFiles(window, screenPoint, time)) return false;
    std::vector<std::string> hostPaths;
    // Extraction comes after the target's consent and before deliver, which needs files that
    // exist. A missing or failing extractor ends the drop.
    if (!extractor || !extractor(hostPaths)) return false;
    QList<QUrl> files;
    for (const std::string& path : hostPaths)
        files << QUrl::fromLocalFile(QString::fromStdString(path));
    // Files that failed to extract are not handed over: the receiver would find none, or
    // an older file of that name.
    if (files.isEmpty()) return false;
    return targets->deliver(window, screenPoint, files, time);
}
