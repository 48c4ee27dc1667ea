#pragma once
// Host text turned into the bytes of a FAT name or label: the image's code page, upper
// case. Shared by the 8.3 names of new entries and by the volume label, so that both
// upper-case the same way.

#include <string>
#include <vector>

// One host character (UTF-8) in the image's code page.
struct ImageCharacter {
    char byte;      // the code page byte ('_' when the character has none)
    bool mapped;    // false when the code page holds no such character
    bool isSpace;   // the character was a blank
};

// The characters of UTF-8 text, each upper-cased (ASCII letters, and the accented
// letters of Latin-1 whose capital the code page holds) and converted to the code page.
// Invalid UTF-8 gives one unmapped character per stray byte.
std::vector<ImageCharacter> upperImageCharacters(const std::string& utf8);

// Whether a byte may stand in a short name: no control character and none of the
// characters that DOS reserves for paths, devices, wildcards and long names only.
bool isShortNameByte(char byte);
