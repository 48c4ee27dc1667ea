// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/pictures.h"

#include <QBitmap>

#include <cctype>
#include <string>

namespace {

// Loads pictures from the Qt resource and prepares them for drawing. The file list's icons have
// two key colours replaced by the caller's colours, while the drive pictures are cut from their
// strip and given a mask. Nothing is cached here: each call asks for its picture by path again, so
// a caller that draws often should keep the result.
const QRgb pureRed = qRgb(255, 0, 0);
const QRgb pureMagenta = qRgb(255, 0, 255);
const QColor pureBlue(0, 0, 255);

QString picturePath(const char* file) { return QStringLiteral(":/pictures/") + file; }

// Pictures are recoloured by their colour table where they have one (only the table
// changes, as with a 16-colour bitmap), else pixel by pixel.
QImage replaceColours(QImage image, QRgb from1, QRgb to1, QRgb from2, QRgb to2) {
    // The alpha bits are forced on for the comparison only, and a colour that matches neither key
    // is returned with its own alpha. Each colour is tested once, so a replacement that happens to
    // equal the other key is not replaced again.
    auto swap = [&](QRgb colour) {
        const QRgb opaque = colour | 0xFF000000u;
        if (opaque == from1) return to1;
        if (opaque == from2) return to2;
        return colour;
    };
    if (image.format() == QImage::Format_Indexed8) {
        QList<QRgb> table = image.colorTable();
        for (QRgb& colour : table)
            colour = swap(colour);
        image.setColorTable(table);
        return image;
    }
    // In this format a pixel is one QRgb with unscaled colour values, which the cast of the scan
    // line below relies on.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = swap(line[x]);
    }
    return image;
}

} // namespace

QPixmap toolbarBitmap() { return QPixmap(picturePath("toolbmp.xpm")); }

QImage listIconImage() { return QImage(picturePath("bitmaplistfile.xpm")); }

QPixmap listIconBitmap(const QColor& window, const QColor& highlight) {
    const QImage image = listIconImage();
    // listIconCell computes positions from fixed cell sizes, so a strip of another size, or one
    // that failed to load (0 x 0), is refused here.
    if (image.width() != listIconCellCount * pictureCellSize ||
        image.height() != 2 * pictureCellSize)
        return QPixmap();
    return QPixmap::fromImage(
        replaceColours(image, pureMagenta, highlight.rgb(), pureRed, window.rgb()));
}

// Kind 3 selected gives x 48, y 16. The kind is not checked against the cell count.
QRect listIconCell(int kind, bool selected) {
    return QRect(kind * pictureCellSize, selected ? pictureCellSize : 0, pictureCellSize,
                 pictureCellSize);
}

QPixmap drivesBitmap() { return QPixmap(picturePath("drives.xpm")); }

QPixmap driveCell(int cell) {
    const QPixmap strip = drivesBitmap();
    if (strip.isNull() || cell < 0 || cell >= driveCellCount) return QPixmap();
    QPixmap picture = strip.copy(cell * pictureCellSize, 0, pictureCellSize, pictureCellSize);
    // MaskInColor makes the pixels of the given colour the transparent ones; the match is exact,
    // so a slightly different blue would stay visible.
    picture.setMask(picture.createMaskFromColor(pureBlue, Qt::MaskInColor));
    return picture;
}

QCursor dropNotAllowedCursor() {
    return QCursor(QPixmap(picturePath("drpfil_notallowed.xpm")), 15, 15);
}

QCursor dropSingleCursor() { return QCursor(QPixmap(picturePath("drpfil_single.xpm")), 0, 0); }

QPixmap programIconPixmap() { return QPixmap(picturePath("quorvanico.xpm")); }

QIcon programIcon() { return QIcon(programIconPixmap()); }

QPixmap resourcePicture(std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "TOOLBMP") return toolbarBitmap();
    if (upper == "BITMAPLISTFILE") return QPixmap::fromImage(listIconImage());
    if (upper == "DRIVES") return drivesBitmap();
    if (upper == "QUORVANICO") return programIconPixmap();
    if (upper == "DRPFIL_NOTALLOWED") return QPixmap(picturePath("drpfil_notallowed.xpm"));
    if (upper == "DRPFIL_SINGLE") return QPixmap(picturePath("drpfil_single.xpm"));
    return QPixmap();
}
