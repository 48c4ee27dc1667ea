// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/display_text.h"

#include "platform/code_page.h"

namespace {

bool isUnsafe(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
    // Arabic letter mark, the left-to-right and right-to-left marks, the line and
    // paragraph separators, embeddings and overrides, isolates.
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string safeDisplayText(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        size_t length = 1;
        if (!decodeUtf8(utf8, at, c, length)) {
            // Each byte of a broken sequence shows as one '_'.
            out += '_';
            ++at;
            continue;
        }
        if (isUnsafe(c))
            out += '_';
        else
            out.append(utf8, at, length);
        at += length;
    }
    return out;
}
