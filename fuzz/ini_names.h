// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The section and key names an INI text mentions (as "[name]" and "name=" lines), so
// that a target's reads look at what the input holds.

#include <string>
#include <utility>
#include <vector>

// At most 16 pairs of section and key, in the order of the text.
std::vector<std::pair<std::string, std::string>> iniNamesOf(const std::string& text);
bool sameIniName(const std::string& a, const std::string& b);
