#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Counts the instructions (valgrind --tool=callgrind) of injecting N small files into one
# folder of a blank 1.44 MB image, with quorvane-cli and with mcopy, for each N given.
# Prints each whole count, the count per file, and the cost of each file added since the
# size before (the difference of the counts over the difference of the sizes), which
# stays flat when the work per file does not grow with the directory.
#
# usage: bench/inject-bench.sh [PATH-TO-quorvane-cli] [SIZES]   (default: 100 200 500 1000 2000)
set -eu
cli=${1:-build-fs/cli/quorvane-cli}
sizes=${2:-100 200 500 1000 2000}
[ -x "$cli" ] || { echo "inject-bench: no quorvane-cli at $cli" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "inject-bench: valgrind is not installed" >&2; exit 2; }
command -v mcopy >/dev/null || { echo "inject-bench: mtools is not installed" >&2; exit 2; }
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/inject-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

largest=$(printf '%s\n' $sizes | sort -n | tail -1)
mkdir "$work/files"
for ((i = 0; i < largest; i++)); do
  printf 'file %05d\n%*s\n' "$i" $((i % 200)) '' > "$work/files/$(printf 'f%05d.txt' "$i")"
done
# One folder made by mtools, so that neither side starts from its own output.
mformat -C -f 1440 -i "$work/blank.img" ::
mmd -i "$work/blank.img" ::/many

# instructions COMMAND...: the instructions callgrind counts for one run (every thread).
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" \
    >/dev/null 2>"$work/valgrind.log" || { cat "$work/valgrind.log" >&2; exit 1; }
  grep -E '^(summary|totals):' "$work/callgrind.out" | head -1 | awk '{ print $2 }'
}

printf "%6s %14s %10s %10s %14s %10s %10s %7s\n" files quorvane per-file added mcopy \
  per-file added ratio
previous_size=0 previous_ours=0 previous_theirs=0
for size in $sizes; do
  list=()
  for ((i = 0; i < size; i++)); do list+=("$work/files/$(printf 'f%05d.txt' "$i")"); done
  cp "$work/blank.img" "$work/ours.img"
  ours=$(instructions "$cli" inject --dir many "$work/ours.img" "${list[@]}")
  cp "$work/blank.img" "$work/theirs.img"
  theirs=$(instructions mcopy -i "$work/theirs.img" "${list[@]}" ::/many)
  added_ours=- added_theirs=-
  if [ "$previous_size" -gt 0 ]; then
    added_ours=$(((ours - previous_ours) / (size - previous_size)))
    added_theirs=$(((theirs - previous_theirs) / (size - previous_size)))
  fi
  printf "%6d %14d %10d %10s %14d %10d %10s %7.2f\n" "$size" "$ours" $((ours / size)) \
    "$added_ours" "$theirs" $((theirs / size)) "$added_theirs" \
    "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')"
  previous_size=$size previous_ours=$ours previous_theirs=$theirs
done
