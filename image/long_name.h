// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Long names as later systems keep them: a run of 32-byte pieces (attributes 0x0F) right
// before the short entry they name. Each piece holds 13 UCS-2 characters and its number
// (1 for the start of the name, 0x40 added on the piece that ends it, which comes first
// on the disk); every piece carries the checksum of the short name, so a name left over
// from another file is never taken for this one's.

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t longNameUnitsPerEntry = 13;
constexpr uint32_t longNameMaxUnits = 255;
constexpr uint32_t longNameMaxEntries = 20;
// The ordinal bit of the piece that holds the end of the name.
constexpr uint8_t longNameLastPiece = 0x40;
// Bits of byte 12 of a short entry: its base name, its extension, are in small letters.
constexpr uint8_t caseSmallBase = 0x08;
constexpr uint8_t caseSmallExtension = 0x10;

// The checksum of an 11-byte short name as the entry holds it.
uint8_t shortNameChecksum(const uint8_t* shortName);

// Gathers the pieces met while walking a directory and hands the name to the short
// entry that follows them, when every piece is there, in order, with its checksum.
class LongNameAssembler {
  public:
    // A long-name piece (attributes 0x0F, not deleted).
    void add(const uint8_t* piece);
    // Anything else that stands between pieces and their short entry breaks the set.
    void reset() { next = -1; }
    // The UTF-8 long name of the short entry that follows the pieces, or empty when the
    // set is incomplete, out of order, of another checksum, or holds a character no long
    // name may hold. Always starts a fresh set.
    std::string take(const uint8_t* shortEntry);

  private:
    std::u16string units = std::u16string(longNameMaxEntries * longNameUnitsPerEntry, u'\0');
    int next = -1; // the piece number expected next; 0 when complete, -1 when none
    uint32_t pieces = 0;
    uint8_t checksum = 0;
};

// UTF-8 to UTF-16; each invalid byte becomes '_'.
std::u16string utf8ToUtf16(const std::string& utf8);
// UTF-16 to UTF-8; false for an unpaired surrogate.
bool utf16ToUtf8(const std::u16string& units, std::string& utf8);
// Whether a long name may hold the character: no control character, none of \/:*?"<>|.
bool isLongNameCharacter(char16_t unit);
// Whether two long names are the same to a FAT directory, which ignores the case of
// letters, in every script (simple case folding: platform/case_folding.h).
bool sameLongName(const std::string& a, const std::string& b);
// The form that two long names share exactly when sameLongName takes them for one name:
// their characters folded to one case. A key for sets of names.
std::u32string longNameKey(const std::string& utf8);

// The pieces of a long name for a short entry, in disk order (the last piece first),
// 32 bytes each. name holds 1 to 255 characters.
std::vector<uint8_t> longNamePieces(const std::u16string& name, const uint8_t* shortName);
