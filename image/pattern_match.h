// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wildcard patterns in the 8.3 style of the FAT file system, matched position by position
// against the fixed fields of a directory entry: 8 name bytes and 3 extension bytes,
// blank padded as stored. The pattern splits at its first dot (name part cut to 8, the
// extension part to 3, further dots are plain characters), both parts are padded with
// blanks and upper-cased (only the pattern: the entry is compared as stored), and in each
// part the first '*' and everything after it become '?'. '?' matches any one position, a
// blank included, so "A?" matches the extensionless A and AB but not ABC.

#include <string>

// pattern is UTF-8 text as the user typed it; it is compared in the image's code page.
// Upper-casing follows the user's locale (the C locale upper-cases only a to z).
bool matchPattern(const std::string& pattern, const char* name, const char* ext);

// The same pattern as DOS's DIR takes it: one without a dot stands for NAME.* (so "*" is
// every entry, and README is README with any extension), "*." the entries without an
// extension, and the letters of the entry match in either case too.
bool matchDirPattern(const std::string& pattern, const char* name, const char* ext);
