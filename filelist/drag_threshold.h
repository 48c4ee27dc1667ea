// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A press of the left button becomes a drag only once the pointer leaves a small square
// around the press: three pixels each way, the right and bottom edges outside. Screen
// coordinates, so a list that scrolls under the pointer changes nothing.

#include <QPoint>

struct DragThreshold {
    int left = 0, top = 0, right = 0, bottom = 0;

    // Inside: left <= x < right and top <= y < bottom.
    bool contains(const QPoint& point) const {
        return point.x() >= left && point.x() < right && point.y() >= top && point.y() < bottom;
    }
};

// The square around a press at the screen point. (Screens left of or above the first one
// have negative coordinates: nothing is cut at 0, or the square would be empty there.)
DragThreshold dragThresholdAround(const QPoint& press);
