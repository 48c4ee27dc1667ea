#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the desktop icons from the program's own picture.

Reads resources/pictures/quorvanico.xpm (32 x 32, one character per pixel) and writes
packaging/icons/quorvane.svg (the scalable icon: one square per pixel, rows of one
colour joined) and packaging/icons/SIZE/quorvane.png for the usual hicolor sizes. A size
that is a multiple of 32 repeats each pixel; a smaller or odd size averages the area that
each new pixel covers, so thin lines fade rather than vanish.

Run it again after changing the picture:  packaging/draw_icons.py [OUTPUT-FOLDER]
With a folder, writes there instead (the tests compare that with the committed icons).
"""

import os
import struct
import sys
import zlib
from fractions import Fraction

sizes = [16, 22, 24, 32, 48, 64, 128, 256]
top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_xpm(path):
    """The pixels as rows of (red, green, blue, alpha), alpha 0 or 255."""
    with open(path, encoding="ascii") as source:
        strings = [line.split('"')[1] for line in source if line.count('"') >= 2]
    width, height, colours, per_pixel = (int(v) for v in strings[0].split()[:4])
    if per_pixel != 1:
        raise SystemExit(f"{path}: only one character per pixel is read")
    palette = {}
    for entry in strings[1:1 + colours]:
        key, value = entry[0], entry.split()[-1]
        if value.lower() == "none":
            palette[key] = (0, 0, 0, 0)
        else:
            palette[key] = (int(value[1:3], 16), int(value[3:5], 16), int(value[5:7], 16), 255)
    rows = strings[1 + colours:1 + colours + height]
    if len(rows) != height or any(len(row) != width for row in rows):
        raise SystemExit(f"{path}: the rows do not match {width} x {height}")
    return [[palette[c] for c in row] for row in rows]


def svg(pixels):
    height, width = len(pixels), len(pixels[0])
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
        f'viewBox="0 0 {width} {height}" shape-rendering="crispEdges">',
    ]
    for y, row in enumerate(pixels):
        x = 0
        while x < width:
            colour = row[x]
            end = x
            while end < width and row[end] == colour:
                end += 1
            if colour[3]:
                fill = "#%02x%02x%02x" % colour[:3]
                lines.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" fill="{fill}"/>')
            x = end
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def scaled(pixels, size):
    """Area-averaged RGBA rows of size x size; colours weighted by their alpha."""
    source = len(pixels)
    step = Fraction(source, size)
    out = []
    for oy in range(size):
        row = []
        y0, y1 = oy * step, (oy + 1) * step
        for ox in range(size):
            x0, x1 = ox * step, (ox + 1) * step
            totals = [Fraction(0)] * 4
            for sy in range(int(y0), min(source, -(-y1 // 1))):
                h = min(y1, sy + 1) - max(y0, sy)
                if h <= 0:
                    continue
                for sx in range(int(x0), min(source, -(-x1 // 1))):
                    w = min(x1, sx + 1) - max(x0, sx)
                    if w <= 0:
                        continue
                    r, g, b, a = pixels[sy][sx]
                    weight = w * h * a
                    totals[0] += weight * r
                    totals[1] += weight * g
                    totals[2] += weight * b
                    totals[3] += weight
            area = step * step
            alpha = totals[3] / area
            if totals[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(totals[i] / totals[3]) for i in range(3)) + (round(alpha),))
        out.append(row)
    return out


def png(pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in pixels)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "packaging", "icons")
    pixels = read_xpm(os.path.join(top, "resources", "pictures", "quorvanico.xpm"))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "quorvane.svg"), "w", encoding="ascii") as out:
        out.write(svg(pixels))
    for size in sizes:
        os.makedirs(os.path.join(folder, str(size)), exist_ok=True)
        with open(os.path.join(folder, str(size), "quorvane.png"), "wb") as out:
            out.write(png(scaled(pixels, size)))


if __name__ == "__main__":
    main()
