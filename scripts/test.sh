#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks the formatting, builds Quorvane three ways (normal; the core with
# AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz targets with clang), runs
# every test and a short run of every fuzz target. Every stage runs even when an earlier
# one failed; the failures are listed at the end and make the exit status non-zero.
# QUORVANE_JOBS sets the number of parallel jobs (default: the number of processors).
#
# --stress N: builds the two test builds and runs only the tests that need a machine of
# their own (the virtual machine's and the X server's) N times each, QUORVANE_JOBS at
# once, beside three busy loops per processor: what a loaded shared machine does to them.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${QUORVANE_JOBS:-$(nproc)}
failures=""

stress=""
case "$#:${1:-}" in
  0:) ;;
  2:--stress) stress=$2 ;;
  *) echo "usage: scripts/test.sh [--stress N]" >&2; exit 2 ;;
esac
case "$stress" in
  *[!0-9]* | 0) echo "--stress needs a number of runs above 0, not $stress" >&2; exit 2 ;;
esac

# stage NAME COMMAND...: runs one stage and notes its failure.
stage() {
  name=$1
  shift
  echo "=== $name"
  if "$@"; then
    return 0
  fi
  echo "=== $name: FAILED"
  failures="$failures
  $name"
  return 1
}

# The tests run with HOME pointing at an empty folder of their own and no XDG folders
# set. Each test gets a scratch home from its launcher, so this folder must stay empty:
# anything found in it afterwards was written by a test that escaped its scratch home
# and would have landed in the user's real home folder.
watched_home=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-watched-home.XXXXXX")
busy_loops=""
finish() {
  [ -n "$busy_loops" ] && kill $busy_loops 2>/dev/null
  rm -rf "$watched_home"
}
trap finish EXIT
trap 'exit 1' HUP INT TERM

# The tests of the virtual machine and of the X server, by name.
machine_tests='LinuxFloppyTest\.|UsbFloppyTest\.|LongNamesKernel\.|SharedFolderKernel\.|^Boot\.|xvfb|screenshot|drag'
# run_tests BUILD-FOLDER [VARIABLE=VALUE...]: every test, or under --stress the machine
# tests, each run N times.
run_tests() {
  folder=$1
  shift
  set -- ctest --test-dir "$folder" --output-on-failure -j "$jobs"
  [ -n "$stress" ] && set -- "$@" -R "$machine_tests" --repeat "until-fail:$stress"
  env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
      HOME="$watched_home" "$@" || return 1
  [ -z "$stress" ] && return 0
  second_boots=$(grep -c "booting it once more" "$folder/Testing/Temporary/LastTest.log")
  echo "virtual machines booted a second time: $second_boots"
}
# Three CPU-bound processes per processor, stopped when this script ends.
start_busy_loops() {
  for _ in $(seq $((3 * $(nproc)))); do
    yes >/dev/null &
    busy_loops="$busy_loops $!"
  done
  echo "$((3 * $(nproc))) busy loops beside the tests"
}
home_left_alone() {
  found=$(find "$watched_home" -mindepth 1 | head -20)
  [ -z "$found" ] && return 0
  echo "the tests wrote into the home folder:" >&2
  echo "$found" >&2
  return 1
}

stage "install dependencies" "$top/scripts/install-deps.sh" --tests

[ -z "$stress" ] && stage "formatting" "$top/scripts/check-format.sh"

built=""
if stage "configure" cmake -S "$top" -B "$top/build" -G Ninja &&
   stage "build" cmake --build "$top/build" -j "$jobs"; then
  built=yes
fi
sanitizer_built=""
if stage "sanitizer configure" cmake -S "$top" -B "$top/build-asan" -G Ninja \
     -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_BUILD_GUI=OFF -DQUORVANE_SANITIZE=ON &&
   stage "sanitizer build" cmake --build "$top/build-asan" -j "$jobs"; then
  sanitizer_built=yes
fi

[ -n "$stress" ] && start_busy_loops
[ -n "$built" ] && stage "tests" run_tests "$top/build"
[ -n "$sanitizer_built" ] && stage "sanitizer tests" run_tests "$top/build-asan" \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

[ -z "$stress" ] && stage "fuzzing" env QUORVANE_JOBS="$jobs" "$top/scripts/fuzz.sh" --runs 10000

stage "home folder untouched" home_left_alone

if [ -n "$failures" ]; then
  echo "FAILED stages:$failures" >&2
  exit 1
fi
echo "All stages passed."
