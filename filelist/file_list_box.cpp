// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/file_list_box.h"

#include "filelist/file_item_delegate.h"

#include <QKeyEvent>
#include <QMouseEvent>

void FileListModel::setItems(std::vector<FileListItem> items) {
    beginResetModel();
    rows = std::move(items);
    endResetModel();
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows.size())) return {};
    const FileListItem& item = rows[size_t(index.row())];
    if (role == Qt::DisplayRole) return item.text;
    if (role == iconKindRole) return int(item.iconKind);
    return {};
}

FileListBox::FileListBox(QWidget* parent)
    : QListView(parent), listModel(new FileListModel(this)),
      itemPainter(new FileItemDelegate(this)) {
    setModel(listModel);
    setItemDelegate(itemPainter);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setSelectionRectVisible(false);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // A sweep shows its new totals only when the button is released.
        if (!sweepActive) emit selectionSettled();
    });
}

void FileListBox::setItems(std::vector<FileListItem> items) {
    listModel->setItems(std::move(items));
    measureRows();
    // A refilled list has its caret on the first item, selected or not: Enter opens it
    // and the focus frame shows where the keys start.
    if (listModel->rowCount() > 0)
        selectionModel()->setCurrentIndex(listModel->index(0), QItemSelectionModel::NoUpdate);
}

int FileListBox::itemCount() const { return listModel->rowCount(); }

QString FileListBox::itemText(int row) const {
    return listModel->data(listModel->index(row), Qt::DisplayRole).toString();
}

int FileListBox::itemIconKind(int row) const {
    QVariant kind = listModel->data(listModel->index(row), FileListModel::iconKindRole);
    return kind.isValid() ? kind.toInt() : -1;
}

bool FileListBox::isItemSelected(int row) const {
    return selectionModel()->isSelected(listModel->index(row));
}

void FileListBox::setRowsSelected(const std::vector<int>& rows, bool select) {
    QItemSelection changed;
    for (int row : rows) {
        QModelIndex index = listModel->index(row);
        if (index.isValid()) changed.select(index, index);
    }
    if (changed.isEmpty()) return;
    selectionModel()->select(changed,
                             select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int FileListBox::caretRow() const {
    QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void FileListBox::setCaretRow(int row) {
    QModelIndex index = listModel->index(row);
    if (!index.isValid()) return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
}

void FileListBox::setItemHeight(int height) {
    rowHeight = height;
    itemPainter->setItemHeight(height);
    // Uniform sizes are cached; a new model layout makes the view measure again.
    doItemsLayout();
    viewport()->update();
}

void FileListBox::setTabUnit(int unit) {
    itemPainter->setTabUnit(unit);
    measureRows();
    viewport()->update();
}

void FileListBox::measureRows() {
    QFontMetrics metrics(font());
    int widest = 0;
    for (int row = 0; row < listModel->rowCount(); ++row)
        widest = std::max(widest, itemPainter->itemWidth(metrics, itemText(row)));
    itemPainter->setContentWidth(widest);
    doItemsLayout();
}

void FileListBox::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange) measureRows();
}

int FileListBox::tabUnit() const { return itemPainter->tabUnit(); }

void FileListBox::setIconBitmap(const QImage& bitmap) {
    itemPainter->setIconBitmap(bitmap);
    viewport()->update();
}

QRect FileListBox::itemRect(int row) const { return visualRect(listModel->index(row)); }

int FileListBox::itemAt(const QPoint& position) const {
    QModelIndex index = indexAt(position);
    return index.isValid() ? index.row() : -1;
}

void FileListBox::sweepTo(const QPoint& position) {
    int item = itemAt(position);
    if (item < 0 || item == sweepLastItem) return;
    int first = sweepLastItem < 0 ? item : sweepLastItem;
    QItemSelection range(listModel->index(std::min(first, item)),
                         listModel->index(std::max(first, item)));
    // The sweep only adds to the selection; it never deselects.
    selectionModel()->select(range, QItemSelectionModel::Select);
    sweepLastItem = item;
}

void FileListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !sweepActive && !inDoubleClick) {
        // Whether it is a click or a drag is known only when the pointer moves away or
        // the button comes up; until then the press changes nothing.
        int item = itemAt(event->position().toPoint());
        heldPressOnSelected = item >= 0 && isItemSelected(item);
        threshold = dragThresholdAround(event->globalPosition().toPoint());
        heldPress.reset(event->clone());
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // The widget keeps the mouse until the release, so the sweep sees every move.
        sweepActive = true;
        sweepLastItem = -1;
        sweepTo(event->position().toPoint());
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void FileListBox::mouseMoveEvent(QMouseEvent* event) {
    if (heldPress) {
        if ((event->buttons() & Qt::LeftButton) &&
            threshold.contains(event->globalPosition().toPoint())) {
            event->accept();
            return;
        }
        std::unique_ptr<QMouseEvent> press = std::move(heldPress);
        if (!(event->buttons() & Qt::LeftButton)) {
            // The release went elsewhere: what was pressed is a click after all.
            clickAt(*press);
            event->accept();
            return;
        }
        // A drag of an unselected item drags it alone: the press and a release at the
        // same place select it as a click would. A selected item keeps the selection.
        if (!heldPressOnSelected) clickAt(*press);
        event->accept();
        emit dragStarted();
        return;
    }
    if (sweepActive) {
        sweepTo(event->position().toPoint());
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && heldPress) {
        std::unique_ptr<QMouseEvent> press = std::move(heldPress);
        QListView::mousePressEvent(press.get());
        QListView::mouseReleaseEvent(event);
        return;
    }
    if (event->button() == Qt::RightButton && sweepActive) {
        sweepActive = false;
        emit selectionSettled();
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void FileListBox::clickAt(QMouseEvent& press) {
    QListView::mousePressEvent(&press);
    QMouseEvent release(QEvent::MouseButtonRelease, press.position(), press.scenePosition(),
                        press.globalPosition(), Qt::LeftButton, Qt::NoButton, press.modifiers());
    QListView::mouseReleaseEvent(&release);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is no drag: it goes through as it came.
    if (std::unique_ptr<QMouseEvent> press = std::move(heldPress))
        QListView::mousePressEvent(press.get());
    // A double click on another item than the last press presses it first, at once.
    inDoubleClick = true;
    QListView::mouseDoubleClickEvent(event);
    inDoubleClick = false;
    if (event->button() == Qt::LeftButton) emit openRequested();
}

void FileListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit openRequested();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        emit helpRequested();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}
