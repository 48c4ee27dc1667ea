// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names and labels inside an image are 8-bit DOS code page text (850 unless set
// otherwise); the host and the screen speak UTF-8. Conversion happens only here.

#include <cstddef>
#include <string>

// Selects the image's code page by its iconv name ("CP850", "CP437", ...). Returns false
// and keeps the current one when the name is unknown.
bool setImageCodePage(const std::string& name);
const std::string& imageCodePage();

// Image bytes to UTF-8; a byte with no mapping becomes '_'.
std::string imageTextToHost(const char* bytes, size_t length);
inline std::string imageTextToHost(const std::string& bytes) {
    return imageTextToHost(bytes.data(), bytes.size());
}
// Image bytes as UTF-8 text to show: names come from untrusted images, so control
// characters (which could move columns, forge lines or drive a terminal) become '_'.
// Only ASCII bytes are replaced, and those never occur inside a multi-byte character.
std::string imageTextToDisplay(const char* bytes, size_t length);
// UTF-8 to image bytes; a character with no mapping (or invalid UTF-8) becomes '_'.
std::string hostTextToImage(const std::string& utf8);

// One UTF-8 character at text[at]: its code point and length; or false, with the
// length to skip (the lead byte and the continuation bytes after it), when the bytes
// are no valid character.
bool decodeUtf8(const std::string& text, size_t at, char32_t& c, size_t& length);
