#!/bin/bash
# Times quorvane-cli and mtools on the same work, whole process against whole process:
# listing a full 1.44 MB image recursively, extracting every file of it, and injecting
# 200 small files into a blank image. Prints each time (the best of several runs) and
# the ratio ours / mtools; then the same ratio once the cost of merely starting a process
# (the time of true(1), printed first) is taken off both sides. Our inject replaces the
# image atomically and durably (a new file, flushed, renamed, the folder flushed), so it
# is also set against mcopy followed by sync(1) of the image, the same durability. Last,
# the peak resident set of quorvane-cli for each work on a full 1.72 MB image.
#
# usage: bench/compare-with-mtools.sh [PATH-TO-quorvane-cli] [RUNS]
set -eu
cli=${1:-build-fs/cli/quorvane-cli}
runs=${2:-10}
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


# best_of COMMAND...: the shortest of $runs runs, in microseconds. $prepare runs before
# each run and is not timed.
prepare=true
best_of() {
  best=
  n=0
  while [ $n -lt "$runs" ]; do
    eval "$prepare"
    # The shell reads the clock itself (no date(1) process around each run), so a time
    # holds starting, running and ending the command's own process and nothing else.
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    end=$EPOCHREALTIME
    t=$(( 10#${end//[.,]/} - 10#${start//[.,]/} ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    n=$((n + 1))
  done
  echo "$best"
}

report() {  # name ours theirs
  awk -v name="$1" -v ours="$2" -v theirs="$3" -v floor="$floor" 'BEGIN {
    above = (theirs > floor && ours > floor) ? sprintf("%7.2f", (ours - floor) / (theirs - floor)) : "      -"
    printf "%-22s %9.2f ms %9.2f ms %7.2f %s\n", name, ours / 1000, theirs / 1000, ours / theirs, above }'
}

floor=$(best_of "$(type -P true)")
printf "%-22s %12s %12s %7s %7s\n" "work" "quorvane" "mtools" "ratio" "-start"
printf "%-22s %9.2f ms\n" "start a process" "$(awk -v f="$floor" 'BEGIN { print f / 1000 }')"

ours=$(best_of "$cli" ls -R "$work/full.img")
theirs=$(best_of mdir -/ -i "$work/full.img" ::)
report "list recursively" "$ours" "$theirs"

prepare='rm -rf "$work/out"; mkdir "$work/out"'
ours=$(best_of "$cli" extract -m create -d "$work/out" "$work/full.img")
theirs=$(best_of mcopy -s -m -n -i "$work/full.img" "::*" "$work/out")
report "extract all" "$ours" "$theirs"

prepare='cp "$work/blank.img" "$work/target.img"'
ours=$(best_of "$cli" inject "$work/target.img" "$work/small"/*)
theirs=$(best_of mcopy -i "$work/target.img" "$work/small"/* ::)
report "inject 200 files" "$ours" "$theirs"
theirs=$(best_of sh -c 'mcopy -i "$1/target.img" "$1"/small/* :: && sync "$1/target.img"' sh "$work")
report "  against mcopy+sync" "$ours" "$theirs"

# peak COMMAND...: the peak resident set of one run, in KB.
peak() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}
if [ -x /usr/bin/time ]; then
  printf "\npeak resident set on a full 1.72 MB image (KB):\n"
  rm -rf "$work/out"; mkdir "$work/out"
  printf "  %-20s %6s\n" "list recursively" "$(peak "$cli" ls -R "$work/full1720.img")"
  printf "  %-20s %6s\n" "extract all" "$(peak "$cli" extract -m create -d "$work/out" "$work/full1720.img")"
  cp "$work/full1720.img" "$work/target.img"
  printf "  %-20s %6s\n" "inject 200 files" "$(peak "$cli" inject "$work/target.img" "$work/small"/*)"
fi
