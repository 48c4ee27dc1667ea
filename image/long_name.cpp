// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/long_name.h"

#include "image/on_disk.h"
#include "platform/case_folding.h"

#include <cstring>

namespace {

// Where the 13 characters of a piece lie in its 32 bytes.
constexpr uint8_t unitOffsets[longNameUnitsPerEntry] = {1,  3,  5,  7,  9,  14, 16,
                                                        18, 20, 22, 24, 28, 30};

// The characters of UTF-16 text, each folded to one case; an unpaired surrogate stands
// for itself.
std::u32string foldedCharacters(const std::u16string& units) {
    // An upper bound: a surrogate pair takes two units but gives one character.
    std::u32string folded;
    folded.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // The high half gives the upper ten bits and the low half the lower ten: D83D DE00 becomes
        // 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment of i skips the low half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        folded += simpleCaseFold(c);
    }
    return folded;
}

} // namespace

// Rotates the sum right by one bit before adding each byte, modulo 256. A sum of 0x41 turns into
// 0xA0, and adding 0x42 makes 0xE2. The rotation makes the order of the bytes count.
uint8_t shortNameChecksum(const uint8_t* shortName) {
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = uint8_t(((sum & 1) ? 0x80 : 0) + (sum >> 1) + shortName[i]);
    return sum;
}

// A piece with the last-piece bit starts a new set whatever came before; each later one must carry
// the expected number and the same checksum. Ordinals 0x43, 0x02, 0x01 take next through 2, 1 and
// 0, which is the state take() requires.
void LongNameAssembler::add(const uint8_t* piece) {
    uint8_t ordinal = piece[0];
    // Only bit 0x40 is masked off, so an ordinal with 0x80 set stays above 20 and is refused
    // below. That range check also keeps the writes into units within its 260 characters.
    uint32_t number = ordinal & ~longNameLastPiece;
    // The type byte is 0 for a name; any other piece is nothing this reader knows.
    if (number < 1 || number > longNameMaxEntries || piece[12] != 0) {
        reset();
        return;
    }
    if (ordinal & longNameLastPiece) {
        pieces = number;
        checksum = piece[13];
    } else if (next <= 0 || number != uint32_t(next) || piece[13] != checksum) {
        reset();
        return;
    }
    // Pieces arrive from the end of the name, so each is stored by its number: piece 2 fills units
    // 13 to 25.
    for (uint32_t i = 0; i < longNameUnitsPerEntry; ++i)
        units[(number - 1) * longNameUnitsPerEntry + i] =
            char16_t(readLe16(piece + unitOffsets[i]));
    next = int(number) - 1;
}

// The set is dropped before the result is known, so a name can't be handed to a second entry.
// reset() changes only next, which is why units and pieces can still be read afterwards.
std::string LongNameAssembler::take(const uint8_t* shortEntry) {
    bool complete = next == 0 && checksum == shortNameChecksum(shortEntry);
    reset();
    if (!complete) return {};
    uint32_t capacity = pieces * longNameUnitsPerEntry;
    uint32_t length = 0;
    // A name that fills its pieces exactly, such as 26 characters in two, has no terminator, so
    // the capacity ends the scan.
    while (length < capacity && units[length] != 0)
        ++length;
    // The last piece must hold part of the name: a longer set than the name needs is
    // not what any writer makes.
    if (length == 0 || length <= (pieces - 1) * longNameUnitsPerEntry || length > longNameMaxUnits)
        return {};
    std::u16string name = units.substr(0, length);
    for (char16_t unit : name)
        if (!isLongNameCharacter(unit)) return {};
    if (name == u"." || name == u"..") return {};
    std::string utf8;
    if (!utf16ToUtf8(name, utf8)) return {};
    return utf8;
}

// Decodes one sequence at a time and never fails; a character above 0xFFFF comes out as a
// surrogate pair.
std::u16string utf8ToUtf16(const std::string& utf8) {
    std::u16string out;
    for (size_t at = 0; at < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[at]);
        // Length 0 marks a byte that can't start a sequence, such as a stray continuation byte.
        size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
        uint32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        // The length test comes before the loop, so a sequence cut off by the end of the string is
        // never read past it.
        bool valid = length != 0 && at + length <= utf8.size();
        for (size_t i = 1; valid && i < length; ++i) {
            auto follow = static_cast<unsigned char>(utf8[at + i]);
            valid = (follow & 0xC0) == 0x80;
            code = (code << 6) | (follow & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are no characters.
        static const uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        // The bytes C0 80 decode to 0, below the 0x80 that two bytes must reach, so they are
        // refused.
        if (valid &&
            (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out += u'_';
            // Only one byte is skipped, so decoding resumes at the very next one: a cut-off E2 82
            // gives two underscores.
            ++at;
            continue;
        }
        at += length;
        if (code >= 0x10000) {
            // The 20 bits left are split in halves: 0x1F600 leaves 0xF600, which gives D83D and
            // DE00.
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
    }
    return out;
}

// On failure utf8 keeps what was converted before the bad unit, so callers must go by the return
// value.
bool utf16ToUtf8(const std::u16string& units, std::string& utf8) {
    utf8.clear();
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t code = units[i];
        // A valid pair's low half is consumed together with its high half below, so one met here
        // stands alone.
        if (code >= 0xDC00 && code <= 0xDFFF) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        if (code < 0x80) {
            utf8 += char(code);
        } else if (code < 0x800) {
            utf8 += char(0xC0 | (code >> 6));
            utf8 += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += char(0xE0 | (code >> 12));
            utf8 += char(0x80 | ((code >> 6) & 0x3F));
            utf8 += char(0x80 | (code & 0x3F));
        } else {
            utf8 += char(0xF0 | (code >> 18));
            utf8 += char(0x80 | ((code >> 12) & 0x3F));
            utf8 += char(0x80 | ((code >> 6) & 0x3F));
            utf8 += char(0x80 | (code & 0x3F));
        }
    }
    return true;
}

// The order of the tests matters. strchr would match a zero character at the string's terminator,
// and a unit above 0x7F cast to char could pass for a forbidden one: 0x013A would become ':'.
bool isLongNameCharacter(char16_t unit) {
    if (unit < 0x20 || unit == 0x7F) return false;
    return unit > 0x7F || !std::strchr("\\/:*?\"<>|", char(unit));
}

// Invalid bytes become '_' before folding, so such a name shares its key with one that has a real
// underscore there.
std::u32string longNameKey(const std::string& utf8) { return foldedCharacters(utf8ToUtf16(utf8)); }

bool sameLongName(const std::string& a, const std::string& b) {
    return a == b || longNameKey(a) == longNameKey(b);
}

// The count is rounded up: 13 characters take one piece, 14 take two. An empty name would give
// none.
std::vector<uint8_t> longNamePieces(const std::u16string& name, const uint8_t* shortName) {
    uint32_t count = uint32_t((name.size() + longNameUnitsPerEntry - 1) / longNameUnitsPerEntry);
    uint8_t sum = shortNameChecksum(shortName);
    // The zero fill also sets the type byte 12, which LongNameAssembler::add requires to be 0, and
    // the cluster field at bytes 26 and 27.
    std::vector<uint8_t> bytes(count * directoryEntryBytes, 0);
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t number = count - k; // the end of the name comes first
        uint8_t* piece = &bytes[k * directoryEntryBytes];
        piece[0] = uint8_t(number | (number == count ? longNameLastPiece : 0));
        piece[11] = attributeLongName;
        piece[13] = sum;
        for (uint32_t i = 0; i < longNameUnitsPerEntry; ++i) {
            // For 15 characters the first piece on disk is number 2 and starts at character 13:
            // two characters, one 0x0000, then ten 0xFFFF. A name of exactly 13 gets no
            // terminator.
            size_t at = (number - 1) * longNameUnitsPerEntry + i;
            // One 0x0000 ends a name that leaves room; 0xFFFF fills the rest.
            uint16_t unit = at < name.size() ? name[at] : at == name.size() ? 0x0000 : 0xFFFF;
            writeLe16(piece + unitOffsets[i], unit);
        }
    }
    return bytes;
}
