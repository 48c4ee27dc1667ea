#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (fuzz/, with clang, in build-fuzz) and runs each of them in
# turn, from seeds the project makes itself and the corpus kept in build-fuzz/corpus.
#   scripts/fuzz.sh [SECONDS]   each target for that long (default 60)
#   scripts/fuzz.sh --runs N    each target for N inputs, a slow one for a share of them
#                               (what scripts/test.sh does)
# An input that crashes a target or fails one of its checks is saved as
# build-fuzz/findings/TARGET/crash-... and the script ends with a failure; rerun one
# with build-fuzz/TARGET FILE.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
jobs=${QUORVANE_JOBS:-$(nproc)}

seconds=${1:-60}
runs=""
if [ "${1:-}" = "--runs" ]; then
  runs=${2:?scripts/fuzz.sh --runs N}
fi

CC=${CC:-clang-14} CXX=${CXX:-clang++-14} cmake -S "$top/fuzz" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$jobs"

rm -rf "$build/seeds"
"$build/make_fuzz_seeds" "$build/seeds"

# The targets write their inputs and extractions to files; a memory-backed folder keeps
# the many small writes (and their flushes) fast.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Per target: the longest input (a little longer than its largest seed), the share of
# --runs N it takes (a slow target fewer, so that each takes seconds), and the functions
# it is there to reach, which its binary must hold; and whose seeds it starts from.
describe() {
  share=1 seeds=$1
  case $1 in
    fuzz_image) max_len=65536 reaches="readImageFile FatVolume::mount extractEntry" ;;
    fuzz_check) max_len=65536 seeds=fuzz_image reaches="readImageBytes checkVolume summarizeImage" ;;
    fuzz_ini) max_len=2048 reaches="getPrivateProfileString writePrivateProfileString" ;;
    fuzz_host_names) max_len=64 reaches="hostNameFromImageName joinHostPath" ;;
    fuzz_edits) max_len=$((65536 + 256)) share=4 reaches="injectFile makeDirectory setLabel" ;;
    fuzz_save) max_len=$((65536 + 1)) share=4 reaches="writeImageFile openImageFile" ;;
    fuzz_sector_map) max_len=2048 reaches="parseMapfile SectorMap::mapfileText writeMapfile" ;;
    fuzz_settings) max_len=2048 share=10 reaches="readSettings saveSettings writePrivateProfileSection" ;;
    fuzz_transfer) max_len=$((65536 + 65)) share=20 reaches="readDisk writeDisk SimulatedFloppyDriver::read SimulatedFloppyDriver::write" ;;
    fuzz_resume) max_len=$((65536 + 65)) share=20 reaches="resumeRead parseMapfile SectorMap::mapfileText SimulatedFloppyDriver::read" ;;
  esac
}

failed=""
for target in fuzz_image fuzz_check fuzz_ini fuzz_host_names fuzz_edits fuzz_save \
              fuzz_sector_map fuzz_settings fuzz_transfer fuzz_resume; do
  describe $target
  for function in $reaches; do
    # A function returning a string carries an ABI tag: "name[abi:cxx11](".
    if ! nm -C --defined-only "$build/$target" | grep -Eq " $function(\[[^]]*\])?\("; then
      echo "$target no longer reaches $function" >&2
      failed="$failed $target"
    fi
  done
  limit="-max_total_time=$seconds"
  if [ -n "$runs" ]; then
    limit="-runs=$(( (runs + share - 1) / share ))"
  fi
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  echo "fuzzing $target ($limit)"
  if ! "$build/$target" "$limit" -max_len=$max_len -print_final_stats=0 \
       -artifact_prefix="$build/findings/$target/" \
       "$build/corpus/$target" "$build/seeds/$seeds" 2>"$build/$target.log"; then
    tail -n 40 "$build/$target.log" >&2
    failed="$failed $target"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzzing found faults in:$failed (inputs in $build/findings)" >&2
  exit 1
fi
