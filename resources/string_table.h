// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The string table: every text the program shows, by id. Plain data, used by the core,
// the command-line tool and the GUI alike.

#include <cstdint>
#include <string>

// The text of a string id, or an empty string for an unknown id.
const char* loadString(uint32_t id);
// The text with its one "%s" (or "%c") replaced by the argument; "%%" becomes "%".
std::string formatString(uint32_t id, const std::string& argument);
// The text with its first "%lu" (or "%ld", "%u") replaced by the number; "%%" becomes "%".
std::string formatString(uint32_t id, unsigned long number);
