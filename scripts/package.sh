#!/bin/sh
# Installs what is missing, builds Quorvane in build-package/ and makes its Debian
# package there with CPack (dependencies computed from the programs by dpkg-shlibdeps),
# then checks it with lintian. Prints the package's path at the end; install it with
#   apt install ./build-package/quorvane_VERSION_ARCH.deb
# QUORVANE_JOBS sets the number of parallel jobs (default: the number of processors).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-package"
jobs=${QUORVANE_JOBS:-$(nproc)}
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
rm -f "$build"/quorvane_*.deb
cpack --config "$build/CPackConfig.cmake" -B "$build"
package=$(ls "$build"/quorvane_*.deb)
# Errors fail the script; warnings and notes are shown.
lintian --fail-on error --tag-display-limit 0 "$package"
echo "$package"
