// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws one item of the file list: the background in the window or highlight colour
// (one pixel smaller when the item has the focus), the picture of its kind at x 5, the
// text at x 25 with tab stops at tabUnit and 2 tabUnit, and a grey focus frame.

#include <QImage>
#include <QStyledItemDelegate>

class FileItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setItemHeight(int height) { itemHeight = height; }
    void setTabUnit(int unit) { tabStop = unit; }
    int tabUnit() const { return tabStop; }
    // The cells of the pictures: kind k at x 16 k, the selected look in the lower row.
    void setIconBitmap(const QImage& bitmap) { icons = bitmap; }
    // The width every row asks for: the widest row's picture and text.
    void setContentWidth(int width) { contentWidth = width; }
    // How wide a row of this text is drawn in the font of these metrics.
    int itemWidth(const QFontMetrics& metrics, const QString& text) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    int itemHeight = 16;
    int tabStop = 0;
    int contentWidth = 0;
    QImage icons;
};

// Draws text whose tabs move on to the next of the stops (x positions measured from
// origin); past the last stop a tab moves on by the distance of the last stop.
void drawTabbedText(QPainter& painter, int x, int y, const QString& text, int origin,
                    const QList<int>& stops);
// Where that text ends.
int tabbedTextEnd(const QFontMetrics& metrics, int x, const QString& text, int origin,
                  const QList<int>& stops);
