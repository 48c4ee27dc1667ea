// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gauge ("Jauge"): a horizontal bar of the percentage done, with the percentage
// written over it, inside a sunken frame. The progress dialog of the disk transfers sets
// its colour once and its percentage at every track.
//
// Painted with fixed colours, whatever the style: one ring of the frame, black at the top
// and left, light grey (three-dimensional frame) or black (plain frame) at the bottom and
// right; the three-dimensional frame adds an outer ring, grey at the top and left, white
// at the bottom and right. The plain frame leaves that outer ring to the parent's
// background. Inside, the bar fills up to x = percent x (width - 2) / 100 and the rest is
// white; the text "50 %" sits centred on the bar's top line.

#include <QColor>
#include <QWidget>

#include <cstdint>

class Gauge : public QWidget {
    Q_OBJECT
  public:
    explicit Gauge(QWidget* parent = nullptr);

    // Stores the percentage (the callers send 0 to 100) and paints the bar at once; the
    // frame is not painted again.
    void setPercent(uint32_t percent);
    uint32_t percent() const { return done; }
    // The bar's colour from its next painting on; an invalid colour gives the default grey.
    void setColour(const QColor& colour);
    QColor colour() const { return barColour; }
    // Which frame to paint: three-dimensional, or plain.
    void setThreeDimensional(bool threeDimensional);
    bool isThreeDimensional() const { return threeDimensionalFrame; }

    // The bar's rectangle: the widget shrunk by the frame's two pixels on each side.
    QRect barRect() const;
    // Where the bar's fill ends (exclusive) for a percentage: never left of the bar, never
    // past its right edge.
    int fillEnd(uint32_t percent) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    uint32_t done = 0;
    QColor barColour; // invalid: the default grey
    bool threeDimensionalFrame = false;
};
