#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a staging folder (DESTDIR, prefix /usr), then checks that it
# holds exactly the files of the list, with the modes a package needs, and reads each
# one with the tool made for it where that tool is installed: desktop-file-validate,
# xmllint and update-mime-database, update-desktop-database, man.
# usage: check-install.sh BUILD-FOLDER INSTALLED-FILES-LIST VERSION
set -u
build=$1
list=$2
version=$3
stage="$TMPDIR/stage"
prefix="$stage/usr"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
have() { command -v "$1" >/dev/null 2>&1; }

DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$TMPDIR/install.log" 2>&1 ||
  { cat "$TMPDIR/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

# Exactly the listed files, nothing missing and nothing more.
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$TMPDIR/found"
LC_ALL=C sort "$list" >"$TMPDIR/expected"
if ! cmp -s "$TMPDIR/expected" "$TMPDIR/found"; then
  fail "the installed files differ from the list (< missing, > not listed):"
  diff "$TMPDIR/expected" "$TMPDIR/found" | grep '^[<>]' >&2
fi

# Programs 0755, everything else 0644; nothing outside the prefix.
while read -r file; do
  [ -e "$prefix/$file" ] || continue
  mode=$(stat -c %a "$prefix/$file")
  case $file in
    bin/*) want=755 ;;
    *) want=644 ;;
  esac
  [ "$mode" = "$want" ] || fail "$file has mode $mode, not $want"
done <"$list"
outside=$(cd "$stage" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

# The installed tool names the project's version.
if [ -x "$prefix/bin/quorvane-cli" ]; then
  said=$("$prefix/bin/quorvane-cli" --version)
  [ "$said" = "quorvane-cli $version" ] || fail "quorvane-cli --version says \"$said\""
fi

# Manual pages: each one reads without warnings and carries the version; the tool's
# page has a part for every command that the tool lists.
for page in "$prefix"/share/man/man1/*.1.gz "$prefix"/share/man/man5/*.5.gz; do
  [ -e "$page" ] || continue
  name=$(basename "$page" .gz)
  name=${name%.[15]}
  zcat "$page" | grep -q "^\\.TH .*\"Quorvane $version\"" || fail "$name does not name version $version"
  if have man; then
    MANWIDTH=80 man --warnings -l "$page" >"$TMPDIR/$name.txt" 2>"$TMPDIR/$name.warnings" ||
      fail "man -l $name failed"
    [ -s "$TMPDIR/$name.warnings" ] && { fail "man -l $name warns:"; cat "$TMPDIR/$name.warnings" >&2; }
  fi
done
# The settings file's page describes every key the programs read.
if have man && [ -e "$TMPDIR/QUORVANE.INI.txt" ]; then
  for key in VERIFY IGNOREREAD IGNOREWRITE CHECKDISKBEFOREWRITE TRUNCIMA OVERWRITEEXTRACT METHEXTR \
             LONGNAMES READRECORD PATHEXTRACT FONT HEIGHTFONT ITALICFONT WEIGHTFONT DEVICEA DEVICEB; do
    grep -q "$key" "$TMPDIR/QUORVANE.INI.txt" || fail "QUORVANE.INI.5 does not describe $key"
  done
fi
if have man && [ -e "$TMPDIR/quorvane-cli.txt" ]; then
  for section in COMMANDS "EXIT STATUS" FILES; do
    grep -q "^$section" "$TMPDIR/quorvane-cli.txt" || fail "quorvane-cli.1 has no $section"
  done
  for key in VERIFY IGNOREREAD IGNOREWRITE TRUNCIMA METHEXTR PATHEXTRACT DEVICEA; do
    grep -q "$key" "$TMPDIR/quorvane-cli.txt" || fail "quorvane-cli.1 does not describe $key"
  done
  commands=$("$prefix/bin/quorvane-cli" --help | awk '/^commands:/ { l = 1; next } l && /^$/ { exit } l && /^  [a-z]/ { print $1 }')
  for command in $commands; do
    grep -q "^   $command\$" "$TMPDIR/quorvane-cli.txt" || fail "quorvane-cli.1 has no part for $command"
    grep -q "usage: quorvane-cli $command" "$TMPDIR/quorvane-cli.txt" ||
      fail "quorvane-cli.1 lacks the usage of $command"
    # The summary list gives each command an item of its own, at the start of a line,
    # rather than running it into the text of the one before.
    grep -Eq "^       $command( |\$)" "$TMPDIR/quorvane-cli.txt" ||
      fail "quorvane-cli.1 runs $command into another command's item"
  done
fi

share="$prefix/share"
if [ -e "$share/applications/quorvane.desktop" ]; then
  if have desktop-file-validate; then
    desktop-file-validate "$share/applications/quorvane.desktop" || fail "desktop-file-validate"
  fi
  grep -q '^Exec=quorvane %f$' "$share/applications/quorvane.desktop" || fail "Exec is not 'quorvane %f'"
  if have xmllint; then
    xmllint --noout "$share/mime/packages/quorvane.xml" || fail "xmllint of the MIME package"
  fi
  # The MIME database made from our package beside the system's: *.ima and *.vfd are
  # ours, below the raw floppy type; *.img stays the system's raw disk image.
  if have update-mime-database && [ -e /usr/share/mime/packages/freedesktop.org.xml ]; then
    mime="$TMPDIR/xdg/mime"
    mkdir -p "$mime/packages"
    cp /usr/share/mime/packages/freedesktop.org.xml "$share/mime/packages/quorvane.xml" "$mime/packages/"
    if XDG_DATA_DIRS="$TMPDIR/xdg" update-mime-database "$mime" >"$TMPDIR/mime.log" 2>&1 &&
       [ ! -s "$TMPDIR/mime.log" ]; then
      grep -q ':application/x-dos-floppy-image:\*\.ima$' "$mime/globs2" || fail "*.ima is not ours"
      grep -q ':application/x-dos-floppy-image:\*\.vfd$' "$mime/globs2" || fail "*.vfd is not ours"
      grep -q ':application/x-raw-disk-image:\*\.img$' "$mime/globs2" || fail "*.img is no longer the raw disk image"
      [ "$(grep -c ':\*\.img$' "$mime/globs2")" = 1 ] || fail "another type claims *.img"
      grep -q '^application/x-dos-floppy-image application/x-raw-floppy-disk-image$' "$mime/subclasses" ||
        fail "our type is not a raw floppy image"
      grep -aq '^\[40:application/x-dos-floppy-image\]' "$mime/magic" || fail "no magic for FAT12 boot sectors"
    else
      fail "update-mime-database refuses the package:"
      cat "$TMPDIR/mime.log" >&2
    fi
  fi
  # Software centres take the metadata as valid, and it names this version.
  metainfo="$share/metainfo/io.github.quorvane.quorvane.metainfo.xml"
  if have appstreamcli; then
    appstreamcli validate --pedantic --no-net "$metainfo" >"$TMPDIR/appstream.log" 2>&1 ||
      { fail "appstreamcli validate:"; cat "$TMPDIR/appstream.log" >&2; }
  fi
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata has no release $version"
  # A file manager offers the desktop entry for each of its types.
  if have update-desktop-database; then
    apps="$TMPDIR/applications"
    mkdir -p "$apps"
    cp "$share/applications/quorvane.desktop" "$apps/"
    update-desktop-database "$apps" || fail "update-desktop-database"
    for type in application/x-dos-floppy-image application/x-raw-floppy-disk-image application/x-raw-disk-image; do
      grep -q "^$type=quorvane.desktop;" "$apps/mimeinfo.cache" || fail "quorvane.desktop does not open $type"
    done
  fi
  # Each icon is a picture of its own size.
  for png in "$share"/icons/hicolor/*x*/apps/quorvane.png; do
    size=${png%/apps/*}
    size=${size##*/}
    width=$(od -An -t u1 -j 16 -N 8 "$png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
    [ "$width" = "$size" ] || fail "$png is $width"
  done
  if have xmllint; then
    xmllint --noout "$share/icons/hicolor/scalable/apps/quorvane.svg" || fail "xmllint of the SVG icon"
  fi
fi

[ "$failures" = 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "the staging folder holds every file, each one checked"
