#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times quorvane-cli and mtools on the same work, whole process against whole process:
# listing a full 1.44 MB image recursively, extracting every file of it, and injecting
# 200 small files into a blank image. Prints each time (the median of runs alternating
# with the other tool's) and the ratio ours / mtools; then the same ratio once the cost of merely starting a process
# (the time of true(1), printed first) is taken off both sides. Our inject replaces the
# image atomically and durably (a new file, flushed, renamed, the folder flushed), so it
# is also set against mcopy followed by sync(1) of the image, the same durability. Last,
# the peak resident set of quorvane-cli for each work on a full 1.72 MB image, and for
# extracting one whose largest file is 1.5 MB.
#
# usage: bench/compare-with-mtools.sh [PATH-TO-quorvane-cli] [RUNS]
set -eu
cli=${1:-build-fs/cli/quorvane-cli}
runs=${2:-21}
[ -x "$cli" ] || { echo "compare-with-mtools: no quorvane-cli at $cli" >&2; exit 2; }
command -v mcopy >/dev/null || { echo "compare-with-mtools: mtools is not installed" >&2; exit 2; }
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The material: 200 small files, and a full image of ten folders of 1500-byte files
# (made by mtools, so neither side reads its own output).
mkdir -p "$work/small" "$work/tree"
i=0
while [ $i -lt 200 ]; do
  head -c $((100 + i * 9)) /dev/urandom > "$work/small/f$i.txt"
  i=$((i + 1))
done
d=0
while [ $d -lt 10 ]; do
  mkdir "$work/tree/dir$d"
  f=0
  while [ $f -lt 95 ]; do
    head -c 1500 /dev/urandom > "$work/tree/dir$d/d${d}f$f.bin"
    f=$((f + 1))
  done
  d=$((d + 1))
done
mformat -C -f 1440 -i "$work/full.img" ::
mcopy -s -m -i "$work/full.img" "$work/tree"/* :: 2>/dev/null || true
mformat -C -f 1440 -i "$work/blank.img" ::
mformat -C -t 82 -h 2 -s 21 -i "$work/full1720.img" ::
mcopy -s -m -i "$work/full1720.img" "$work/tree"/* :: 2>/dev/null || true
# A full 1.72 MB image whose largest file is 1.5 MB: what extraction holds must not grow
# with a file's size.
head -c 1500000 /dev/urandom > "$work/large.bin"
mformat -C -t 82 -h 2 -s 21 -i "$work/large1720.img" ::
mcopy -i "$work/large1720.img" "$work/large.bin" :: 2>/dev/null
mcopy -s -m -i "$work/large1720.img" "$work/tree/dir0" "$work/tree/dir1" :: 2>/dev/null || true


# run_timed COMMAND...: one run; elapsed is set to its time in microseconds. $prepare
# runs before it and is not timed. The shell reads the clock itself (no date(1) process
# around each run), so a time holds starting, running and ending the command's own
# process and nothing else.
prepare=true
run_timed() {
  eval "$prepare"
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  elapsed=$(( 10#${end//[.,]/} - 10#${start//[.,]/} ))
}

median() {
  printf '%s\n' "$@" | sort -n |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

report() {  # name ours theirs
  awk -v name="$1" -v ours="$2" -v theirs="$3" -v floor="$floor" 'BEGIN {
    above = (theirs > floor && ours > floor) ? sprintf("%7.2f", (ours - floor) / (theirs - floor)) : "      -"
    printf "%-22s %9.2f ms %9.2f ms %7.2f %s\n", name, ours / 1000, theirs / 1000, ours / theirs, above }'
}

# compare NAME OURS THEIRS (names of arrays holding the two commands): runs them in turn,
# $runs times each, so that a change in the machine's load falls on both alike, and
# reports the two medians and their ratio.
compare() {
  local name=$1
  local -n first=$2 second=$3
  local first_times=() second_times=() n
  for ((n = 0; n < runs; n++)); do
    run_timed "${first[@]}"
    first_times+=("$elapsed")
    run_timed "${second[@]}"
    second_times+=("$elapsed")
  done
  report "$name" "$(median "${first_times[@]}")" "$(median "${second_times[@]}")"
}

times=()
for ((n = 0; n < runs; n++)); do
  run_timed "$(type -P true)"
  times+=("$elapsed")
done
floor=$(median "${times[@]}")
printf "medians of %s alternating runs\n" "$runs"
printf "%-22s %12s %12s %7s %7s\n" "work" "quorvane" "mtools" "ratio" "-start"
printf "%-22s %9.2f ms\n" "start a process" "$(awk -v f="$floor" 'BEGIN { print f / 1000 }')"

ours=("$cli" ls -R "$work/full.img")
theirs=(mdir -/ -i "$work/full.img" ::)
compare "list recursively" ours theirs

prepare='rm -rf "$work/out"; mkdir "$work/out"'
ours=("$cli" extract -m create -d "$work/out" "$work/full.img")
theirs=(mcopy -s -m -n -i "$work/full.img" "::*" "$work/out")
compare "extract all" ours theirs

prepare='cp "$work/blank.img" "$work/target.img"'
ours=("$cli" inject "$work/target.img" "$work/small"/*)
theirs=(mcopy -i "$work/target.img" "$work/small"/* ::)
compare "inject 200 files" ours theirs
theirs=(sh -c 'mcopy -i "$1/target.img" "$1"/small/* :: && sync "$1/target.img"' sh "$work")
compare "  against mcopy+sync" ours theirs

# peak COMMAND...: the peak resident set of one run, in KB.
peak() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}
if [ -x /usr/bin/time ]; then
  printf "\npeak resident set on a full 1.72 MB image (KB):\n"
  rm -rf "$work/out"; mkdir "$work/out"
  printf "  %-20s %6s\n" "list recursively" "$(peak "$cli" ls -R "$work/full1720.img")"
  printf "  %-20s %6s\n" "extract all" "$(peak "$cli" extract -m create -d "$work/out" "$work/full1720.img")"
  rm -rf "$work/out"; mkdir "$work/out"
  printf "  %-20s %6s   (mcopy -s: %s)\n" "extract, 1.5 MB file" \
    "$(peak "$cli" extract -m create -d "$work/out" "$work/large1720.img")" \
    "$(rm -rf "$work/out"; mkdir "$work/out"; peak mcopy -s -m -n -i "$work/large1720.img" "::*" "$work/out")"
  cp "$work/full1720.img" "$work/target.img"
  printf "  %-20s %6s\n" "inject 200 files" "$(peak "$cli" inject "$work/target.img" "$work/small"/*)"
fi
