#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a GUI test program in a real X server (Xvfb); exits 77 (skipped) without one.
# Usage: run-under-xvfb.sh PROGRAM ARTIFACT-FOLDER
set -eu
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is missing: skipped"; exit 77; }
mkdir -p "$2"
export QT_QPA_PLATFORM=xcb
export QUORVANE_ARTIFACTS="$2"
# QUORVANE_XVFB_SCREEN: the screen's size and depth, for a test at a larger scale.
exec xvfb-run -a -s "-screen 0 ${QUORVANE_XVFB_SCREEN:-1024x768x24}" "$1"
