// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/gauge.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The colours of the system's stock brushes the frame is painted with.
const QColor whiteBrush(255, 255, 255);
const QColor lightGreyBrush(192, 192, 192);
const QColor greyBrush(128, 128, 128);
const QColor blackBrush(0, 0, 0);

// One ring along the inside of rect (right and bottom edges exclusive), in the order
// bottom, top, right, left: later strokes cover the corners of earlier ones.
void paintRing(QPainter& painter, const QRect& rect, const QColor& bottomRight,
               const QColor& topLeft) {
    int left = rect.left(), top = rect.top();
    int right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
    painter.fillRect(QRect(left, bottom - 1, right - left, 1), bottomRight);
    painter.fillRect(QRect(left, top, right - left, 1), topLeft);
    painter.fillRect(QRect(right - 1, top, 1, bottom - top), bottomRight);
    painter.fillRect(QRect(left, top, 1, bottom - top), topLeft);
}

} // namespace

// No background of its own: without the outer ring the parent shows through there.
Gauge::Gauge(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

void Gauge::setPercent(uint32_t percent) {
    done = percent;
    // At once, as a progress step must show before the next drive call starts.
    repaint(barRect());
}

void Gauge::setColour(const QColor& colour) { barColour = colour; }

void Gauge::setThreeDimensional(bool threeDimensional) {
    if (threeDimensionalFrame == threeDimensional) return;
    threeDimensionalFrame = threeDimensional;
    update();
}

QRect Gauge::barRect() const { return rect().adjusted(2, 2, -2, -2); }

int Gauge::fillEnd(uint32_t percent) const {
    const QRect bar = barRect();
    const int left = bar.left();
    const int right = bar.left() + bar.width(); // exclusive, w - 2
    if (right <= left) return left;
    // Scaled on the right edge, not on the bar's width: at 50 % of a 100-pixel gauge the
    // fill ends at 49. A percentage past 100 stops at the edge rather than cover the frame.
    uint64_t x = uint64_t(percent) * uint64_t(right) / 100;
    return int(std::clamp<uint64_t>(x, uint64_t(left), uint64_t(right)));
}

void Gauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect whole = rect();
    if (threeDimensionalFrame) paintRing(painter, whole, whiteBrush, greyBrush);
    paintRing(painter, whole.adjusted(1, 1, -1, -1),
              threeDimensionalFrame ? lightGreyBrush : blackBrush, blackBrush);

    const QRect bar = barRect();
    if (bar.isEmpty()) return;
    const int split = fillEnd(done);
    const int right = bar.left() + bar.width();
    painter.fillRect(QRect(bar.left(), bar.top(), split - bar.left(), bar.height()),
                     barColour.isValid() ? barColour : greyBrush);
    painter.fillRect(QRect(split, bar.top(), right - split, bar.height()), whiteBrush);

    painter.setPen(blackBrush);
    painter.setFont(font());
    painter.drawText(bar, Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("%1 %").arg(qulonglong(done)));
}
