#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a GUI test program in a real X server (Xvfb) of its own; exits 77 (skipped) without
# one. The server picks a free display itself (-displayfd) and says which, so parallel
# tests never share one; only this test's cookie opens it. The server is stopped when the
# program ends or the test is stopped.
# Usage: run-under-xvfb.sh PROGRAM ARTIFACT-FOLDER
set -u
for tool in Xvfb xauth; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool is missing: skipped"; exit 77; }
done
mkdir -p "$2" || exit 1
factor=${QUORVANE_TIMEOUT_FACTOR:-1}

folder=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-xvfb.XXXXXX") || exit 1
server=""
program=""
finish() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  program=""
  server=""
  rm -rf "$folder"
}
trap 'finish; exit 1' HUP INT TERM
trap finish EXIT

# The server reads its cookies once, at the start, whatever display they name; the
# clients look the cookie up under the display the server chose.
export XAUTHORITY="$folder/authority"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
xauth -q add :0 MIT-MAGIC-COOKIE-1 "$cookie" || exit 1
# QUORVANE_XVFB_SCREEN: the screen's size and depth, for a test at a larger scale.
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp \
  -screen 0 "${QUORVANE_XVFB_SCREEN:-1024x768x24}" 3>"$folder/display" \
  >"$folder/server.log" 2>&1 &
server=$!

# The number arrives, with a newline, once the server accepts clients: within a second
# alone, within half a minute (times the factor) on a loaded machine.
tries=$((300 * factor))
until grep -q '^[0-9][0-9]*$' "$folder/display" 2>/dev/null; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -le 0 ]; then
    echo "Xvfb did not start:" >&2
    cat "$folder/server.log" >&2
    exit 1
  fi
  tries=$((tries - 1))
  sleep 0.1
done
display=:$(cat "$folder/display")
xauth -q add "$display" MIT-MAGIC-COOKIE-1 "$cookie" || exit 1

export DISPLAY="$display"
export QT_QPA_PLATFORM=xcb
export QUORVANE_ARTIFACTS="$2"
"$1" &
program=$!
wait "$program"
status=$?
program=""
exit "$status"
