#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes QUORVANE.INI(5) from the same text that the FILES part of the programs' pages
# takes (settings.h2m), so that the three pages always describe the keys alike. The
# date is the changelog's (or SOURCE_DATE_EPOCH's), so that two builds give one page.
# usage: settings-page.sh SETTINGS.h2m CHANGELOG VERSION OUT
set -eu
settings=$1
changelog=$2
version=$3
out=$4
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  day=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)
else
  day=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$changelog" | head -n 1)" +%Y-%m-%d)
fi
{
  echo ".TH QUORVANE.INI 5 \"$day\" \"Quorvane $version\" \"File Formats\""
  echo ".SH NAME"
  echo "QUORVANE.INI \\- the preferences of the Quorvane programs"
  echo ".SH DESCRIPTION"
  # The FILES part as it stands, its heading left out.
  sed '1{/^\[FILES\]$/d}' "$settings"
  echo ".SH SEE ALSO"
  echo ".BR quorvane (1),"
  echo ".BR quorvane\\-cli (1)"
} >"$out"
