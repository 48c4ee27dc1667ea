#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a copy of the sources twice, in two folders at once,
# the way a distribution builds it (dpkg-buildpackage through debian/), then checks:
# the two builds are byte for byte the same; the package's name, version, dependencies
# and contents; the hardening of both programs; and lintian, pedantic, over the whole
# upload: no error and no warning may remain.
# usage: check-package.sh SOURCE-FOLDER VERSION
set -u
source=$1
version=$2
for tool in dpkg-buildpackage dh dpkg-deb lintian readelf git cpio; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The sources as a checkout holds them (tracked files and new ones git does not ignore).
copy_sources() {
  mkdir -p "$1"
  git -C "$source" ls-files -z --cached --others --exclude-standard |
    (cd "$source" && xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' -) |
    (cd "$source" && cpio -pdm0 --quiet "$1")
}
jobs=$(( $(nproc) / 2 ))
[ "$jobs" -ge 1 ] || jobs=1
build() {
  (cd "$1/quorvane" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) \
    >"$1/build.log" 2>&1
}
for run in first second; do
  copy_sources "$TMPDIR/$run/quorvane" || { echo "FAIL: cannot copy the sources" >&2; exit 1; }
done
build "$TMPDIR/first" & first=$!
build "$TMPDIR/second" & second=$!
wait $first; first_status=$?
wait $second; second_status=$?
for run in first second; do
  status=$first_status
  [ $run = second ] && status=$second_status
  [ "$status" = 0 ] || { tail -40 "$TMPDIR/$run/build.log" >&2; echo "FAIL: dpkg-buildpackage ($run build)" >&2; exit 1; }
done

deb="$TMPDIR/first/quorvane_${version}_amd64.deb"
[ -e "$deb" ] || deb=$(ls "$TMPDIR"/first/quorvane_*.deb | grep -v dbgsym | head -n 1)
debug=$(ls "$TMPDIR"/first/quorvane-dbgsym_*.deb 2>/dev/null | head -n 1)
[ -n "$debug" ] || fail "no debug-symbols package"
# Reproducible: the second build, in another folder, made the same bytes.
for package in "$deb" $debug; do
  other="$TMPDIR/second/$(basename "$package")"
  cmp -s "$package" "$other" || {
    fail "two builds of $(basename "$package") differ:"
    dpkg-deb -c "$package" >"$TMPDIR/first.contents"
    dpkg-deb -c "$other" >"$TMPDIR/second.contents"
    diff "$TMPDIR/first.contents" "$TMPDIR/second.contents" >&2
  }
done

[ "$(dpkg-deb -f "$deb" Package)" = quorvane ] || fail "the package is not named quorvane"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6widgets6 qt6-qpa-plugins; do
  echo "$depends" | grep -q "$library" || fail "Depends ($depends) lacks $library"
done
dpkg-deb -f "$deb" Suggests | grep -q mtools || fail "the package does not suggest mtools"
dpkg-deb -c "$deb" >"$TMPDIR/contents"
for file in ./usr/bin/quorvane ./usr/bin/quorvane-cli ./usr/share/quorvane/QUORVAUS.HLP \
            ./usr/share/applications/quorvane.desktop ./usr/share/mime/packages/quorvane.xml \
            ./usr/share/metainfo/io.github.quorvane.quorvane.metainfo.xml \
            ./usr/share/man/man1/quorvane-cli.1.gz ./usr/share/man/man5/QUORVANE.INI.5.gz \
            ./usr/share/doc/quorvane/copyright; do
  grep -q " $file\$" "$TMPDIR/contents" || fail "the package lacks $file"
done
grep -v ' root/root ' "$TMPDIR/contents" | grep -q . && fail "files not owned by root"

# Hardened: both programs bind at once and keep their relocations read-only; the
# desktop program calls the checked functions of the fortified C library. The tool
# stays statically linked.
dpkg-deb -x "$deb" "$TMPDIR/unpacked"
for program in quorvane quorvane-cli; do
  binary="$TMPDIR/unpacked/usr/bin/$program"
  readelf -d "$binary" | grep -q 'BIND_NOW' || fail "$program is not linked with -z now"
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "$program has no read-only relocations"
done
readelf -sW --dyn-syms "$TMPDIR/unpacked/usr/bin/quorvane" | grep -qE ' __[a-z_]+_chk' ||
  fail "quorvane calls no fortified function"
readelf -lW "$TMPDIR/unpacked/usr/bin/quorvane-cli" | grep -q INTERP &&
  fail "quorvane-cli is no longer statically linked"

# lintian exits non-zero for a tag it is told to fail on and for an error of its own.
lintian --pedantic --fail-on error,warning --tag-display-limit 0 \
  "$TMPDIR"/first/quorvane_*.changes >"$TMPDIR/lintian.log" 2>&1 || fail "lintian (status $?)"
cat "$TMPDIR/lintian.log"

[ "$failures" = 0 ] || exit 1
echo "two builds give the same package, and lintian reports no error or warning"
