#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Quorvane and starts it on a sample image. Without a
# display, it shows the sample image with the command-line tool instead.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja
cmake --build "$top/build"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$top/build/shell/gui/quorvane" "$top/build/sample.img"
fi
echo "No display: listing the sample image with quorvane-cli instead."
"$top/build/cli/quorvane-cli" info "$top/build/sample.img"
exec "$top/build/cli/quorvane-cli" ls -R "$top/build/sample.img"
