#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The committed icons are what packaging/draw_icons.py draws from the program's picture:
# a changed picture with icons not drawn again fails here.
# usage: check-icons.sh SOURCE-FOLDER
set -u
top=$1
command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed: skipped"; exit 77; }
python3 "$top/packaging/draw_icons.py" "$TMPDIR/icons" || exit 1
if ! diff -r "$top/packaging/icons" "$TMPDIR/icons"; then
  echo "FAIL: the icons differ from the picture; run packaging/draw_icons.py" >&2
  exit 1
fi
echo "the icons are drawn from resources/pictures/quorvanico.xpm"
