#!/bin/sh
# Installs what is missing, builds Quorvane and starts it on a sample image.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja
cmake --build "$top/build"
"$top/build/cli/quorvane-cli" info "$top/build/sample.img"
exec "$top/build/cli/quorvane-cli" ls -R "$top/build/sample.img"
