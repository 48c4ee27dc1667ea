#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one test program with a home folder and XDG folders of its own, made empty for it
# and removed afterwards: no test reads the user's settings or writes into the real home.
# Every test program of tests/ is started through this script (see tests/CMakeLists.txt).
# Usage: run-in-scratch-home.sh PROGRAM [ARGUMENT...]
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-test.XXXXXX") || exit 1
for folder in home config cache data state runtime tmp; do
  mkdir -m 700 "$scratch/$folder" || exit 1
done
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_CACHE_HOME="$scratch/cache"
export XDG_DATA_HOME="$scratch/data"
export XDG_STATE_HOME="$scratch/state"
export XDG_RUNTIME_DIR="$scratch/runtime"
export TMPDIR="$scratch/tmp"

# A stopped test (CTest's time-out, Ctrl-C) stops the program and still cleans up.
child=""
stop() {
  [ -n "$child" ] && kill "$child" 2>/dev/null
  wait "$child" 2>/dev/null
  rm -rf "$scratch"
  exit 1
}
trap stop HUP INT TERM
"$@" &
child=$!
wait "$child"
status=$?
rm -rf "$scratch"
exit "$status"
