#!/bin/sh
# Installs the Debian packages that building and testing Quorvane needs.
# Runs apt-get update once, and only when something is missing.
set -eu

packages="
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev fonts-dejavu-core
  mtools dosfstools gddrescue
  xvfb xauth imagemagick xdotool libxcb1-dev
  qemu-system-x86 qemu-utils
  linux-image-amd64 busybox-static cpio xz-utils
  clang-14 libclang-rt-14-dev clang-format
  help2man dpkg-dev debhelper appstream lintian desktop-file-utils libxml2-utils man-db shared-mime-info python3
"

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
