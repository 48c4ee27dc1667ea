// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/pattern_match.h"

#include "platform/code_page.h"

#include <cwctype>

namespace {

// Decodes one UTF-8 character; 0 when the bytes are not a whole character.
char32_t decodeOne(const std::string& text) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.size() == 2 && (byte(0) & 0xE0) == 0xC0)
        return char32_t(byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    if (text.size() == 3 && (byte(0) & 0xF0) == 0xE0)
        return char32_t(byte(0) & 0x0F) << 12 | char32_t(byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    return 0;
}

std::string encodeOne(char32_t c) {
    std::string text;
    if (c < 0x80) {
        text += char(c);
    } else if (c < 0x800) {
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += char(0xE0 | (c >> 12));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    }
    return text;
}

// The capital of one code page byte, when the locale knows one and the code page holds it.
char upperImageByte(char byte) {
    auto code = static_cast<unsigned char>(byte);
    if (code < 0x80) return char(std::towupper(code));
    char32_t character = decodeOne(imageTextToHost(&byte, 1));
    if (character == 0) return byte;
    auto upper = char32_t(std::towupper(wint_t(character)));
    if (upper == character) return byte;
    std::string back = hostTextToImage(encodeOne(upper));
    // A capital the code page lacks comes back as '_': keep the letter as it was.
    return back.size() == 1 && back[0] != '_' ? back[0] : byte;
}

// A part of the pattern made a mask of exactly width positions.
std::string maskOf(std::string part, size_t width) {
    if (part.size() > width) part.resize(width);
    part.resize(width, ' ');
    for (char& c : part)
        c = upperImageByte(c);
    size_t star = part.find('*');
    if (star != std::string::npos) part.replace(star, std::string::npos, width - star, '?');
    return part;
}

// With anyCase, the entry's letters are upper-cased as the mask's are.
bool maskMatches(const std::string& mask, const char* field, bool anyCase) {
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '?') continue;
        char stored = anyCase ? upperImageByte(field[i]) : field[i];
        if (mask[i] != stored) return false;
    }
    return true;
}

bool matchMasks(const std::string& bytes, const char* name, const char* ext, bool anyCase) {
    size_t dot = bytes.find('.');
    std::string namePart = dot == std::string::npos ? bytes : bytes.substr(0, dot);
    std::string extPart = dot == std::string::npos ? std::string() : bytes.substr(dot + 1);
    return maskMatches(maskOf(namePart, 8), name, anyCase) &&
           maskMatches(maskOf(extPart, 3), ext, anyCase);
}

} // namespace

bool matchPattern(const std::string& pattern, const char* name, const char* ext) {
    return matchMasks(hostTextToImage(pattern), name, ext, false);
}

bool matchDirPattern(const std::string& pattern, const char* name, const char* ext) {
    std::string bytes = hostTextToImage(pattern);
    if (bytes.find('.') == std::string::npos) bytes += ".*";
    return matchMasks(bytes, name, ext, true);
}
