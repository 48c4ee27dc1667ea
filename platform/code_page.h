// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names and labels inside an image are 8-bit DOS code page text (850 unless set
// otherwise); the host and the screen speak UTF-8. Conversion happens only here.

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
// UTF-8 text from an image (a long name, say) made safe to show the same way: C0 and C1
// control characters, the controls that reorder text (U+202E and its kin, U+2028 and
// U+2029) and invalid bytes become '_', so nothing from an image can drive a terminal or
// make a name read as another.
std::string displaySafeText(const std::string& utf8);
// Whether the code point is one of those.
bool isUnsafeToShow(char32_t c);
// UTF-8 to image bytes; a character with no mapping (or invalid UTF-8) becomes '_'.
std::string hostTextToImage(const std::string& utf8);
