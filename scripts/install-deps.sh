#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building and running Quorvane need; with --tests,
# also those that its tests need (QEMU and a kernel for the drive tests, a display
# server, clang for the fuzzers, the packaging tools, the peers the images are checked
# against). Runs apt-get update once, and only when something is missing.
# usage: install-deps.sh [--tests]
set -eu

packages="
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-qpa-plugins libxcb1-dev fonts-dejavu-core
  nettle-dev zlib1g-dev libarchive-dev liblzma-dev libzstd-dev liblz4-dev libbz2-dev libacl1-dev
  mtools help2man
"
if [ "${1:-}" = --tests ]; then
  packages="$packages
  libbenchmark-dev libxml2-dev
  dosfstools gddrescue
  xvfb xauth imagemagick xdotool
  qemu-system-x86 qemu-utils
  linux-image-amd64 busybox-static cpio xz-utils
  clang-14 libclang-rt-14-dev clang-format
  dpkg-dev debhelper appstream lintian desktop-file-utils libxml2-utils man-db shared-mime-info python3
"
fi

missing=""
for p in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done

[ -z "$missing" ] && exit 0

as_root=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "install-deps: run as root to install:$missing" >&2; exit 1; }
  as_root="sudo"
fi
echo "Installing:$missing"
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends $missing
