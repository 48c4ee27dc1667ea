// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog units to pixels. A dialog unit is a quarter of the dialog font's average
// character width across and an eighth of its height down, so a template keeps its
// proportions whatever font the dialog gets.

#include "resources/dialog_templates.h"

#include <QFont>
#include <QFontMetrics>
#include <QRect>

struct DialogBaseUnits {
    int horizontal; // average character width in pixels
    int vertical;   // character height in pixels
};

// The average width is taken over the 52 letters, rounded to nearest.
DialogBaseUnits dialogBaseUnits(const QFontMetrics& metrics);

// A rectangle of a template, in pixels, rounded to nearest.
QRect dialogUnitsToPixels(const DialogRect& rect, DialogBaseUnits units);

// The font a face name of the resources stands for ("MS Sans Serif", "Helv"): the face
// if the machine has it, else a plain sans-serif face.
QFont resourceFont(const char* face, int pointSize);

// The font of a template.
QFont dialogFont(const DialogTemplate& dialog);
