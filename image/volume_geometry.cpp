// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/volume_geometry.h"

#include "image/byte_store.h"

#include <algorithm>
#include <string>

Result readVolumeGeometry(ByteStore& bytes, VolumeGeometry& geometry) {
    uint8_t sector[62];
    if (!bytes.readBytes(0, sizeof sector, sector)) return Failure::imageReadFailed;
    BootSector decoded;
    Result result = decodeBootSector(sector, decoded);
    if (!result) {
        // Without a parameter block, the first bytes of the FAT may still give the layout.
        uint8_t fatStart[3];
        if (!bytes.readBytes(512, sizeof fatStart, fatStart)) return Failure::imageReadFailed;
        if (!layoutFromMediaByte(sector, fatStart, decoded)) return result;
    }
    // The image, its transfers and its offsets are all in 512-byte sectors.
    if (decoded.bytesPerSector != 512)
        return {Failure::badField, "sectors of " + std::to_string(decoded.bytesPerSector) +
                                       " bytes; only 512-byte sectors can be held"};
    VolumeGeometry derived;
    derived.boot = decoded;
    derived.fatOffset = uint32_t(decoded.reservedSectors) * 512;
    derived.fatBytes = uint32_t(decoded.sectorsPerFat) * 512;
    derived.fatCount = decoded.fatCount;
    derived.rootOffset = derived.fatBytes * decoded.fatCount + derived.fatOffset;
    derived.rootEntries = decoded.rootEntries;
    derived.dataOffset = decoded.systemSectors() * 512;
    // The system area of every floppy ends below 64 KB.
    if (derived.fatBytes > 0xFFFF || derived.rootOffset > 0xFFFF || derived.dataOffset > 0xFFFF)
        return {Failure::badField, "the FATs and the root directory end past 64 KB"};
    derived.clusterCount =
        std::min<uint32_t>(decoded.totalSectors / decoded.sectorsPerCluster, 0xFFFF);
    derived.clusterBytes = uint32_t(decoded.bytesPerSector) * decoded.sectorsPerCluster;
    derived.dataClusters = std::min<uint32_t>(decoded.dataClusters(), 0xFFFF);
    geometry = derived;
    return Result::ok();
}
