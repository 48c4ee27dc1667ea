#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Our MIME package in a database of its own beside the system's, asked through Qt as a
# file manager asks: *.ima and *.vfd (any case) and a FAT12 image without a telling name
# are ours, below the raw floppy type; *.img stays the system's raw disk image.
# usage: check-file-types.sh MIME-LOOKUP MIME-PACKAGE QUORVANE-CLI
set -u
lookup=$1
package=$2
cli=$3
command -v update-mime-database >/dev/null 2>&1 || { echo "update-mime-database is not installed: skipped"; exit 77; }
failures=0

mkdir -p "$XDG_DATA_HOME/mime/packages"
cp "$package" "$XDG_DATA_HOME/mime/packages/quorvane.xml"
update-mime-database "$XDG_DATA_HOME/mime" || { echo "FAIL: update-mime-database" >&2; exit 1; }

cd "$TMPDIR" || exit 1
"$cli" new -f 720K made-by-us >/dev/null || { echo "FAIL: quorvane-cli new" >&2; exit 1; }
: >disk.ima
: >DISK.IMA
: >disk.vfd
: >disk.img
: >notes.txt
"$lookup" disk.ima DISK.IMA disk.vfd made-by-us disk.img notes.txt >lookup.txt
cat lookup.txt
expect() {
  grep -qx "$1" lookup.txt || { echo "FAIL: expected \"$1\"" >&2; failures=$((failures + 1)); }
}
expect "disk.ima application/x-dos-floppy-image floppy"
expect "DISK.IMA application/x-dos-floppy-image floppy"
expect "disk.vfd application/x-dos-floppy-image floppy"
expect "made-by-us application/x-dos-floppy-image floppy"
expect "disk.img application/x-raw-disk-image other"
expect "notes.txt text/plain other"
[ "$failures" = 0 ] || exit 1
echo "the file types are found by name and by content"
