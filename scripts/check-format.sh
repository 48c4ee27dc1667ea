#!/bin/sh
# Checks that every C++ file of the project is formatted as .clang-format says, so that
# style never comes up in review. With --fix, formats them in place instead.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
files=$(git ls-files -- '*.cpp' '*.h' 2>/dev/null ||
        find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
if [ "${1:-}" = "--fix" ]; then
  echo "$files" | xargs clang-format -i
else
  echo "$files" | xargs clang-format --dry-run -Werror
fi
