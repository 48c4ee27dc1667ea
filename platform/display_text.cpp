// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/display_text.h"

#include <cstdint>

namespace {

bool isUnsafe(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
    // Arabic letter mark, the left-to-right and right-to-left marks, embeddings and
    // overrides, isolates.
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The length of the UTF-8 sequence starting with lead, 0 for a byte no sequence starts
// with.
size_t sequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

} // namespace

std::string safeDisplayText(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        uint8_t lead = uint8_t(utf8[i]);
        size_t length = sequenceLength(lead);
        if (length == 0 || i + length > utf8.size()) {
            out += '_';
            ++i;
            continue;
        }
        char32_t c = length == 1 ? lead : char32_t(lead & (0x7F >> length));
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            uint8_t next = uint8_t(utf8[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            c = c << 6 | (next & 0x3F);
        }
        // Overlong forms and surrogates are no characters either.
        if (valid && length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
        if (valid && length == 4 && (c < 0x10000 || c > 0x10FFFF)) valid = false;
        if (!valid) {
            out += '_';
            ++i;
            continue;
        }
        if (isUnsafe(c))
            out += '_';
        else
            out.append(utf8, i, length);
        i += length;
    }
    return out;
}
