// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/code_page.h"

#include "platform/display_text.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <strings.h>

namespace {

// The upper halves of the two code pages nearly every floppy uses, as Unicode code
// points (the lower half is ASCII in both). Text in any other code page goes through
// iconv, with one converter per direction kept for the run.
constexpr char16_t codePage850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};
constexpr char16_t codePage437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

struct CodePage {
    std::string name = "CP850";
    const char16_t* table = codePage850; // nullptr: converted by iconv
    iconv_t toHost = iconv_t(-1);
    iconv_t toImage = iconv_t(-1);
};

CodePage current;

const char16_t* builtInTable(const std::string& name) {
    static const struct {
        const char* name;
        const char16_t* table;
    } known[] = {{"CP850", codePage850}, {"IBM850", codePage850}, {"850", codePage850},
                 {"CP437", codePage437}, {"IBM437", codePage437}, {"437", codePage437}};
    for (const auto& page : known)
        if (strcasecmp(name.c_str(), page.name) == 0) return page.table;
    return nullptr;
}

void closeConverters(CodePage& page) {
    if (page.toHost != iconv_t(-1)) iconv_close(page.toHost);
    if (page.toImage != iconv_t(-1)) iconv_close(page.toImage);
    page.toHost = page.toImage = iconv_t(-1);
}

// Built in a buffer on the stack and copied once: a name is short enough for the
// string's own storage, so most conversions allocate nothing.
std::string tableToHost(const char16_t* table, const char* bytes, size_t length,
                        bool replaceControls) {
    std::string out;
    char buffer[96];
    size_t used = 0;
    for (size_t i = 0; i < length; ++i) {
        // A byte of the upper half becomes at most three bytes of UTF-8.
        if (used + 3 > sizeof buffer) {
            out.append(buffer, used);
            used = 0;
        }
        auto value = static_cast<unsigned char>(bytes[i]);
        if (value < 0x80) {
            bool control = value < 0x20 || value == 0x7F;
            buffer[used++] = replaceControls && control ? '_' : char(value);
            continue;
        }
        char32_t c = table[value - 0x80];
        if (c < 0x800) {
            buffer[used++] = char(0xC0 | (c >> 6));
        } else {
            buffer[used++] = char(0xE0 | (c >> 12));
            buffer[used++] = char(0x80 | ((c >> 6) & 0x3F));
        }
        buffer[used++] = char(0x80 | (c & 0x3F));
    }
    out.append(buffer, used);
    return out;
}

std::string tableToImage(const char16_t* table, const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        size_t length = 1;
        char byte = '_';
        if (decodeUtf8(utf8, at, c, length)) {
            if (c < 0x80) {
                byte = char(c);
            } else {
                for (unsigned i = 0; i < 128; ++i) {
                    if (table[i] == c) {
                        byte = char(0x80 + i);
                        break;
                    }
                }
            }
        }
        out += byte;
        at += length;
    }
    return out;
}

// Converts text with iconv, one character at a time on failure, so that a character
// without a mapping becomes a single '_' and the rest still comes through. The
// converter is opened on first use and kept.
std::string convert(iconv_t& cd, const char* from, const char* to, const char* bytes,
                    size_t length) {
    if (cd == iconv_t(-1)) cd = iconv_open(to, from);
    std::string out;
    if (cd == iconv_t(-1)) {
        for (size_t i = 0; i < length; ++i)
            out += (static_cast<unsigned char>(bytes[i]) < 0x80) ? bytes[i] : '_';
        return out;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    bool fromUtf8 = std::string(from) == "UTF-8";
    char* in = const_cast<char*>(bytes);
    size_t inLeft = length;
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, size_t(outPtr - buffer));
        if (result == size_t(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL: skip one input character (a whole UTF-8 sequence when
            // converting from UTF-8) and put '_' in its place.
            size_t skip = 1;
            if (fromUtf8) {
                while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
                    ++skip;
            }
            in += skip;
            inLeft -= skip;
            out += '_';
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

} // namespace

bool decodeUtf8(const std::string& text, size_t at, char32_t& c, size_t& length) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    size_t expected = lead < 0x80         ? 1
                      : (lead >> 5) == 6  ? 2
                      : (lead >> 4) == 14 ? 3
                      : (lead >> 3) == 30 ? 4
                                          : 0;
    length = 1;
    while (at + length < text.size() && (byte(at + length) & 0xC0) == 0x80 &&
           (expected == 0 || length < expected))
        ++length;
    if (expected == 0 || length != expected) return false;
    static constexpr unsigned char leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    c = lead & leadBits[expected];
    for (size_t i = 1; i < expected; ++i)
        c = (c << 6) | (byte(at + i) & 0x3F);
    // Overlong forms and surrogates are no characters either.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    return c >= smallest[expected] && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000);
}

bool setImageCodePage(const std::string& name) {
    CodePage chosen;
    chosen.name = name;
    chosen.table = builtInTable(name);
    if (!chosen.table) {
        chosen.toHost = iconv_open("UTF-8", name.c_str());
        if (chosen.toHost == iconv_t(-1)) return false;
    }
    closeConverters(current);
    current = chosen;
    return true;
}

const std::string& imageCodePage() { return current.name; }

std::string imageTextToHost(const char* bytes, size_t length) {
    if (current.table) return tableToHost(current.table, bytes, length, false);
    return convert(current.toHost, current.name.c_str(), "UTF-8", bytes, length);
}

std::string imageTextToDisplay(const char* bytes, size_t length) {
    // Names are shown by the thousand: the built-in tables convert and replace in one go
    // (they hold no character that needs replacing but ASCII controls).
    if (current.table) return tableToHost(current.table, bytes, length, true);
    return safeDisplayText(imageTextToHost(bytes, length));
}

std::string hostTextToImage(const std::string& utf8) {
    if (current.table) return tableToImage(current.table, utf8);
    return convert(current.toImage, "UTF-8", current.name.c_str(), utf8.data(), utf8.size());
}
