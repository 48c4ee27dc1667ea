// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/file_item_delegate.h"

#include "filelist/file_list_box.h"

#include <QPainter>

namespace {

// Where each tab-separated piece of a text starts when it is drawn from x.
QList<int> piecePositions(const QFontMetrics& metrics, int x, const QStringList& pieces, int origin,
                          const QList<int>& stops) {
    QList<int> positions;
    int position = x;
    // Each piece after the first follows a tab. The tab goes to the first stop strictly right of
    // where the last piece ended. With origin 0 and stops 100 and 200, a piece ending at 90 sends
    // the next to 100, but one ending exactly at 100 sends it to 200.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            int next = -1;
            for (int stop : stops) {
                if (origin + stop > position) {
                    next = origin + stop;
                    break;
                }
            }
            // Past the last stop the tab adds that stop's distance: with stops 100 and 200, text
            // ending at 230 continues at 430. Without stops it adds eight average characters. The
            // minimum of 1 keeps a tab moving forward while the tab unit is still 0.
            int step = stops.isEmpty() ? 8 * metrics.averageCharWidth() : stops.last();
            if (next < 0) next = position + std::max(step, 1);
            position = next;
        }
        positions << position;
        position += metrics.horizontalAdvance(pieces[i]);
    }
    return positions;
}

constexpr int textLeft = 25; // the text starts after the picture
constexpr int textRightMargin = 4;

} // namespace

void drawTabbedText(QPainter& painter, int x, int y, const QString& text, int origin,
                    const QList<int>& stops) {
    QFontMetrics metrics(painter.font());
    // drawText places text by its baseline, while y is the top of the row.
    int baseline = y + metrics.ascent();
    const QStringList pieces = text.split(QLatin1Char('\t'));
    const QList<int> positions = piecePositions(metrics, x, pieces, origin, stops);
    for (qsizetype i = 0; i < pieces.size(); ++i)
        painter.drawText(QPoint(positions[i], baseline), pieces[i]);
}

int tabbedTextEnd(const QFontMetrics& metrics, int x, const QString& text, int origin,
                  const QList<int>& stops) {
    const QStringList pieces = text.split(QLatin1Char('\t'));
    const QList<int> positions = piecePositions(metrics, x, pieces, origin, stops);
    // split gives one piece even for an empty text, so last() always has an element.
    return positions.last() + metrics.horizontalAdvance(pieces.last());
}

// Measures from a left edge of 0 with the same start and stops as paint, so the result holds for a
// row at any x. Text ending at 300 gives 304.
int FileItemDelegate::itemWidth(const QFontMetrics& metrics, const QString& text) const {
    return tabbedTextEnd(metrics, textLeft, text, 0, {tabStop, 2 * tabStop}) + textRightMargin;
}

void FileItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= index.model()->rowCount()) return;
    QString text = index.data(Qt::DisplayRole).toString();
    int kind = index.data(FileListModel::iconKindRole).toInt();
    bool selected = option.state & QStyle::State_Selected;
    bool focused = option.state & QStyle::State_HasFocus;
    // The active colours always: the pictures were recoloured with them.
    const QPalette& palette = option.palette;
    QColor background =
        palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
    QColor foreground =
        palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
    const QRect& rect = option.rect;

    painter->save();
    // The focused row's fill leaves its outermost pixels to the frame drawn below.
    painter->fillRect(focused ? rect.adjusted(1, 1, -1, -1) : rect, background);
    painter->setPen(foreground);
    painter->setFont(option.font);
    drawTabbedText(*painter, rect.left() + textLeft, rect.top(), text, rect.left(),
                   {tabStop, 2 * tabStop});
    // The bitmap has six cells in a row; a selected item of kind 3 takes the 16 by 16 cell at x
    // 48, y 16.
    if (kind >= 0 && kind <= 5 && !icons.isNull()) {
        painter->drawImage(QPoint(rect.left() + 5, rect.top()), icons,
                           QRect(16 * kind, selected ? 16 : 0, 16, 16));
    }
    if (focused) {
        painter->setPen(QColor(128, 128, 128));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so a 100
        // by 16 row needs a 99 by 15 rectangle to stay inside itself.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

// The answer is the same for every index, as the list's uniform item sizes require.
QSize FileItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // The view stretches a row to its width; a wider row (a large font) scrolls.
    return QSize(std::max(contentWidth, 1), itemHeight);
}
