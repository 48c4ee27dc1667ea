#pragma once
// Draws one item of the file list: the background in the window or highlight colour
// (one pixel smaller when the item has the focus), the picture of its kind at x 5, the
// text at x 25 with tab stops at tabUnit and 2 tabUnit, and a grey focus frame.

#include <QStyledItemDelegate>

class FileItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setItemHeight(int height) { itemHeight = height; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int itemHeight = 16;
};

// Draws text whose tabs move on to the next of the stops (x positions measured from
// origin); past the last stop a tab moves on by the distance of the last stop.
void drawTabbedText(QPainter& painter, int x, int y, const QString& text, int origin,
                    const QList<int>& stops);
