#!/bin/sh
# Builds the Debian package from the build folder with CPack, checks its name, version,
# computed dependencies and contents, and runs lintian over it: no error may remain.
# usage: check-package.sh BUILD-FOLDER VERSION
set -u
build=$1
version=$2
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -B "$TMPDIR/package" >"$TMPDIR/cpack.log" 2>&1 ||
  { cat "$TMPDIR/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
deb=$(ls "$TMPDIR"/package/quorvane_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: cpack made no quorvane_*.deb" >&2; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = quorvane ] || fail "the package is not named quorvane"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6widgets6 qt6-qpa-plugins; do
  echo "$depends" | grep -q "$library" || fail "Depends ($depends) lacks $library"
done
dpkg-deb -c "$deb" >"$TMPDIR/contents"
for file in ./usr/bin/quorvane ./usr/bin/quorvane-cli ./usr/share/quorvane/QUORVAUS.HLP \
            ./usr/share/applications/quorvane.desktop ./usr/share/mime/packages/quorvane.xml \
            ./usr/share/man/man1/quorvane-cli.1.gz ./usr/share/doc/quorvane/copyright; do
  grep -q " $file\$" "$TMPDIR/contents" || fail "the package lacks $file"
done
grep -v ' root/root ' "$TMPDIR/contents" | grep -q . && fail "files not owned by root"

# lintian exits non-zero for an error it reports and for one of its own.
lintian --fail-on error --tag-display-limit 0 "$deb" >"$TMPDIR/lintian.log" 2>&1 ||
  fail "lintian (status $?)"
cat "$TMPDIR/lintian.log"

[ "$failures" = 0 ] || exit 1
echo "the package builds and lintian reports no error"
