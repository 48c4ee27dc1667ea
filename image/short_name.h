// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Host text turned into the bytes of a FAT name or label: the image's code page, upper
// case. Shared by the 8.3 names of new entries and by the volume label, so that both
// upper-case the same way.

#include "image/result.h"

#include <cstdint>
#include <string>
#include <vector>

class DirectoryNames;

// One host character (UTF-8) in the image's code page.
struct ImageCharacter {
    char byte;    // the code page byte ('_' when the character has none)
    bool mapped;  // false when the code page holds no such character
    bool isSpace; // the character was a blank
};

// The characters of UTF-8 text, each upper-cased (ASCII letters, and the accented
// letters of Latin-1 whose capital the code page holds) and converted to the code page.
// Invalid UTF-8 gives one unmapped character per stray byte.
std::vector<ImageCharacter> upperImageCharacters(const std::string& utf8);

// Whether a byte may stand in a short name: no control character and none of the
// characters that DOS reserves for paths, devices, wildcards and long names only.
bool isShortNameByte(char byte);

// Whether the 8 name bytes of a short name are one that DOS takes for a device (CON,
// PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9), whatever the extension: DOS would open the
// device instead of the file.
bool isDeviceName(const char* name);

// The 8.3 form of the last part of a host path (UTF-8), in the image's code page:
// upper case; leading dots and blanks dropped; the last dot separates the extension;
// other dots, control characters and the characters no short name may hold
// ("*+,./:;<=>?[\]| and those without a code page byte) made '_'; name and extension cut
// to 8 and 3; a device name gets a '_' (con.txt gives CON_/TXT). readme.txt gives
// README/TXT, a.b.c gives A_B/C. True when nothing but upper-casing was needed (the host
// name was a valid 8.3 name already).
bool hostNameToShortName(const std::string& path, char* name, char* ext);
// The last part of a host path, the name a new entry is made from: "/home/x/a.txt" gives
// "a.txt".
std::string lastPart(const std::string& hostPath);
// A blank name can't be told from padding, and a leading dot would make the entry pass
// for a "." or ".." entry.
bool isUsableShortName(const char* name);
// The short name (11 bytes) a new entry of the directory whose names are given gets for a
// host name: its 8.3 form, or, when that is taken and the host name was no valid 8.3
// name, the form with the first free numeric tail (NAME~1, NAME~2). badName when nothing
// usable remains, nameTaken when a valid 8.3 host name is taken.
Result chooseShortName(DirectoryNames& directory, const std::string& hostPath, char* shortName);

// A name typed for a new directory is taken as typed, not made into another: a character
// that no name of its kind may hold (a short name: control characters and
// "*+,/:;<=>?[\]|; a long name: control characters and "*/:<>?\|) is refused and named,
// and so is a name that DOS takes for a device. Blanks, dots and a name longer than 8.3
// are left to the conversion.
Result checkTypedName(const std::string& typed, bool longNames);

// The names of a new entry when long names are kept.
struct EntryName {
    char shortName[11];      // the 8.3 name, or the numbered alias of a long name
    uint8_t caseFlags = 0;   // byte 12: base name or extension in small letters
    std::u16string longName; // empty when the short name says it all
};

// With longNames off: chooseShortName, and nothing else. With it on, the host name is
// kept whole: a name that is a valid 8.3 name but for the case of its letters takes the
// case bits (readme.txt) or a long name (ReadMe.txt); any other name becomes a long name
// (trailing dots and blanks dropped, characters no long name may hold made '_', at most
// 255 characters) with an alias numbered from ~1 up, unique in the directory. nameTaken
// when an entry of the directory already has that name, long or short, in any case.
Result chooseEntryName(DirectoryNames& directory, const std::string& hostPath, bool longNames,
                       EntryName& chosen);

// The entries of a new name, 32 bytes each: the long name's pieces, then the short entry
// with its name and case bits and every other field zero.
std::vector<uint8_t> newEntryBytes(const EntryName& name);
// The tree's node of a new short entry that bears that name.
struct DirNode;
DirNode nodeOfNewEntry(const uint8_t* shortEntry, const EntryName& name);
