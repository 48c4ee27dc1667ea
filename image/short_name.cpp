// SPDX-License-Identifier: GPL-3.0-or-later
// The 8.3 names that injection and directory creation give host names.

#include "image/short_name.h"

#include "image/directory_names.h"
#include "image/fat_volume.h"
#include "image/long_name.h"
#include "platform/code_page.h"
#include "platform/display_text.h"

#include <algorithm>
#include <cstring>

namespace {

// The length of the UTF-8 sequence that starts with this byte; 1 for a stray byte.
size_t sequenceLength(const std::string& text, size_t at) {
    auto lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (at + length > text.size()) return 1;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    return length;
}

// The one code page byte of one UTF-8 character, or false when there is none.
bool toImageByte(const std::string& character, char& byte) {
    std::string converted = hostTextToImage(character);
    if (converted.size() != 1 || (converted[0] == '_' && character != "_")) return false;
    byte = converted[0];
    return true;
}

// The capital of a Latin-1 small letter (U+00E0 to U+00FE, less the division sign), as
// UTF-8; empty for any other character.
std::string latinCapital(const std::string& character) {
    if (character.size() != 2 || static_cast<unsigned char>(character[0]) != 0xC3) return {};
    auto second = static_cast<unsigned char>(character[1]);
    if (second < 0xA0 || second > 0xBE || second == 0xB7) return {};
    return std::string{character[0], char(second - 0x20)};
}

void upperCaseAscii(char* field, size_t width) {
    for (size_t i = 0; i < width; ++i)
        if (field[i] >= 'a' && field[i] <= 'z') field[i] = char(field[i] - 'a' + 'A');
}

} // namespace

std::vector<ImageCharacter> upperImageCharacters(const std::string& utf8) {
    std::vector<ImageCharacter> characters;
    for (size_t at = 0; at < utf8.size();) {
        size_t length = sequenceLength(utf8, at);
        std::string character = utf8.substr(at, length);
        at += length;
        ImageCharacter out{'_', false, character == " "};
        if (length == 1 && character[0] >= 'a' && character[0] <= 'z') character[0] -= 'a' - 'A';
        std::string capital = latinCapital(character);
        // A small letter whose capital the code page lacks stays small rather than be lost.
        out.mapped = (!capital.empty() && toImageByte(capital, out.byte)) ||
                     toImageByte(character, out.byte);
        if (!out.mapped) out.byte = '_';
        characters.push_back(out);
    }
    return characters;
}

bool isShortNameByte(char byte) {
    auto value = static_cast<unsigned char>(byte);
    if (value < 0x20 || value == 0x7F) return false;
    // Reserved for paths, devices and wildcards, and allowed in long names only.
    return !std::strchr("\"*/:<>?\\|+,;=[]. ", byte);
}

bool isDeviceName(const char* name) {
    size_t length = 8;
    while (length > 0 && name[length - 1] == ' ')
        --length;
    std::string base(name, length);
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

namespace {

// hostNameToShortName but for the device names.
bool convertToShortName(const std::string& path, char* name, char* ext) {
    std::memset(name, ' ', 8);
    std::memset(ext, ' ', 3);
    size_t slash = path.find_last_of('/');
    std::vector<ImageCharacter> characters =
        upperImageCharacters(slash == std::string::npos ? path : path.substr(slash + 1));

    // Anything other than upper-casing loses a piece of the host name; such a name may
    // then take a numeric tail where its plain form is taken (chooseShortName).
    bool exact = true;
    // Leading dots would make the entry pass for "." or "..": they are dropped.
    size_t begin = 0;
    while (begin < characters.size() && characters[begin].byte == '.' && characters[begin].mapped)
        ++begin;
    exact = begin == 0;
    // The last dot separates the extension; the others become '_'.
    size_t dot = characters.size();
    for (size_t i = characters.size(); i > begin; --i) {
        if (characters[i - 1].mapped && characters[i - 1].byte == '.') {
            dot = i - 1;
            break;
        }
    }

    auto fill = [&exact](char* field, size_t width, const std::vector<ImageCharacter>& all,
                         size_t from, size_t to) {
        size_t written = 0;
        for (size_t i = from; i < to; ++i) {
            const ImageCharacter& c = all[i];
            // Blanks are dropped: a blank inside a name stands for padding to some readers.
            if (c.isSpace) {
                exact = false;
                continue;
            }
            char byte = c.byte;
            if (!c.mapped || !isShortNameByte(byte)) {
                byte = '_';
                exact = false;
            }
            if (written == width) {
                exact = false;
                break;
            }
            field[written++] = byte;
        }
    };
    fill(name, 8, characters, begin, dot);
    if (dot < characters.size()) {
        fill(ext, 3, characters, dot + 1, characters.size());
        // "name." has no extension; the dot was nothing DOS would keep.
        if (dot + 1 == characters.size()) exact = false;
    }
    upperCaseAscii(name, 8);
    upperCaseAscii(ext, 3);
    // A first byte of 0xE5 marks a deleted entry; the directory holds it as 0x05.
    if (static_cast<unsigned char>(name[0]) == 0xE5) name[0] = 0x05;
    return exact;
}

} // namespace

bool hostNameToShortName(const std::string& path, char* name, char* ext) {
    bool exact = convertToShortName(path, name, ext);
    // DOS opens the device of such a name, never a file: the file gets another name.
    if (!isDeviceName(name)) return exact;
    *std::find(name, name + 8, ' ') = '_';
    return false;
}

Result checkTypedName(const std::string& typed, bool longNames) {
    for (char c : typed) {
        auto value = static_cast<unsigned char>(c);
        bool refused = value < 0x20 || value == 0x7F ||
                       std::strchr(longNames ? "\"*/:<>?\\|" : "\"*+,/:;<=>?[\\]|", c);
        if (!refused) continue;
        std::string named =
            value < 0x20 || value == 0x7F ? "control characters" : std::string("\"") + c + "\"";
        return {Failure::badName, "a directory name can't hold " + named};
    }
    char name[8], ext[3];
    convertToShortName(typed, name, ext);
    if (isDeviceName(name)) {
        size_t length = std::find(name, name + 8, ' ') - name;
        return {Failure::badName, std::string(name, length) + " is the name of a DOS device"};
    }
    return {};
}

bool isUsableShortName(const char* name) {
    // A blank name can't be told from padding, and a leading dot would make the entry
    // pass for a "." or ".." entry.
    return name[0] != ' ' && name[0] != '.' && name[0] != 0;
}

std::string lastPart(const std::string& hostPath) {
    size_t slash = hostPath.find_last_of('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

namespace {

// The refusal of a new name, naming the entry that has it already: "the entry x'y
// (X_Y~1)".
Result takenBy(const DirNode& existing) {
    std::string shortShown =
        imageTextToDisplay(shortNameOf(existing).data(), shortNameOf(existing).size());
    std::string named = existing.longName.empty()
                            ? shortShown
                            : safeDisplayText(existing.longName) + " (" + shortShown + ")";
    return {Failure::nameTaken, "the entry " + named};
}

// A host name as a long name would keep it: trailing dots and blanks dropped (other
// systems drop them), characters no long name may hold made '_'. units gets it as UTF-16.
std::string givenFromHostName(const std::string& hostName, std::u16string& units) {
    std::string given = hostName;
    while (!given.empty() && (given.back() == '.' || given.back() == ' '))
        given.pop_back();
    units = utf8ToUtf16(given);
    for (char16_t& unit : units)
        if (!isLongNameCharacter(unit)) unit = u'_';
    utf16ToUtf8(units, given);
    return given;
}

// The first free numeric tail on the short name's base: LONGFI~1, LONGFI~2, ...
bool numberAlias(DirectoryNames& directory, char* shortName) {
    size_t basis = 8;
    while (basis > 0 && shortName[basis - 1] == ' ')
        --basis;
    char candidate[11];
    // One more try than there are entries always finds a free one. The numbers tried for
    // this name before were taken, and still are.
    for (uint32_t number = directory.firstTailToTry(shortName);
         number <= directory.size() + 1 && number < 1000000; ++number) {
        std::string tail = "~" + std::to_string(number);
        size_t keep = std::min(basis, 8 - tail.size());
        std::memcpy(candidate, shortName, 11);
        std::memset(candidate, ' ', 8);
        std::memcpy(candidate, shortName, keep);
        std::memcpy(candidate + keep, tail.data(), tail.size());
        if (!directory.takingShortName(candidate)) {
            directory.tailTried(shortName, number);
            std::memcpy(shortName, candidate, 8);
            return true;
        }
    }
    return false;
}

// The case bit of one part of a valid 8.3 name: 0 for capitals (or no letter), bit for
// small letters only; false when the part mixes them or holds other than ASCII.
bool caseBitOf(const std::string& part, uint8_t bit, uint8_t& flags) {
    bool small = false, capital = false;
    for (char c : part) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
        small = small || (c >= 'a' && c <= 'z');
        capital = capital || (c >= 'A' && c <= 'Z');
    }
    if (small && capital) return false;
    if (small) flags |= bit;
    return true;
}

} // namespace

Result chooseShortName(DirectoryNames& directory, const std::string& hostPath, char* shortName) {
    std::string hostName = lastPart(hostPath);
    bool exact = hostNameToShortName(hostPath, shortName, shortName + 8);
    if (!isUsableShortName(shortName)) return {Failure::badName, hostName};
    const DirNode* taken = directory.takingShortName(shortName);
    if (!taken) return {};
    // The user asked for exactly that name, and it is taken: an existing entry is never
    // replaced, nor is the new one quietly given another name.
    if (exact) return takenBy(*taken);
    // A name made from a longer or odd host name takes the first free numeric tail, as
    // other systems make their short aliases.
    if (numberAlias(directory, shortName)) return {};
    return takenBy(*taken);
}

Result chooseEntryName(DirectoryNames& directory, const std::string& hostPath, bool longNames,
                       EntryName& chosen) {
    chosen.caseFlags = 0;
    chosen.longName.clear();
    std::string hostName = lastPart(hostPath);
    std::u16string units;
    std::string given = givenFromHostName(hostName, units);
    // No two entries of a directory have one name, whatever the case of its letters and
    // whether the name was asked for as a long name or not: a reader of long names would
    // take the new entry for the old one, and one of them would be out of reach.
    if (!given.empty())
        if (const DirNode* existing = directory.calledBy(given)) return takenBy(*existing);
    if (!longNames) return chooseShortName(directory, hostPath, chosen.shortName);

    if (units.empty()) return {Failure::badName, hostName};
    if (units.size() > longNameMaxUnits)
        return {Failure::badName, hostName + " is longer than 255 characters"};

    char* shortName = chosen.shortName;
    bool exact = hostNameToShortName(given, shortName, shortName + 8);
    if (!isUsableShortName(shortName)) return {Failure::badName, hostName};
    if (exact) {
        // A valid 8.3 name: the same name as an existing short one is taken.
        if (const DirNode* taken = directory.takingShortName(shortName)) return takenBy(*taken);
        std::string imageForm = hostTextToImage(given);
        // in capitals already: nothing more to keep
        if (imageForm == shortNameText(shortName)) return {};
        size_t dot = given.find_last_of('.');
        std::string base = dot == std::string::npos ? given : given.substr(0, dot);
        std::string extension = dot == std::string::npos ? std::string() : given.substr(dot + 1);
        uint8_t flags = 0;
        if (caseBitOf(base, caseSmallBase, flags) &&
            caseBitOf(extension, caseSmallExtension, flags)) {
            chosen.caseFlags = flags;
            return {};
        }
        chosen.longName = units; // mixed case: the short name is its own alias
        return {};
    }
    chosen.longName = units;
    if (numberAlias(directory, shortName)) return {};
    return {Failure::nameTaken, hostName};
}

std::vector<uint8_t> newEntryBytes(const EntryName& name) {
    const auto* shortName = reinterpret_cast<const uint8_t*>(name.shortName);
    std::vector<uint8_t> entries;
    if (!name.longName.empty()) entries = longNamePieces(name.longName, shortName);
    size_t at = entries.size();
    entries.resize(at + directoryEntryBytes, 0);
    std::memcpy(&entries[at], shortName, 11);
    entries[at + 12] = name.caseFlags;
    return entries;
}

DirNode nodeOfNewEntry(const uint8_t* shortEntry, const EntryName& name) {
    DirNode node = nodeFromEntry(shortEntry);
    if (!name.longName.empty()) utf16ToUtf8(name.longName, node.longName);
    return node;
}
