#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Times quorvane-cli catalogue against one sha256sum process over the same files, and
# info against sha256sum on one image; prints the ratios, the cost per image at each
# collection size, and the catalogue's peak resident set.
# usage: bench/catalogue-bench.sh QUORVANE-CLI [SIZES]   (default sizes: 100 1000 10000)
# The images are distinct 1.44 MB images (a new image with its own serial number and
# one file of its own), made in a scratch folder and removed afterwards. Their free
# space is left as holes, so that 10 000 of them fit any disk and the page cache;
# hashing reads every byte all the same.
set -eu
cli=$(realpath "$1")
sizes=${2:-100 1000 10000}
largest=$(echo "$sizes" | tr ' ' '\n' | sort -n | tail -1)
work=$(mktemp -d "${TMPDIR:-/tmp}/catalogue-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# median SECONDS... : the middle of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# seconds COMMAND...: the wall time of one run, in seconds.
seconds() {
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

echo "making $largest images..."
"$cli" new -f 1.44M "$work/base.img" >/dev/null
mkdir "$work/all"
i=0
while [ "$i" -lt "$largest" ]; do
  n=$(printf '%05d' "$i")
  cp --sparse=always "$work/base.img" "$work/all/$n.img"
  # Its own serial number and a few bytes of its own in the first data sector.
  printf '%s' "$n" | dd of="$work/all/$n.img" bs=1 seek=39 conv=notrunc status=none
  printf 'image %s\n' "$n" | dd of="$work/all/$n.img" bs=1 seek=16896 conv=notrunc status=none
  i=$((i + 1))
done

for size in $sizes; do
  dir="$work/set-$size"
  mkdir "$dir"
  ls "$work/all" | head -n "$size" | while read -r name; do ln "$work/all/$name" "$dir/$name"; done
  runs=5
  [ "$size" -le 1000 ] && runs=11
  sha="" all="" one=""
  r=0
  while [ "$r" -lt "$runs" ]; do
    sha="$sha $(seconds sh -c "sha256sum '$dir'/*.img")"
    all="$all $(seconds "$cli" catalogue -o "$work/out.jsonl" "$dir")"
    one="$one $(seconds "$cli" catalogue --jobs 1 -o "$work/out.jsonl" "$dir")"
    r=$((r + 1))
  done
  s=$(median $sha) a=$(median $all) o=$(median $one)
  peak=$(/usr/bin/time -f %M "$cli" catalogue -o "$work/out.jsonl" "$dir" 2>&1 >/dev/null | tail -1)
  printf '%6d images: sha256sum %.3f s; catalogue %.3f s (%.2f x, %.1f us/image), --jobs 1 %.3f s (%.2f x, %.1f us/image); peak %d KB\n' \
    "$size" "$s" "$a" "$(echo "$a / $s" | bc -l)" "$(echo "$a * 1000000 / $size" | bc -l)" \
    "$o" "$(echo "$o / $s" | bc -l)" "$(echo "$o * 1000000 / $size" | bc -l)" "$peak"
done

# info on one image against sha256sum of it: the medians of 21 runs, taken in turn.
one="$work/all/00000.img"
info="" sha=""
r=0
while [ "$r" -lt 21 ]; do
  info="$info $(seconds "$cli" info "$one")"
  sha="$sha $(seconds sha256sum "$one")"
  r=$((r + 1))
done
printf 'info of one image: %.2f x sha256sum\n' "$(echo "$(median $info) / $(median $sha)" | bc -l)"
echo "($(nproc) processors)"
