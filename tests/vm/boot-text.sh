#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Boots a floppy image on QEMU's PC BIOS (no kernel) and prints its text screen once TEXT
# shows on it, reading the colour text memory at 0xB8000 through QEMU's monitor.
#
# usage: boot-text.sh [--wait SEC] TEXT IMAGE
#   --wait SEC   give up after SEC seconds (default 20), multiplied by
#                QUORVANE_TIMEOUT_FACTOR (a whole number, default 1)
# Exit status: 0 TEXT was seen, 1 it was not (the last screen is printed), 2 QEMU failed.
# The image is attached as a snapshot: the boot program cannot change it. The run's own
# files go into a new folder under $TMPDIR.
set -u -o pipefail

fail() { echo "boot-text: $*" >&2; exit 2; }
whole_number() { case "$1" in '' | *[!0-9]*) return 1 ;; esac; [ "$1" -gt 0 ]; }
wait_seconds=20
if [ "${1:-}" = --wait ]; then wait_seconds=$2; shift 2; fi
[ $# -eq 2 ] || fail "usage: boot-text.sh [--wait SEC] TEXT IMAGE"
text=$1
factor=${QUORVANE_TIMEOUT_FACTOR:-1}
whole_number "$factor" || fail "QUORVANE_TIMEOUT_FACTOR must be a whole number above 0, not $factor"
whole_number "$wait_seconds" || fail "--wait must be a whole number of seconds above 0, not $wait_seconds"
wait_seconds=$((wait_seconds * factor))
image=$(realpath "$2") && [ -f "$image" ] || fail "no image $2"
command -v qemu-system-i386 >/dev/null || fail "qemu-system-i386 is missing (qemu-system-x86)"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-boot.XXXXXX") || fail "no temporary folder"
qemu=
finish() { [ -n "$qemu" ] && kill "$qemu" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap finish EXIT

mkfifo "$work/monitor" || fail "mkfifo failed"
qemu-system-i386 -M pc -accel tcg -m 32 -nodefaults -no-user-config -display none -vga std \
  -boot a -drive "if=none,id=fd0,format=raw,file=$image,snapshot=on" \
  -device floppy,unit=0,drive=fd0 -serial none -monitor stdio \
  <"$work/monitor" >"$work/qemu.log" 2>&1 &
qemu=$!
exec 3>"$work/monitor"

# 80 x 25 cells of a character byte and an attribute byte; the characters make the screen.
screen() {
  rm -f "$work/screen"
  echo "pmemsave 0xb8000 4000 \"$work/screen\"" >&3
  for _ in $(seq 50); do
    [ "$(stat -c %s "$work/screen" 2>/dev/null)" = 4000 ] && break
    kill -0 "$qemu" 2>/dev/null || return 1
    sleep 0.1
  done
  od -An -v -tu1 -w2 "$work/screen" | awk '
    { c = $1; line = line sprintf("%c", (c < 32 || c > 126) ? 32 : c) }
    NR % 80 == 0 { sub(/ +$/, "", line); rows[NR / 80] = line; if (line != "") last = NR / 80; line = "" }
    END { for (r = 1; r <= last; r++) print rows[r] }'
}

deadline=$(( $(date +%s) + wait_seconds ))
while :; do
  sleep 0.3
  shown=$(screen) || { cat "$work/qemu.log" >&2; fail "QEMU ended"; }
  if printf '%s\n' "$shown" | grep -qF -- "$text"; then printf '%s\n' "$shown"; exit 0; fi
  if [ "$(date +%s)" -ge "$deadline" ]; then printf '%s\n' "$shown"; exit 1; fi
done
