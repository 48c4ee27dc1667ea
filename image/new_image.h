// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// New blank images: the table of floppy layouts that can be created, and the boot
// sector written for them (with a small boot program that prints a message when a PC
// is started from the disk).

#include <cstdint>

class FatVolume;

// One creatable layout. Everything else in the boot sector follows from these.
struct DiskFormat {
    uint8_t tracks; // cylinders
    uint8_t sectorsPerTrack;
    uint8_t heads;
    uint8_t sectorsPerFat;
};

constexpr uint32_t diskFormatCount = 20;
extern const DiskFormat diskFormats[diskFormatCount];

// The rows the Capacity dialog offers, in the order of its buttons (button id = 500 +
// row): 160, 180, 320, 360, 720 KB, 1.2, 1.44 MB, then the non-standard 820 KB, 1.72 MB.
constexpr uint32_t offeredFormatCount = 9;
constexpr uint32_t offeredFormatRows[offeredFormatCount] = {0, 1, 4, 5, 8, 11, 13, 10, 19};
// The row the Capacity dialog starts with: 1.44 MB.
constexpr uint32_t defaultFormatRow = 13;

// Parameters derived from a row: more than 11 sectors per track is high density.
uint8_t sectorsPerClusterOf(const DiskFormat& format);
uint16_t rootEntriesOf(const DiskFormat& format);
uint8_t mediaDescriptorOf(const DiskFormat& format);
uint32_t totalSectorsOf(const DiskFormat& format);

// Fills 512 bytes with the boot sector of a new image of the row, with a fresh serial
// number. Returns 0 only for a row outside the table.
uint32_t buildBootSector(uint32_t row, uint8_t* sector);
// Replaces the volume's contents by a blank image of the row: boot sector, two FATs and
// an empty root. On failure the volume is left empty.
bool newImage(FatVolume& volume, uint32_t row);
