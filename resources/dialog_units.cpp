// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/dialog_units.h"

#include <QString>
#include <QStringList>

// Turns dialog-unit rectangles into pixels: the base units are measured from a font, then passed
// with each rectangle for scaling, so the metrics should belong to the font the dialog is drawn
// with.
DialogBaseUnits dialogBaseUnits(const QFontMetrics& metrics) {
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 leaves twice the average width, so adding 1 before halving rounds it: 338
    // gives 13, then 7.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

namespace {

int scale(int value, int baseUnit, int unitsPerBase) {
    // Rounded to nearest, halves away from zero, for negative values too.
    const int product = value * baseUnit;
    // With 6 pixels per 4 units, -3 gives -18, then -(20 / 4) = -5.
    return product >= 0 ? (product + unitsPerBase / 2) / unitsPerBase
                        : -((-product + unitsPerBase / 2) / unitsPerBase);
}

} // namespace

QRect dialogUnitsToPixels(const DialogRect& rect, DialogBaseUnits units) {
    return QRect(scale(rect.x, units.horizontal, 4), scale(rect.y, units.vertical, 8),
                 scale(rect.width, units.horizontal, 4), scale(rect.height, units.vertical, 8));
}

QFont resourceFont(const char* face, int pointSize) {
    QFont font;
    font.setFamilies({QString::fromLatin1(face), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    return font;
}

QFont dialogFont(const DialogTemplate& dialog) {
    return resourceFont(dialog.fontFace, dialog.fontPointSize);
}
