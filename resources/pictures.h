// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's pictures, drawn by us and kept as XPM files in a Qt resource:
// "TOOLBMP" (the toolbar's 17 button pictures), "BITMAPLISTFILE" (the file list's icons),
// "DRIVES" (the directory browser's drive and folder pictures), the two drop cursors
// and the program icon "QUORVANICO".

#include <QColor>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <string_view>

constexpr int pictureCellSize = 16;
constexpr int toolbarPictureCount = 17;
constexpr int listIconCellCount = 11;
constexpr int driveCellCount = 8;

// The toolbar's strip: 272 x 16, picture i at x = 16 i, on light grey.
QPixmap toolbarBitmap();

// The file list's icons as drawn: 176 x 32, eleven cells; the top row on pure red (the
// list's background), the bottom row, for selected items, on pure magenta (the highlight).
QImage listIconImage();
// The same with pure red made the window colour and pure magenta the highlight colour,
// ready to copy cells from; null when the picture is not eleven cells in two rows.
QPixmap listIconBitmap(const QColor& window, const QColor& highlight);
// The 16 x 16 cell of an icon kind (0..10), for a selected item or not, taken from a
// recoloured bitmap.
QRect listIconCell(int kind, bool selected);

// The browser's strip: 128 x 16, eight cells on pure blue, which counts as transparent.
QPixmap drivesBitmap();
// One cell of it with the blue made transparent.
QPixmap driveCell(int cell);

// "DRPFIL_NOTALLOWED" and "DRPFIL_SINGLE".
QCursor dropNotAllowedCursor();
QCursor dropSingleCursor();

// "QUORVANICO".
QIcon programIcon();
QPixmap programIconPixmap();

// A picture by its resource name ("TOOLBMP", "QUORVANICO", ...); null when unknown.
QPixmap resourcePicture(std::string_view name);
