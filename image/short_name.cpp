// The 8.3 names that injection and directory creation give host names.

#include "image/fat_volume.h"

#include "platform/code_page.h"

#include <cstring>

void FatVolume::hostNameToShortName(const std::string& path, char* name, char* ext) {
    std::memset(name, ' ', 8);
    std::memset(ext, ' ', 3);
    size_t slash = path.find_last_of('/');
    // The code page has one byte per character, so the cuts below never split one.
    std::string bytes = hostTextToImage(slash == std::string::npos ? path : path.substr(slash + 1));

    size_t at = 0;
    for (size_t i = 0; i < 8 && at < bytes.size() && bytes[at] != '.'; ++i) name[i] = bytes[at++];
    while (at < bytes.size() && bytes[at] != '.') ++at;
    if (at < bytes.size()) ++at;  // the dot
    // A further dot is copied like any other character.
    for (size_t i = 0; i < 3 && at < bytes.size(); ++i) ext[i] = bytes[at++];

    auto upperCase = [](char* field, size_t width) {
        for (size_t i = 0; i < width; ++i)
            if (field[i] >= 'a' && field[i] <= 'z') field[i] = char(field[i] - 'a' + 'A');
    };
    upperCase(name, 8);
    upperCase(ext, 3);
    // A Linux name may hold characters that no FAT name can: control characters and the
    // ones DOS reserves for paths, devices and wildcards. Checkers reject such entries
    // and other systems can't open them, so each becomes '_'.
    auto replaceReserved = [](char* field, size_t width) {
        for (size_t i = 0; i < width; ++i) {
            unsigned char byte = static_cast<unsigned char>(field[i]);
            if (byte < 0x20 || byte == 0x7F || std::strchr("\"*:<>?\\|", field[i])) field[i] = '_';
        }
    };
    replaceReserved(name, 8);
    replaceReserved(ext, 3);
    // A first byte of 0xE5 marks a deleted entry; the directory holds it as 0x05.
    if (static_cast<unsigned char>(name[0]) == 0xE5) name[0] = 0x05;
}

bool FatVolume::isUsableShortName(const char* name) {
    // A blank name can't be told from padding, and a leading dot would make the entry
    // pass for a "." or ".." entry.
    return name[0] != ' ' && name[0] != '.' && name[0] != 0;
}
