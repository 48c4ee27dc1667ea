// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layout of a FAT volume as its boot sector gives it, decoded and checked in one
// place for every way a boot sector reaches the volume (an image file, a mount, a disk
// read). Disks of the first DOS have no parameter block at all; their layout follows from
// the media byte that starts their FAT.

#include "image/result.h"

#include <cstdint>
#include <optional>
#include <string>

struct BootSector {
    uint16_t bytesPerSector = 0;
    uint8_t sectorsPerCluster = 0;
    uint16_t reservedSectors = 0;
    uint8_t fatCount = 0;
    uint16_t rootEntries = 0;
    uint32_t totalSectors = 0; // the 16-bit field, or the 32-bit one when that is 0
    uint8_t media = 0;
    uint16_t sectorsPerFat = 0;
    uint16_t sectorsPerTrack = 0;
    uint16_t heads = 0;
    bool fromMediaByte = false; // no parameter block: a DOS 1.x layout

    // The root directory takes whole sectors.
    uint32_t rootSectors() const;
    // Boot area, every FAT copy and the root directory.
    uint32_t systemSectors() const;
    uint32_t dataClusters() const;
    // Every FAT implementation decides the width by the number of data clusters.
    bool isFat12() const { return dataClusters() < 4085; }
};

// Bytes of the sector a decode looks at: the jump, the OEM name and the parameter block.
constexpr uint32_t bootParameterBytes = 36;
// The most data clusters a 16-bit FAT can number.
constexpr uint32_t maxFat16Clusters = 65524;

// Decodes the parameter block at the start of sector (bootParameterBytes bytes at
// least) and checks every field on its own: a failure names the first field that can't
// be right (Failure::badField), or says there is no parameter block (noBootSector).
Result decodeBootSector(const uint8_t* sector, BootSector& layout);
// The layout of a disk without a parameter block, from the three bytes that start its
// FAT: the media byte and two bytes 0xFF. FE 160 KB, FC 180 KB, FF 320 KB, FD 360 KB.
Result layoutFromMediaByte(const uint8_t* sector, const uint8_t* fatStart, BootSector& layout);
// The volume serial of an extended boot sector (signature 0x29; 0x28 holds the serial
// only) as "1A2B-3C4D"; nothing for a sector without one.
std::optional<std::string> volumeSerialText(const uint8_t* sector);
