#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of quorvane-cli offers what the tool's help lists: commands,
# each command's options, the values an option takes, and folders where it wants one.
# usage: check-completion.sh COMPLETION-SCRIPT QUORVANE-CLI
set -u
completion=$1
PATH="$(dirname "$2"):$PATH"
failures=0
# shellcheck source=/dev/null
. "$completion"

# offers "WORD..." "EXPECTED...": the completions of the last word of the line.
offers() {
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _quorvane_cli
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ')
  if [[ "$got" != "$2 " ]]; then
    echo "FAIL: \"$1\" offers \"$got\", not \"$2 \"" >&2
    failures=$((failures + 1))
  fi
}

complete -p quorvane-cli >/dev/null || { echo "FAIL: nothing completes quorvane-cli" >&2; exit 1; }
offers "quorvane-cli ex" "extract"
offers "quorvane-cli --v" "--version"
offers "quorvane-cli format" "format-write"
offers "quorvane-cli ls --s" "--sort"
offers "quorvane-cli ls --sort " "date name none size type"
offers "quorvane-cli extract -m " "create flat none"
offers "quorvane-cli new -f 1." "1.2M 1.44M 1.72M"
offers "quorvane-cli read --drive " "a b"
offers "quorvane-cli read --a" "--all-tracks --answer"
offers "quorvane-cli write --answer r" "retry"
offers "quorvane-cli write --no" "--no --no-verify"
offers "quorvane-cli label --dir " ""
# A folder where the option wants one, file names (left to the shell) elsewhere.
cd "$TMPDIR" && mkdir -p out/one && touch out/file
offers "quorvane-cli extract -d out/" "out/one"
offers "quorvane-cli info out/" ""

[[ $failures == 0 ]] || exit 1
echo "the completion offers what the help lists"
