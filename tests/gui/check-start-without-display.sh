#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# How the desktop program starts where it can't open a window: --help and --version
# answer without a display; with no display, or one that does not answer, it says so in
# one line and exits 1 (Qt alone would abort).
# usage: check-start-without-display.sh QUORVANE VERSION
set -u
program=$1
version=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# run NAME VARIABLE=VALUE... -- ARGUMENTS...: the program's status, output and errors.
run() {
  name=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" >"$TMPDIR/$name.out" 2>"$TMPDIR/$name.err"
  echo $?
}

status=$(run help "$program" --help)
[ "$status" = 0 ] || fail "--help exits $status"
grep -q '^Usage: quorvane \[IMAGE\]' "$TMPDIR/help.out" || fail "--help says: $(cat "$TMPDIR/help.out")"
status=$(run version "$program" --version)
[ "$status" = 0 ] || fail "--version exits $status"
[ "$(cat "$TMPDIR/version.out")" = "quorvane $version" ] || fail "--version says: $(cat "$TMPDIR/version.out")"

# No display at all, and a display named that no server holds.
for case in none unreachable; do
  if [ $case = none ]; then
    status=$(run $case "$program" "$TMPDIR/no.img")
  else
    status=$(run $case DISPLAY=:9999 QT_QPA_PLATFORM=xcb "$program" "$TMPDIR/no.img")
  fi
  [ "$status" = 1 ] || fail "$case: exits $status, not 1"
  [ "$(cat "$TMPDIR/$case.err")" = "no display: set DISPLAY or use quorvane-cli" ] ||
    { fail "$case: says:"; cat "$TMPDIR/$case.err" >&2; }
done

[ "$failures" = 0 ] || exit 1
echo "the program answers --help and --version, and says when there is no display"
