// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The floppy layouts the drives know, and which of them each kind of drive takes.

#include "floppy/floppy_driver.h"

#include <cstdint>
#include <string>
#include <vector>

// PC floppy drive types (the numbering of the machine's set-up and of the Linux driver).
constexpr uint32_t driveTypeNone = 0;
constexpr uint32_t driveType360 = 1;  // 5.25-inch 360 KB
constexpr uint32_t driveType1200 = 2; // 5.25-inch 1.2 MB
constexpr uint32_t driveType720 = 3;  // 3.5-inch 720 KB
constexpr uint32_t driveType1440 = 4; // 3.5-inch 1.44 MB
constexpr uint32_t driveType2880 = 5; // 3.5-inch 2.88 MB

// Every layout in the table, in ascending capacity.
std::vector<DiskGeometry> allMedia();
// The media a drive of that type takes, in ascending capacity. With extendedLayouts the
// list also holds the layouts beyond the standard ones that the drive can format
// (820 KB on 3.5-inch drives, 1.72 MB on high-density 3.5-inch drives).
std::vector<DiskGeometry> mediaForDriveType(uint32_t driveType, bool extendedLayouts);
// Bytes on a disk of that geometry.
inline uint64_t mediumBytes(const DiskGeometry& g) {
    return g.cylinders * g.tracksPerCylinder * g.sectorsPerTrack * g.bytesPerSector;
}
// The layout of 512-byte sectors whose disk holds that many sectors; false for none.
bool mediumOfSectors(uint64_t sectors, DiskGeometry& medium);
// "1.44 MB", "720 KB": the medium as people name it.
std::string mediumName(const DiskGeometry& medium);
// "720 KB, 1.2 MB and 1.44 MB" ("none" for an empty list).
std::string mediaListText(const std::vector<DiskGeometry>& media);
