#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks the formatting, builds Quorvane three ways (normal; the core with
# AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz targets with clang), runs
# every test and a short run of every fuzz target. Every stage runs even when an earlier
# one failed; the failures are listed at the end and make the exit status non-zero.
# QUORVANE_JOBS sets the number of parallel jobs (default: the number of processors).
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${QUORVANE_JOBS:-$(nproc)}
failures=""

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
trap 'rm -rf "$watched_home"' EXIT
# run_tests BUILD-FOLDER [VARIABLE=VALUE...]
run_tests() {
  folder=$1
  shift
  env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
      HOME="$watched_home" "$@" ctest --test-dir "$folder" --output-on-failure -j "$jobs"
}
home_left_alone() {
  found=$(find "$watched_home" -mindepth 1 | head -20)
  [ -z "$found" ] && return 0
  echo "the tests wrote into the home folder:" >&2
  echo "$found" >&2
  return 1
}

stage "install dependencies" "$top/scripts/install-deps.sh" --tests

stage "formatting" "$top/scripts/check-format.sh"

if stage "configure" cmake -S "$top" -B "$top/build" -G Ninja; then
  stage "build" cmake --build "$top/build" -j "$jobs" &&
    stage "tests" run_tests "$top/build"
fi

if stage "sanitizer configure" cmake -S "$top" -B "$top/build-asan" -G Ninja \
     -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_BUILD_GUI=OFF -DQUORVANE_SANITIZE=ON; then
  stage "sanitizer build" cmake --build "$top/build-asan" -j "$jobs" &&
    stage "sanitizer tests" run_tests "$top/build-asan" \
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

stage "fuzzing" env QUORVANE_JOBS="$jobs" "$top/scripts/fuzz.sh" --runs 10000

stage "home folder untouched" home_left_alone

if [ -n "$failures" ]; then
  echo "FAILED stages:$failures" >&2
  exit 1
fi
echo "All stages passed."
