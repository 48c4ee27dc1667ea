#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every C++ file of the project is formatted as .clang-format says, so that
# style never comes up in review, and that every source file names its licence in one of
# its first three lines. With --fix, formats the C++ files in place instead.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
files=$(git ls-files -- '*.cpp' '*.h' 2>/dev/null ||
        find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
if [ "${1:-}" = "--fix" ]; then
  echo "$files" | xargs clang-format -i
  exit 0
fi
echo "$files" | xargs clang-format --dry-run -Werror

licence="SPDX-License-Identifier: GPL-3.0-or-later"
sources=$(git ls-files -- '*.cpp' '*.h' '*.h.in' '*.sh' '*.cmake' '*.py' '*.bash' \
  'CMakeLists.txt' '*/CMakeLists.txt' .ci/run debian/rules 2>/dev/null) || exit 0
missing=0
for file in $sources; do
  [ -f "$file" ] || continue
  if ! head -n 3 "$file" | grep -q "$licence"; then
    echo "$file: no \"$licence\" line at its top" >&2
    missing=1
  fi
done
exit "$missing"
