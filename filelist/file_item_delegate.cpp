#include "filelist/file_item_delegate.h"

#include "filelist/file_list_box.h"

#include <QPainter>

void drawTabbedText(QPainter& painter, int x, int y, const QString& text, int origin,
                    const QList<int>& stops) {
    QFontMetrics metrics(painter.font());
    int baseline = y + metrics.ascent();
    int position = x;
    const QStringList pieces = text.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            int next = -1;
            for (int stop : stops) {
                if (origin + stop > position) {
                    next = origin + stop;
                    break;
                }
            }
            int step = stops.isEmpty() ? 8 * metrics.averageCharWidth() : stops.last();
            if (next < 0) next = position + std::max(step, 1);
            position = next;
        }
        painter.drawText(QPoint(position, baseline), pieces[i]);
        position += metrics.horizontalAdvance(pieces[i]);
    }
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
    QColor background = palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
    QColor foreground =
        palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
    const QRect& rect = option.rect;

    painter->save();
    painter->fillRect(focused ? rect.adjusted(1, 1, -1, -1) : rect, background);
    painter->setPen(foreground);
    painter->setFont(option.font);
    drawTabbedText(*painter, rect.left() + 25, rect.top(), text, rect.left(),
                   {tabStop, 2 * tabStop});
    if (kind >= 0 && kind <= 5 && !icons.isNull()) {
        painter->drawImage(QPoint(rect.left() + 5, rect.top()), icons,
                            QRect(16 * kind, selected ? 16 : 0, 16, 16));
    }
    if (focused) {
        painter->setPen(QColor(128, 128, 128));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QSize FileItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    return QSize(option.rect.width() > 0 ? option.rect.width() : 100, itemHeight);
}
