#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop program finds its guide beside itself (the build tree) or, installed in
# PREFIX/bin, in PREFIX/share/quorvane; with neither, it names the place beside itself.
# usage: check-help-path.sh HELP-PATH-PROGRAM
set -u
failures=0
prefix="$TMPDIR/prefix"
mkdir -p "$prefix/bin" "$prefix/share/quorvane"
cp "$1" "$prefix/bin/quorvane"
expect() {
  said=$("$prefix/bin/quorvane")
  [ "$said" = "$1" ] || { echo "FAIL: $2: looks in $said, not $1" >&2; failures=$((failures + 1)); }
}
expect "$prefix/bin/QUORVAUS.HLP" "no guide anywhere"
echo guide >"$prefix/share/quorvane/QUORVAUS.HLP"
expect "$prefix/share/quorvane/QUORVAUS.HLP" "installed"
echo guide >"$prefix/bin/QUORVAUS.HLP"
expect "$prefix/bin/QUORVAUS.HLP" "beside the program"
[ "$failures" = 0 ] || exit 1
echo "the guide is found beside the program and where it is installed"
