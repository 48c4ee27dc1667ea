#!/bin/sh
# Builds the fuzz targets (fuzz/, with clang, in build-fuzz) and runs each of them in
# turn, from seeds the project makes itself and the corpus kept in build-fuzz/corpus.
#   scripts/fuzz.sh [SECONDS]   each target for that long (default 60)
#   scripts/fuzz.sh --runs N    each target for N inputs (what scripts/test.sh does)
# An input that crashes a target or fails one of its checks is saved as
# build-fuzz/findings/TARGET/crash-... and the script ends with a failure; rerun one
# with build-fuzz/TARGET FILE.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
jobs=${QUORVANE_JOBS:-$(nproc)}

limit="-max_total_time=${1:-60}"
if [ "${1:-}" = "--runs" ]; then
  limit="-runs=${2:?scripts/fuzz.sh --runs N}"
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

failed=""
for target in fuzz_image fuzz_check fuzz_ini fuzz_host_names; do
  # Inputs a little longer than the largest seed of each target; the check takes the
  # image seeds.
  seeds="$build/seeds/$target"
  case $target in
    fuzz_image) max_len=65536 ;;
    fuzz_check) max_len=65536 seeds="$build/seeds/fuzz_image" ;;
    fuzz_ini) max_len=2048 ;;
    *) max_len=64 ;;
  esac
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  echo "fuzzing $target ($limit)"
  if ! "$build/$target" "$limit" -max_len=$max_len -print_final_stats=0 \
       -artifact_prefix="$build/findings/$target/" \
       "$build/corpus/$target" "$seeds" 2>"$build/$target.log"; then
    tail -n 40 "$build/$target.log" >&2
    failed="$failed $target"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzzing found faults in:$failed (inputs in $build/findings)" >&2
  exit 1
fi
