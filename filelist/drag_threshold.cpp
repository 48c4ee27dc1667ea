// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/drag_threshold.h"

namespace {
// Builds the square around a press: x 100 gives left 97, right 103.
constexpr int reach = 3;
}

DragThreshold dragThresholdAround(const QPoint& press) {
    return {press.x() - reach, press.y() - reach, press.x() + reach, press.y() + reach};
}
