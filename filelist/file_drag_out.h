// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dragging the selected files out of the list onto another program's window. From the
// moment the list reports a drag, the pointer shows whether the window under it takes
// files; at the release over one, the files are extracted first (the owner's extractor
// asks where) and only then dropped there as file URLs, so the receiver finds every file
// the moment the drop arrives. Escape, a release over nothing that takes files, or a
// cancelled extraction drop nothing.

#include "filelist/drop_targets.h"

#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FileListBox;
class FileListView;

class FileDragOut : public QObject {
    Q_OBJECT
  public:
    // Extracts the selected files for a drop; hostPaths receives the full host path of
    // each file extracted whole. False when the user cancelled.
    using Extractor = std::function<bool(std::vector<std::string>& hostPaths)>;

    FileDragOut(FileListBox* list, const FileListView& view, std::unique_ptr<DropTargets> targets,
                Extractor extractor, QObject* parent = nullptr);
    ~FileDragOut() override;

    bool isDragging() const { return dragging; }
    // Where drops may land from now on (tests give windows of their own).
    void setTargets(std::unique_ptr<DropTargets> windows) { targets = std::move(windows); }

  signals:
    // A drag ended; delivered tells whether files were dropped on a window.
    void dragEnded(bool delivered);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void begin();
    void follow(const QPoint& screenPoint);
    // Lets the pointer go; the drop, if any, runs once the release's event is over.
    void release(const QPoint& screenPoint, unsigned long time, bool cancelled);
    bool dropAt(DropTargets::Window window, const QPoint& screenPoint, unsigned long time);
    bool anyFileSelected() const;

    FileListBox* list;
    const FileListView& view;
    std::unique_ptr<DropTargets> targets;
    Extractor extractor;
    bool dragging = false;
    bool overTarget = false;
};
