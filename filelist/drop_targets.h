// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows of other programs that a drag out of the file list may end on, and the
// handing over of files to one of them. The drag asks only at the release whether the
// window takes files, and hands them over once they exist on the host.

#include <QList>
#include <QPoint>
#include <QUrl>
#include <cstdint>
#include <memory>

class DropTargets {
  public:
    using Window = uint64_t; // 0: none

    virtual ~DropTargets() = default;
    // The window under the screen point that says it takes drops, or 0: nothing there,
    // or a window of this program (nothing is ever dropped on our own windows).
    virtual Window windowAt(const QPoint& screenPoint) = 0;
    // Whether the window takes a drop of files at the point: it is asked, and told at
    // once that nothing comes yet. False when it refuses or does not answer.
    virtual bool takesFiles(Window window, const QPoint& screenPoint, unsigned long time) = 0;
    // Drops the files on the window at the point. False when it refused them or did not
    // answer.
    virtual bool deliver(Window window, const QPoint& screenPoint, const QList<QUrl>& files,
                         unsigned long time) = 0;
};

// The desktop's windows: those of the X server the program runs on. Where there is none
// (offscreen, another windowing system) no window takes a drop.
std::unique_ptr<DropTargets> desktopDropTargets();
