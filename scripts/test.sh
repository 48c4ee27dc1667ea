#!/bin/sh
# Installs what is missing, builds Quorvane twice (normal, and the core with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$top/scripts/install-deps.sh"

cmake -S "$top" -B "$top/build" -G Ninja
cmake --build "$top/build" -j "$jobs"
ctest --test-dir "$top/build" --output-on-failure -j "$jobs"

cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DQUORVANE_BUILD_GUI=OFF -DQUORVANE_SANITIZE=ON
cmake --build "$top/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs"
