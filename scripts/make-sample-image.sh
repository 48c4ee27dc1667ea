#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the sample image that the README's first command opens: a 1.44 MB
# floppy with a label, a few files and nested directories, written by mtools.
set -eu
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f "$out"
mformat -C -f 1440 -v SAMPLE -i "$out" ::
printf 'Quorvane sample disk.\r\nFiles and folders made by mtools.\r\n' > "$work/readme.txt"
printf '@echo off\r\necho Hello\r\n' > "$work/hello.bat"
head -c 20000 /dev/zero | tr '\0' 'Q' > "$work/data.bin"
touch -d '1996-03-14 09:26:54' "$work/readme.txt"
touch -d '1994-11-02 17:05:30' "$work/hello.bat"
touch -d '1999-12-31 23:59:58' "$work/data.bin"
mcopy -m -i "$out" "$work/readme.txt" "$work/hello.bat" ::
mmd -i "$out" ::docs ::docs/old
mcopy -m -i "$out" "$work/data.bin" ::docs
mcopy -m -i "$out" "$work/readme.txt" ::docs/old
