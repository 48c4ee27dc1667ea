#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing and builds the Debian package the way a distribution does
# (dpkg-buildpackage through debian/, with the hardening flags of dpkg-buildflags),
# from a copy of the sources in build-package/, then checks it with lintian. Prints the
# package's path at the end; install it with
#   apt install ./build-package/quorvane_VERSION_ARCH.deb
# QUORVANE_JOBS sets the number of parallel jobs (default: the number of processors).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-package"
jobs=${QUORVANE_JOBS:-$(nproc)}
"$top/scripts/install-deps.sh" --tests
rm -rf "$build"
mkdir -p "$build/quorvane"
# The sources as the checkout holds them, without its build folders.
git -C "$top" ls-files -z --cached --others --exclude-standard |
  (cd "$top" && xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' -) |
  (cd "$top" && cpio -pdm0 --quiet "$build/quorvane")
(cd "$build/quorvane" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b)
# Errors and warnings fail the script; pedantic notes are shown.
lintian --pedantic --fail-on error,warning --tag-display-limit 0 "$build"/quorvane_*.changes
ls "$build"/quorvane_*.deb | grep -v dbgsym
