// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 text from an untrusted image made safe to show on a terminal or in a report:
// control characters (C0, DEL, C1) could move columns, forge lines or drive the
// terminal, the line and paragraph separators (U+2028, U+2029) forge lines too, and the
// bidirectional controls could make a name read backwards; each becomes '_', as the
// listing shows names. Invalid UTF-8 bytes become '_' too, one for each byte.

#include <string>

std::string safeDisplayText(const std::string& utf8);
