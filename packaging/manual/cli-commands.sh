#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the COMMANDS section of the quorvane-cli manual page, for help2man's --include,
# from the tool's own help: the command list of "quorvane-cli --help" and each command's
# "quorvane-cli COMMAND --help". The manual thus says what the tool says, word for word.
# usage: cli-commands.sh QUORVANE-CLI OUTPUT
set -eu
cli=$1
output=$2

# The command names: the first word of the indented lines after "commands:".
commands=$("$cli" --help | awk '
  /^commands:/ { listing = 1; next }
  listing && /^$/ { exit }
  listing && /^  [a-z]/ { print $1 }')
[ -n "$commands" ] || { echo "cli-commands: $cli --help lists no commands" >&2; exit 1; }

# Text set as it stands (folded for an 80-column terminal): backslashes and dashes
# escaped, a leading dot or quote made plain.
roff_text() {
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

{
  echo "[COMMANDS]"
  printf '%s\n' 'Each command answers \fB\-\-help\fR (or \fB\-h\fR) with its options, as below.'
  for command in $commands; do
    echo ".SS \"$command\""
    echo ".nf"
    "$cli" "$command" --help | fold -s -w 78 | roff_text
    echo ".fi"
  done
} > "$output.new"
mv "$output.new" "$output"
