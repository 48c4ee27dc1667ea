#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the program's pictures as XPM files beside this script.

Each 16 x 16 cell is drawn below as rows of colour letters ('.' is the background of
its strip), so a picture can be changed by editing its rows and running this again.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# The 16 colours of the classic palette, by letter.
COLOURS = {
    'k': '#000000', 'm': '#800000', 'd': '#008000', 'o': '#808000',
    'n': '#000080', 'p': '#800080', 't': '#008080', 'g': '#808080',
    'l': '#C0C0C0', 'r': '#FF0000', 'G': '#00FF00', 'y': '#FFFF00',
    'b': '#0000FF', 'M': '#FF00FF', 'c': '#00FFFF', 'w': '#FFFFFF',
}


def cell(rows):
    rows = [r for r in rows.strip('\n').split('\n')]
    assert len(rows) == 16, (len(rows), rows)
    for r in rows:
        assert len(r) == 16, (len(r), r)
    return rows


def grid(width, height, fill='.'):
    return [[fill] * width for _ in range(height)]


def paste(target, rows, x0, y0, transparent='.'):
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch != transparent:
                target[y0 + y][x0 + x] = ch


def strip(cells):
    out = grid(16 * len(cells), 16)
    for i, c in enumerate(cells):
        paste(out, c, 16 * i, 0, transparent=None)
    return out


def write_xpm(name, pixels, background, hotspot=None):
    """background: the colour of '.' or None for transparent."""
    used = sorted({ch for row in pixels for ch in row})
    height, width = len(pixels), len(pixels[0])
    lines = ['/* XPM */', 'static const char* %s[] = {' % name.lower()]
    header = '%d %d %d 1' % (width, height, len(used))
    if hotspot:
        header += ' %d %d' % hotspot
    lines.append('"%s",' % header)
    for ch in used:
        colour = background if ch == '.' else COLOURS[ch]
        lines.append('"%s c %s",' % (ch, colour if colour else 'None'))
    for i, row in enumerate(pixels):
        lines.append('"%s"%s' % (''.join(row), ',' if i + 1 < height else ''))
    lines.append('};')
    with open(os.path.join(HERE, name.lower() + '.xpm'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def recolour(rows, mapping):
    return [''.join(mapping.get(ch, ch) for ch in row) for row in rows]


# --- Toolbar pictures ("TOOLBMP"), on light grey ----------------------------------

BLANK_PAGE = cell('''
................
...kkkkkkkk.....
...kwwwwwwkk....
...kwwwwwwkwk...
...kwwwwwwkkkk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kkkkkkkkkkk..
................
''')

OPEN_FOLDER_ARROW = cell('''
................
..........kkk...
.........k...k.k
..............kk
.............kkk
.kkkk...........
kyyyyk..........
kywywkkkkkkkk...
kwywywywywywk...
kywykkkkkkkkkkkk
kwykoooooooooook
kykoooooooooook.
kkoooooooooook..
koooooooooook...
kkkkkkkkkkkkk...
................
''')

# A 3.5-inch diskette; B is the body colour.
DISKETTE = cell('''
.kkkkkkkkkkkkk..
kBBBwwwwwwwBBBk.
kBBBwwwwkkwBBBk.
kBBBwwwwkkwBBBk.
kBBBwwwwkkwBBBk.
kBBBwwwwwwwBBBk.
kBBBBBBBBBBBBBk.
kBBBBBBBBBBBBBk.
kBBlllllllllBBk.
kBBlkkkkkkklBBk.
kBBlllllllllBBk.
kBBlkkkkkkklBBk.
kBBlllllllllBBk.
kBBlllllllllBBk.
kkkkkkkkkkkkkkk.
................
''')

BLACK_DISKETTE = recolour(DISKETTE, {'B': 'k', 'w': 'g', 'k': 'k'})
BLACK_DISKETTE = [r[:3] + r[3:11].replace('k', 'l') + r[11:] if 2 <= i <= 4 else r
                  for i, r in enumerate(recolour(DISKETTE, {'B': 'k', 'w': 'g'}))]
BLUE_DISKETTE = recolour(DISKETTE, {'B': 'n', 'w': 'l', 'l': 'w'})
LIGHT_DISKETTE = recolour(DISKETTE, {'B': 'w', 'w': 'g', 'l': 'l'})

SMALL_PAGE = cell('''
................
................
................
................
................
................
................
.........kkkkk..
.........kwwwkk.
.........kwwwwk.
.........kwkkwk.
.........kwwwwk.
.........kwkkwk.
.........kwwwwk.
.........kwwwwk.
.........kkkkkk.
''')

PEN = cell('''
................
................
................
................
................
................
.............kk.
............kmmk
...........kyymk
..........kyyyk.
.........kyyyk..
........kyyyk...
.......kyyyk....
.......kwyk.....
.......kkk......
.......k........
''')


def overlay(base, *sprites):
    out = [list(r) for r in base]
    for s in sprites:
        paste(out, s, 0, 0)
    return [''.join(r) for r in out]


DISKETTE_PAGE = overlay(BLUE_DISKETTE, SMALL_PAGE)
DISKETTE_PEN = overlay(BLUE_DISKETTE, PEN)
LIGHT_DISKETTE_PEN = overlay(LIGHT_DISKETTE, PEN)

STACK_OF_PAGES = cell('''
................
.kkkkkkkk.......
.kwwwwwwk.......
.kwkkkkkkkk.....
.kwkwwwwwwk.....
.kwkwkkkkkkkk...
.kwkwkwwwwwwkk..
.kwkwkwwwwwwkwk.
.kkkwkwkkkkwkkkk
...kwkwwwwwwwwwk
...kkkwkkkkkkwwk
.....kwwwwwwwwwk
.....kwkkkkkkwwk
.....kwwwwwwwwwk
.....kkkkkkkkkkk
................
''')

PAGES_WITH_STAR = cell('''
..........y.....
.kkkkkkk..y.....
.kwwwwwky.y.y...
.kwkkkkkkyyy....
.kwkwwwyyyyyyy..
.kwkwkkkkyyy....
.kwkwkwwwy.y.k..
.kwkwkwwy.wy.yk.
.kkkwkwwwwwwwwk.
...kwkwkkkkkkwk.
...kkkwwwwwwwwk.
.....kwkkkkkkwk.
.....kwwwwwwwwk.
.....kwkkkkkwwk.
.....kkkkkkkkkk.
................
''')

# Name order: the letters a and z, each followed by a dot and dashes.
NAME_ORDER = cell('''
................
nnn.............
..n.............
nnn.............
n.n..k..kkk.kkk.
nnn.............
................
................
................
nnn.............
..n.............
.n..............
n...............
nnn..k..kkk.kkk.
................
................
''')

# Extension order: dashes, a dot, then the letters a and z.
TYPE_ORDER = cell('''
................
.............nnn
...............n
.............nnn
.kkk.kkk..k..n.n
.............nnn
................
................
................
.............nnn
...............n
..............n.
.............n..
.kkk.kkk..k..nnn
................
................
''')

# Size order: a small square over a large one.
SIZE_ORDER = cell('''
................
.kkkkkkkkkk.....
.kccccccccck....
.kccccccccck....
.kccccccccck....
.kccccccccck....
.kcccckkkkkkkkk.
.kcccckwwwwwwwk.
.kcccckwwwwwwwk.
.kcccckwwwwwwwk.
.kkkkkkwwwwwwwk.
......kwwwwwwwk.
......kwwwwwwwk.
......kwwwwwwwk.
......kkkkkkkkk.
................
''')

# Date order: a page with a calendar on it.
DATE_ORDER = cell('''
................
..kkkkkkkkkk....
..kwwwwwwwwkk...
..kwwwwwwwwkwk..
..kwkkkkkkkkkkk.
..kwkmmmmmmmmmk.
..kwkmmmmmmmmmk.
..kwkkkkkkkkkkk.
..kwkwkwkwkwkwk.
..kwkkkkkkkkkkk.
..kwkwkwkwkmkwk.
..kwkkkkkkkkkkk.
..kwkwkwkwkwkwk.
..kwkkkkkkkkkkk.
..kkkkkkkkkkkkk.
................
''')

LETTER_A = ['.kk.', 'k..k', 'kkkk', 'k..k', 'k..k']
LETTER_B = ['kkk.', 'k..k', 'kkk.', 'k..k', 'kkk.']


def with_letter(base, letter, x, y, colour='k'):
    out = [list(r) for r in base]
    paste(out, [r.replace('k', colour) for r in letter], x, y)
    return [''.join(r) for r in out]


# The drive pictures: a 3.5-inch diskette whose label carries the letter, and a green
# 5.25-inch one with its hub hole, its head slot and the letter on its label.
DRIVE_35 = cell('''
.kkkkkkkkkkkkk..
knnnllllllnnnnk.
knnnllllkklnnnk.
knnnllllkklnnnk.
knnnllllkklnnnk.
knnnllllllnnnnk.
knnnnnnnnnnnnnk.
knnwwwwwwwwwnnk.
knnwwwwwwwwwnnk.
knnwwwwwwwwwnnk.
knnwwwwwwwwwnnk.
knnwwwwwwwwwnnk.
knnwwwwwwwwwnnk.
knnwwwwwwwwwnnk.
kkkkkkkkkkkkkkk.
................
''')

DRIVE_525 = cell('''
kkkkkkkkkkkkkkkk
kddddddddddddddk
kdwwwwwwdddddddk
kdwwwwwwdddddddk
kdwwwwwwdddddddk
kdwwwwwwddkkdddk
kdwwwwwwdkllkddk
kdwwwwwwdkllkddk
kdwwwwwwddkkdddk
kddddddddddddddk
kddddddddddddddk
kdddddddddkkdddk
kdddddddddkkdddk
kdddddddddkkdddk
kddddddddddddddk
kkkkkkkkkkkkkkkk
''')

DRIVE_35_A = with_letter(DRIVE_35, LETTER_A, 6, 8)
DRIVE_525_A = with_letter(DRIVE_525, LETTER_A, 3, 2)
DRIVE_35_B = with_letter(DRIVE_35, LETTER_B, 6, 8)
DRIVE_525_B = with_letter(DRIVE_525, LETTER_B, 3, 2)

SELECTION_FRAME = cell('''
................
.k.k.k.k.k.k.k..
................
.k...........k..
................
.k...........k..
................
.k...........k..
................
.k...........k..
................
.k...........k..
................
.k.k.k.k.k.k.k..
................
................
''')

TOOLBAR = [BLANK_PAGE, OPEN_FOLDER_ARROW, BLACK_DISKETTE, DISKETTE_PAGE, DISKETTE_PEN,
           LIGHT_DISKETTE_PEN, STACK_OF_PAGES, PAGES_WITH_STAR, NAME_ORDER, TYPE_ORDER,
           SIZE_ORDER, DATE_ORDER, DRIVE_35_A, DRIVE_525_A, DRIVE_35_B, DRIVE_525_B,
           SELECTION_FRAME]

# --- File list icons ("BITMAPLISTFILE"): pure red behind the top row, pure magenta behind
# the bottom row; neither colour may appear in a picture. ------------------------------

APPLICATION = cell('''
................
................
.kkkkkkkkkkkkkk.
.knnnnnnnnnnwlk.
.kkkkkkkkkkkkkk.
.kwwwwwwwwwwwwk.
.kwwwwwwwwwwwwk.
.kwwwwwwwwwwwwk.
.kwwwwwwwwwwwwk.
.kwwwwwwwwwwwwk.
.kwwwwwwwwwwwwk.
.kwwwwwwwwwwwwk.
.kwwwwwwwwwwwwk.
.kkkkkkkkkkkkkk.
................
................
''')

TEXT_PAGE = cell('''
................
...kkkkkkkk.....
...kwwwwwwkk....
...kwwwwwwkwk...
...kwkkkkwkkkk..
...kwwwwwwwwwk..
...kwkkkkkkkwk..
...kwwwwwwwwwk..
...kwkkkkkkkwk..
...kwwwwwwwwwk..
...kwkkkkkkkwk..
...kwwwwwwwwwk..
...kwkkkkkwwwk..
...kwwwwwwwwwk..
...kkkkkkkkkkk..
................
''')

WARNING_PAGE = cell('''
................
...kkkkkkkk.....
...kwwwwwwkk....
...kwwwwwwkwk...
...kwwwwwwkkkk..
...kwwwkkwwwwk..
...kwwwkkwwwwk..
...kwwwkkwwwwk..
...kwwwkkwwwwk..
...kwwwkkwwwwk..
...kwwwwwwwwwk..
...kwwwkkwwwwk..
...kwwwkkwwwwk..
...kwwwwwwwwwk..
...kkkkkkkkkkk..
................
''')

PARENT_ARROW = cell('''
................
.....k..........
....kyk.........
...kyyyk........
..kyyyyyk.......
.kyyyyyyyk......
.kkkkyykkk......
....kyyk........
....kyyk........
....kyyk........
....kyykkkkk....
....kyyyyyyk....
....kkkkkkkk....
..........kk.kk.
..........kk.kk.
................
''')

CLOSED_FOLDER = cell('''
................
................
..kkkkk.........
.kyyyyyk........
kyyyyyyykkkkkkk.
kwwwwwwwwwwwwwok
kwyyyyyyyyyyyyok
kwyyyyyyyyyyyyok
kwyyyyyyyyyyyyok
kwyyyyyyyyyyyyok
kwyyyyyyyyyyyyok
kwyyyyyyyyyyyyok
kooooooooooooook
.kkkkkkkkkkkkkk.
................
................
''')

OPEN_FOLDER = cell('''
................
................
..kkkkk.........
.kyyyyyk........
kyyyyyyykkkkkk..
kywwwwwwwwwwyk..
kyw.kkkkkkkkkkkk
kywkyyyyyyyyyyyk
kywkyyyyyyyyyyk.
kykyyyyyyyyyyyk.
kykyyyyyyyyyyk..
kkyyyyyyyyyyyk..
kkyyyyyyyyyyk...
kkkkkkkkkkkkk...
................
................
''')
OPEN_FOLDER = [r.replace('kyw.', 'kywk') for r in OPEN_FOLDER]

SHADED_OPEN_FOLDER = recolour(OPEN_FOLDER, {})
SHADED_OPEN_FOLDER = [r[:4] + r[4:].replace('y', 'o') if i >= 7 else r
                      for i, r in enumerate(SHADED_OPEN_FOLDER)]

FOLDER_WITH_PAGE = overlay(CLOSED_FOLDER, cell('''
................
..........kkkk..
..........kwwkk.
..........kwwwk.
..........kwwwk.
..........kwwwk.
................
................
................
................
................
................
................
................
................
................
'''))

GREY_FOLDER = recolour(CLOSED_FOLDER, {'y': 'l', 'o': 'g'})
CYAN_FOLDER = recolour(CLOSED_FOLDER, {'y': 'c', 'o': 't'})

LIST_CELLS = [APPLICATION, TEXT_PAGE, BLANK_PAGE, WARNING_PAGE, PARENT_ARROW, CLOSED_FOLDER,
              OPEN_FOLDER, SHADED_OPEN_FOLDER, FOLDER_WITH_PAGE, GREY_FOLDER, CYAN_FOLDER]

# --- Drives ("DRIVES"), on pure blue, which counts as transparent -----------------------

FLOPPY_DRIVE = cell('''
................
................
................
................
.kkkkkkkkkkkkkk.
.kwwwwwwwwwwwwk.
.kwlllllllllllk.
.kwlkkkkkkkkllk.
.kwlllllllllllk.
.kwlllllllgglgk.
.kggggggggggggk.
.kkkkkkkkkkkkkk.
................
................
................
................
''')

HARD_DISK = cell('''
................
................
................
................
................
.kkkkkkkkkkkkkk.
.kwwwwwwwwwwwwk.
.kwllllllllllgk.
.kwllllllllGlgk.
.kwllllllllllgk.
.kggggggggggggk.
.kkkkkkkkkkkkkk.
................
................
................
................
''')

NETWORK_DRIVE = cell('''
................
.kkkkkkkkkkkkkk.
.kwwwwwwwwwwwwk.
.kwllllllllllgk.
.kwllllllllGlgk.
.kwllllllllllgk.
.kggggggggggggk.
.kkkkkkkkkkkkkk.
.......kk.......
.......kk.......
.......kk.......
.kkkkkkkkkkkkkk.
................
................
................
................
''')

CD_DRIVE = cell('''
................
................
................
................
.kkkkkkkkkkkkkk.
.kwwwwwwwwwwwwk.
.kwlllllllllllk.
.kwggggggggglgk.
.kwlllllllllllk.
.kwlllllllllrlk.
.kggggggggggggk.
.kkkkkkkkkkkkkk.
................
................
................
................
''')

MEMORY_CHIP = cell('''
................
................
................
..l.l.l.l.l.l...
..l.l.l.l.l.l...
.kkkkkkkkkkkkk..
.kgkkkkkkkkkkk..
.kkkkkkkkkkkkk..
.kkkkkkkkkkkkk..
.kkkkkkkkkkkkk..
.kkkkkkkkkkkkk..
..l.l.l.l.l.l...
..l.l.l.l.l.l...
................
................
................
''')

DRIVE_CELLS = [FLOPPY_DRIVE, HARD_DISK, NETWORK_DRIVE, CD_DRIVE, MEMORY_CHIP,
               CLOSED_FOLDER, OPEN_FOLDER, SHADED_OPEN_FOLDER]

# --- Cursors and icon, 32 x 32, on transparency ---------------------------------------

ARROW = [
    'k...........',
    'kk..........',
    'kwk.........',
    'kwwk........',
    'kwwwk.......',
    'kwwwwk......',
    'kwwwwwk.....',
    'kwwwwwwk....',
    'kwwwwwwwk...',
    'kwwwwwwwwk..',
    'kwwwwwkkkkk.',
    'kwwkwwk.....',
    'kwk.kwwk....',
    'kk..kwwk....',
    'k....kwwk...',
    '.....kwwk...',
    '......kk....',
]

CURSOR_PAGE = [
    'kkkkkkkk...',
    'kwwwwwwkk..',
    'kwwwwwwkwk.',
    'kwkkkkwkkkk',
    'kwwwwwwwwwk',
    'kwkkkkkkkwk',
    'kwwwwwwwwwk',
    'kwkkkkkkkwk',
    'kwwwwwwwwwk',
    'kwkkkkkkkwk',
    'kwwwwwwwwwk',
    'kwwwwwwwwwk',
    'kkkkkkkkkkk',
]


def single_file_cursor():
    out = grid(32, 32)
    paste(out, CURSOR_PAGE, 10, 14)
    paste(out, ARROW, 0, 0)
    return out


def not_allowed_cursor():
    # A ring with a bar across it, outlined in white so it shows on any background.
    out = grid(32, 32)
    cx, cy = 15.5, 15.5
    for y in range(32):
        for x in range(32):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            bar = abs((x - cx) - (y - cy)) / 2 ** 0.5
            if 8.5 <= d <= 11.5 or (bar <= 1.6 and d <= 9.5):
                out[y][x] = 'k'
            elif 7.5 <= d <= 12.5 or (bar <= 2.6 and d <= 10):
                out[y][x] = 'w'
    return out


def program_icon():
    # A diskette seen from the front, its label showing a short file list.
    out = grid(32, 32)
    def rect(x0, y0, x1, y1, ch):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                out[y][x] = ch
    rect(2, 2, 29, 29, 'k')
    rect(3, 3, 28, 28, 'n')
    out[2][2] = out[3][3] = '.'
    out[3][2] = out[2][3] = '.'
    rect(8, 2, 23, 12, 'k')
    rect(9, 3, 22, 11, 'l')
    rect(17, 4, 20, 10, 'n')
    rect(6, 15, 25, 28, 'k')
    rect(7, 16, 24, 28, 'w')
    for row, length in ((18, 14), (21, 10), (24, 12)):
        rect(9, row, 9 + 1, row + 1, 'y')
        rect(12, row, 12 + length - 4, row, 'k')
    rect(26, 25, 27, 26, 'k')
    return out


def main():
    write_xpm('TOOLBMP', strip(TOOLBAR), COLOURS['l'])
    write_xpm('DRIVES', strip(DRIVE_CELLS), COLOURS['b'])
    top = strip(LIST_CELLS)
    bottom = [r[:] for r in top]
    for row in bottom:
        for i, ch in enumerate(row):
            if ch == '.':
                row[i] = 'M'
    for row in top:
        for i, ch in enumerate(row):
            if ch == '.':
                row[i] = 'r'
    write_xpm('BITMAPLISTFILE', top + bottom, None)
    write_xpm('DRPFIL_SINGLE', single_file_cursor(), None, hotspot=(0, 0))
    write_xpm('DRPFIL_NOTALLOWED', not_allowed_cursor(), None, hotspot=(15, 15))
    write_xpm('QUORVANICO', program_icon(), None)


if __name__ == '__main__':
    main()
