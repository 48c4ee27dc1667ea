// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file list: one row per entry of the current directory, drawn by FileItemDelegate,
// with extended selection, the right-button sweep that adds a run of items to the
// selection, Enter and double-click to open the item under the caret, and F1 for help.
// A left press acts as a click when the button comes up near where it went down; moved
// further, it starts a drag of the selected files, which the list only reports.
// It only shows rows and reports what the user did; FileListView gives it its rows.

#include "filelist/drag_threshold.h"

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QMouseEvent>
#include <cstdint>
#include <memory>
#include <vector>

struct FileListItem {
    QString text; // "name\tsize\tdate  time"
    uint8_t iconKind;
};

// The rows of the list, replaced wholesale on every refresh.
class FileListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    static constexpr int iconKindRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;
    void setItems(std::vector<FileListItem> items);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    std::vector<FileListItem> rows;
};

class FileListBox : public QListView {
    Q_OBJECT
  public:
    explicit FileListBox(QWidget* parent = nullptr);

    void setItems(std::vector<FileListItem> items);
    int itemCount() const;
    QString itemText(int row) const;
    int itemIconKind(int row) const;
    bool isItemSelected(int row) const;
    // Selects or deselects the rows at once; the others keep their state.
    void setRowsSelected(const std::vector<int>& rows, bool select);
    // The row with the focus rectangle (the caret), or -1.
    int caretRow() const;
    // Moves the caret (not the selection) to a row and scrolls it into view.
    void setCaretRow(int row);
    void setItemHeight(int height);
    int itemHeight() const { return rowHeight; }
    // The distance from an item's left edge to its size column; the date column is twice
    // as far.
    void setTabUnit(int unit);
    int tabUnit() const;
    // The pictures of the item kinds, recoloured for the current palette.
    void setIconBitmap(const QImage& bitmap);
    QRect itemRect(int row) const;

  signals:
    // The selection changed. A right-button sweep reports once, when it ends.
    void selectionSettled();
    // Enter, or a double click of the left button: the item under the caret is to open.
    void openRequested();
    // F1.
    void helpRequested();
    // The left button left the drag threshold: the selected files are to be dragged
    // out. A press on an unselected item has made it the selection first.
    void dragStarted();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Measures the widest row again: the rows scroll sideways when it is wider than
    // the list.
    void measureRows();
    void sweepTo(const QPoint& position);
    // A held press and a release at the same place, as a click.
    void clickAt(QMouseEvent& press);
    // The first item whose rectangle holds the point, or -1.
    int itemAt(const QPoint& position) const;

    FileListModel* listModel;
    class FileItemDelegate* itemPainter;
    int rowHeight = 16;
    bool sweepActive = false;
    int sweepLastItem = -1; // the item the sweep reached last; -1 before the first
    // A left press held back until it is known to be a click or the start of a drag.
    std::unique_ptr<QMouseEvent> heldPress;
    bool heldPressOnSelected = false;
    bool inDoubleClick = false;
    DragThreshold threshold;
};
