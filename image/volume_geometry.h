// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the parts of a volume lie, derived from its boot sector: the FAT copies, the root
// directory, the data area and its clusters.

#include "image/boot_sector.h"
#include "image/result.h"

#include <cstdint>

class ByteStore;

struct VolumeGeometry {
    BootSector boot; // a DOS 1.x disk's comes from its media byte
    uint32_t fatOffset = 0;
    uint32_t fatBytes = 0; // one copy
    uint32_t fatCount = 0;
    uint32_t rootOffset = 0;
    uint32_t rootEntries = 0;
    uint32_t dataOffset = 0;
    uint32_t dataClusters = 0; // clusters that fit whole after the system area
    uint32_t clusterBytes = 0;
    uint32_t clusterCount = 0; // every sector counted, system area included

    // The width follows the number of data clusters, as every FAT implementation has it.
    bool isFat12() const { return dataClusters < 4085; }
    uint32_t rootBytes() const { return rootEntries * 32; }
    // Byte offset of a data cluster (numbered from 2).
    uint64_t clusterOffset(uint16_t cluster) const {
        return uint64_t(cluster - 2) * clusterBytes + dataOffset;
    }
};

// Reads the boot sector (or, without a parameter block, the media byte that starts the
// FAT) and derives the geometry; the failure names the field that can't be right. The
// geometry is changed only on success.
Result readVolumeGeometry(ByteStore& bytes, VolumeGeometry& geometry);
