// SPDX-License-Identifier: GPL-3.0-or-later
#include "floppy/disk_content_check.h"

#include "image/fat_volume.h"

#include <algorithm>
#include <vector>

namespace {

// Decides from a raw boot sector and the first FAT copy whether a floppy has allocated clusters.
// The boot sector fields are range-checked first, because the later divisions and the FAT buffer's
// size rely on them. The device then takes the disk's layout for the FAT read alone, and the
// 12-bit entries are scanned up to the first one in use. Whatever can't be decoded or read counts
// as holding files.
struct DiskParameters {
    uint32_t sectorsPerCluster, reservedSectors, fatCount, rootEntries, totalSectors;
    uint32_t sectorsPerFat, sectorsPerTrack, heads;
};

// The fields of a floppy's FAT12 boot sector, or false when they describe none.
bool readDiskParameters(const uint8_t* boot, DiskParameters& p) {
    p.sectorsPerCluster = boot[13];
    p.reservedSectors = readLe16(boot + 14);
    p.fatCount = boot[16];
    p.rootEntries = readLe16(boot + 17);
    p.totalSectors = readLe16(boot + 19);
    p.sectorsPerFat = readLe16(boot + 22);
    p.sectorsPerTrack = readLe16(boot + 24);
    p.heads = readLe16(boot + 26);
    // A 12-bit FAT of at most 4084 clusters fits in 12 sectors.
    return readLe16(boot + 11) == 512 && p.sectorsPerCluster > 0 && p.reservedSectors > 0 &&
           p.fatCount > 0 && p.sectorsPerFat > 0 && p.sectorsPerFat <= 12 &&
           p.sectorsPerTrack > 0 && p.sectorsPerTrack <= 21 && p.heads > 0 && p.heads <= 2 &&
           p.totalSectors > p.reservedSectors + p.fatCount * p.sectorsPerFat;
}

// Reads count sectors from the linear sector first on, track by track.
bool readLinearSectors(FloppyDevice* device, uint32_t first, uint32_t count, uint8_t* out) {
    uint32_t spt = device->sectorsPerTrack;
    uint32_t heads = device->heads;
    uint8_t code = 0;
    while (count > 0) {
        uint32_t track = first / spt;
        uint32_t sector = first % spt + 1;
        // A run stops at the end of its track: with 9 sectors per track and 2 heads, 9 sectors
        // from linear sector 1 become 8 from sector 2 of head 0, then 1 from head 1.
        uint32_t run = std::min(count, spt - sector + 1);
        if (!readSectors(device, track % heads, track / heads, sector, run, out, &code))
            return false;
        first += run;
        count -= run;
        out += run * 512;
    }
    return true;
}

} // namespace

uint32_t diskHoldsFiles(FloppyDevice* device, const uint8_t* bootSector) {
    // Must come before the decoding, which would refuse such a sector and answer 1.
    if (std::all_of(bootSector, bootSector + 512, [](uint8_t b) { return b == unwrittenByte; }))
        return 0;
    DiskParameters p;
    if (!readDiskParameters(bootSector, p)) return 1;

    // The FAT is read in the disk's own layout, which need not be the image's.
    uint8_t cylinders = uint8_t(p.totalSectors / (p.sectorsPerTrack * p.heads));
    uint8_t oldCylinders = device->cylinders;
    uint8_t oldSectors = device->sectorsPerTrack;
    uint8_t oldHeads = device->heads;
    bool otherLayout =
        cylinders != oldCylinders || p.sectorsPerTrack != oldSectors || p.heads != oldHeads;
    if (otherLayout)
        setFloppyGeometry(device, cylinders, uint8_t(p.sectorsPerTrack), uint8_t(p.heads));
    std::vector<uint8_t> fat(p.sectorsPerFat * 512);
    bool read = readLinearSectors(device, p.reservedSectors, p.sectorsPerFat, fat.data());
    // Put back before the result is looked at, so a failed read restores the layout too.
    if (otherLayout) setFloppyGeometry(device, oldCylinders, oldSectors, oldHeads);
    if (!read) return 1;

    uint32_t systemSectors =
        p.reservedSectors + p.fatCount * p.sectorsPerFat + (p.rootEntries * 32 + 511) / 512;
    uint32_t dataClusters =
        p.totalSectors > systemSectors ? (p.totalSectors - systemSectors) / p.sectorsPerCluster : 0;
    // Cluster numbers start at 2, so 2847 clusters end before entry 2849; the second bound keeps
    // the scan inside a FAT too short for its clusters.
    uint32_t entries = std::min<uint32_t>(dataClusters + 2, uint32_t(fat.size()) * 2 / 3);
    for (uint32_t cluster = 2; cluster < entries; ++cluster) {
        // Two 12-bit entries share three bytes.
        const uint8_t* at = fat.data() + cluster / 2 * 3;
        // Bytes 03 40 00 give 0x003 for the even cluster and 0x004 for the odd one.
        uint32_t value = (cluster & 1) ? (at[1] >> 4 | at[2] << 4) : (at[0] | (at[1] & 0x0F) << 8);
        if (value != 0 && value != 0xFF7) return 1;
    }
    return 0;
}
