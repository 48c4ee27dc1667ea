// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/boot_sector.h"

#include "image/on_disk.h"

#include <cstdio>
#include <string>

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool isPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// A boot sector starts with a jump over its parameter block: a short jump (EB xx) or a
// near one (E9 xx xx).
bool startsWithJump(const uint8_t* sector) { return sector[0] == 0xEB || sector[0] == 0xE9; }

bool isSectorSize(uint32_t bytes) { return isPowerOfTwo(bytes) && bytes >= 512 && bytes <= 4096; }

// FAT media bytes: F0 for every removable disk of no fixed kind, F8 to FF for the rest.
bool isMediaByte(uint8_t media) { return media == 0xF0 || media >= 0xF8; }

Result bad(const std::string& what) { return {Failure::badField, what}; }

std::string hex(uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// The disks of the first DOS, which knew their layout by the media byte alone.
struct FirstDosLayout {
    uint8_t media;
    uint16_t totalSectors;
    uint8_t sectorsPerTrack, heads, sectorsPerCluster, sectorsPerFat;
    uint16_t rootEntries;
};
constexpr FirstDosLayout firstDosLayouts[] = {
    {0xFE, 320, 8, 1, 1, 1, 64},  // 160 KB, one side
    {0xFC, 360, 9, 1, 1, 2, 64},  // 180 KB, one side
    {0xFF, 640, 8, 2, 2, 1, 112}, // 320 KB, two sides
    {0xFD, 720, 9, 2, 2, 2, 112}, // 360 KB, two sides
};

} // namespace

uint32_t BootSector::rootSectors() const {
    if (bytesPerSector == 0) return 0;
    return (uint32_t(rootEntries) * 32 + bytesPerSector - 1) / bytesPerSector;
}

uint32_t BootSector::systemSectors() const {
    return uint32_t(reservedSectors) + uint32_t(fatCount) * sectorsPerFat + rootSectors();
}

uint32_t BootSector::dataClusters() const {
    uint32_t system = systemSectors();
    if (sectorsPerCluster == 0 || system >= totalSectors) return 0;
    return (totalSectors - system) / sectorsPerCluster;
}

Result decodeBootSector(const uint8_t* sector, BootSector& layout) {
    if (!startsWithJump(sector))
        return {Failure::noBootSector, "its first byte, " + hex(sector[0]) + ", is no jump"};
    BootSector read;
    read.bytesPerSector = le16(sector + 11);
    read.sectorsPerCluster = sector[13];
    read.reservedSectors = le16(sector + 14);
    read.fatCount = sector[16];
    read.rootEntries = le16(sector + 17);
    read.totalSectors = le16(sector + 19);
    if (read.totalSectors == 0) read.totalSectors = le32(sector + 32);
    read.media = sector[21];
    read.sectorsPerFat = le16(sector + 22);
    read.sectorsPerTrack = le16(sector + 24);
    read.heads = le16(sector + 26);

    // Each field is checked on its own, before anything divides by it or adds it up.
    if (!isSectorSize(read.bytesPerSector))
        return bad("bytes per sector " + std::to_string(read.bytesPerSector) +
                   " is not a power of two from 512 to 4096");
    if (!isPowerOfTwo(read.sectorsPerCluster))
        return bad("sectors per cluster " + std::to_string(read.sectorsPerCluster) +
                   " is not a power of two");
    if (read.reservedSectors == 0) return bad("no reserved sector holds the boot sector");
    if (read.fatCount == 0) return bad("the number of FATs is 0");
    if (read.rootEntries == 0) return bad("the root directory has no entries");
    if (!isMediaByte(read.media)) return bad("media byte " + hex(read.media) + " is not a FAT one");
    if (read.sectorsPerFat == 0) return bad("sectors per FAT is 0 (not a FAT12 or FAT16 volume)");
    if (read.totalSectors == 0) return bad("the total number of sectors is 0");
    if (read.systemSectors() >= read.totalSectors)
        return bad("the FATs and the root directory end past the disk's " +
                   std::to_string(read.totalSectors) + " sectors");
    uint32_t clusters = read.dataClusters();
    if (clusters == 0) return bad("the data area holds no whole cluster");
    if (clusters > maxFat16Clusters)
        return bad(std::to_string(clusters) + " data clusters are more than a 16-bit FAT numbers");
    // The FAT must have an entry for every data cluster (and the two reserved ones).
    uint32_t bits = read.isFat12() ? 12 : 16;
    uint64_t entries = uint64_t(read.sectorsPerFat) * read.bytesPerSector * 8 / bits;
    if (entries < uint64_t(clusters) + 2)
        return bad("the FAT has entries for " + std::to_string(entries - 2) +
                   " clusters, the disk " + std::to_string(clusters));
    layout = read;
    return Result::ok();
}

Result layoutFromMediaByte(const uint8_t* sector, const uint8_t* fatStart, BootSector& layout) {
    // Only a sector with no parameter block at all: one whose sector size is no sector
    // size. A block that is there but damaged keeps its own reason.
    if (!startsWithJump(sector) || isSectorSize(le16(sector + 11))) return {Failure::noBootSector};
    if (!fatStart || fatStart[1] != 0xFF || fatStart[2] != 0xFF) return {Failure::noBootSector};
    for (const FirstDosLayout& known : firstDosLayouts) {
        if (known.media != fatStart[0]) continue;
        BootSector read;
        read.bytesPerSector = 512;
        read.sectorsPerCluster = known.sectorsPerCluster;
        read.reservedSectors = 1;
        read.fatCount = 2;
        read.rootEntries = known.rootEntries;
        read.totalSectors = known.totalSectors;
        read.media = known.media;
        read.sectorsPerFat = known.sectorsPerFat;
        read.sectorsPerTrack = known.sectorsPerTrack;
        read.heads = known.heads;
        read.fromMediaByte = true;
        layout = read;
        return Result::ok();
    }
    return {Failure::noBootSector};
}

std::optional<std::string> volumeSerialText(const uint8_t* sector) {
    if (sector[38] != 0x28 && sector[38] != 0x29) return std::nullopt;
    uint32_t serial = readLe32(sector + 39);
    char text[10];
    std::snprintf(text, sizeof text, "%04X-%04X", serial >> 16, serial & 0xFFFF);
    return text;
}
