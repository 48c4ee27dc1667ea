// Boot parameters, the FAT and cluster chains.

#include "image/fat_volume.h"

#include <algorithm>
#include <cstring>
#include <new>

Result FatVolume::decodeBootParameters() {
    if (!readBytes(0, sizeof bootParams, bootParams)) return Failure::imageReadFailed;
    BootSector decoded;
    Result result = decodeBootSector(bootParams, decoded);
    if (!result) {
        // Without a parameter block, the first bytes of the FAT may still give the layout.
        uint8_t fatStart[3];
        if (!readBytes(512, sizeof fatStart, fatStart)) return Failure::imageReadFailed;
        if (!layoutFromMediaByte(bootParams, fatStart, decoded)) return result;
    }
    // The image, its transfers and its offsets are all in 512-byte sectors.
    if (decoded.bytesPerSector != 512)
        return {Failure::badField, "sectors of " + std::to_string(decoded.bytesPerSector) +
                                       " bytes; only 512-byte sectors can be held"};
    uint32_t newFatOffset = uint32_t(decoded.reservedSectors) * 512;
    uint32_t newFatBytes = uint32_t(decoded.sectorsPerFat) * 512;
    uint32_t newRootOffset = newFatBytes * decoded.fatCount + newFatOffset;
    uint32_t newDataOffset = decoded.systemSectors() * 512;
    // The positions are 16-bit: the system area of every floppy ends below 64 KB.
    if (newFatBytes > 0xFFFF || newRootOffset > 0xFFFF || newDataOffset > 0xFFFF)
        return {Failure::badField, "the FATs and the root directory end past 64 KB"};

    bootSector = decoded;
    fatOffset = uint16_t(newFatOffset);
    fatBytes = uint16_t(newFatBytes);
    clusterCount = uint16_t(std::min<uint32_t>(decoded.totalSectors / decoded.sectorsPerCluster, 0xFFFF));
    clusterBytes = uint32_t(decoded.bytesPerSector) * decoded.sectorsPerCluster;
    fatCount = decoded.fatCount;
    rootOffset = uint16_t(newRootOffset);
    rootEntryCount = decoded.rootEntries;
    dataOffset = uint16_t(newDataOffset);
    // Clusters that fit whole after the system area, counted from the sectors.
    dataClusterCount = uint16_t(decoded.dataClusters());
    return Result::ok();
}

uint32_t FatVolume::clusterScanEnd() const {
    // A damaged boot sector can promise more clusters than the FAT has entries.
    return std::min<uint32_t>(uint32_t(dataClusterCount) + 2, fatEntryCount);
}

bool FatVolume::isDataCluster(uint16_t cluster) const {
    return cluster >= 2 && cluster < clusterScanEnd();
}

void FatVolume::advanceFirstFreeCluster() {
    uint32_t end = clusterScanEnd();
    while (firstFreeCluster < end && fat[firstFreeCluster] != 0) ++firstFreeCluster;
}

Result FatVolume::loadFatTable() {
    if (fatLoaded) return Result::ok();
    Result geometry = decodeBootParameters();
    if (!geometry) return geometry;
    uint16_t entries = uint16_t(isFat12() ? fatBytes * 2 / 3 : fatBytes / 2);

    std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[fatBytes]());
    if (!raw) return Failure::noMemory;
    if (!readBytes(fatOffset, fatBytes, raw.get())) return Failure::imageReadFailed;
    uint16_t* table = new (std::nothrow) uint16_t[entries]();
    if (!table) return Failure::noMemory;

    if (isFat12()) {
        // A 12-bit FAT packs two entries into three bytes:
        //   b0 = low 8 bits of the even entry | b1 = its high 4, the odd entry's low 4 |
        //   b2 = the odd entry's high 8.
        // Values above 0xFF0 are end and bad marks; they are held as 0xFFF1..0xFFFF so that
        // every width shares one end test (>= 0xFFF0).
        for (uint32_t i = 0; i < entries; ++i) {
            uint32_t at = i + i / 2;
            uint16_t value = (i & 1) ? uint16_t(raw[at] >> 4 | raw[at + 1] << 4)
                                     : uint16_t(raw[at] | (raw[at + 1] & 0x0F) << 8);
            if (value > 0xFF0) value = uint16_t(value - 0x1000);
            table[i] = value;
        }
    } else {
        for (uint32_t i = 0; i < entries; ++i) table[i] = readLe16(&raw[2 * i]);
    }

    fat = table;
    fatEntryCount = entries;
    firstFreeCluster = 2;
    advanceFirstFreeCluster();
    fatLoaded = 1;
    return Result::ok();
}

uint32_t FatVolume::flushFat() {
    if (!fatLoaded) return 0;
    // The table is encoded over the FAT's present bytes, so that bits no entry covers
    // (the last half byte of a 12-bit FAT) stay as they are.
    std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[fatBytes]());
    if (!raw || !readBytes(fatOffset, fatBytes, raw.get())) return 0;
    if (isFat12()) {
        // Held end marks go back to 12 bits: 0xFFFF -> 0x0FFF, 0xFFF7 -> 0x0FF7.
        auto packed = [this](uint32_t i) {
            uint16_t value = fat[i];
            return uint16_t(value > 0xF000 ? value + 0x1000 : value);
        };
        // Two entries at a time fill one group of three bytes.
        uint32_t i = 0;
        for (; i + 1 < fatEntryCount; i += 2) {
            uint16_t even = packed(i), odd = packed(i + 1);
            uint8_t* group = &raw[i + i / 2];
            group[0] = uint8_t(even);
            group[1] = uint8_t((even >> 8 & 0x0F) | (odd & 0x0F) << 4);
            group[2] = uint8_t(odd >> 4);
        }
        if (i < fatEntryCount) {  // a last, unpaired even entry
            uint16_t even = packed(i);
            raw[i + i / 2] = uint8_t(even);
            raw[i + i / 2 + 1] = uint8_t(even >> 8 & 0x0F);
        }
    } else {
        for (uint32_t i = 0; i < fatEntryCount; ++i) writeLe16(&raw[2 * i], fat[i]);
    }
    // Every copy gets the same bytes; after a failed write the others are left alone.
    for (uint32_t copy = 0; copy < fatCount; ++copy) {
        if (!changeBytes(fatOffset + copy * uint32_t(fatBytes), fatBytes, raw.get())) return 0;
    }
    return 1;
}

std::optional<uint16_t> FatVolume::getFatEntry(uint16_t cluster) {
    if (!loadFat() || cluster >= fatEntryCount) return std::nullopt;
    return fat[cluster];
}

uint16_t FatVolume::setFatEntry(uint16_t cluster, uint16_t value) {
    if (!loadFat() || cluster >= fatEntryCount) return 0;
    fat[cluster] = value;
    if (value == 0 && cluster < firstFreeCluster) firstFreeCluster = cluster;
    if (cluster == firstFreeCluster && value != 0) advanceFirstFreeCluster();
    return 1;
}

uint16_t FatVolume::findFreeCluster() {
    if (!loadFat()) return 0;
    for (uint32_t cluster = firstFreeCluster; cluster < clusterScanEnd(); ++cluster)
        if (fat[cluster] == 0) return uint16_t(cluster);
    return 0;
}

uint32_t FatVolume::freeBytes() {
    if (!loadFat()) return 0;
    uint16_t count = 0;
    for (uint32_t cluster = firstFreeCluster; cluster < clusterScanEnd(); ++cluster)
        if (fat[cluster] == 0) ++count;
    return count * clusterBytes;
}

uint32_t FatVolume::usedDataEnd() {
    if (!loadFat()) return 0;
    uint32_t last = firstFreeCluster - 1u;
    for (uint32_t cluster = firstFreeCluster; cluster < clusterScanEnd(); ++cluster)
        if (fat[cluster] != 0) last = cluster;
    return dataOffset + (last - 1) * clusterBytes;
}

uint16_t FatVolume::clusterOfOffset(uint32_t offset) const {
    if (clusterBytes == 0 || offset < dataOffset) return 0;
    return uint16_t((offset - dataOffset) / clusterBytes + 2);
}

uint32_t FatVolume::isRangeInUse(uint32_t position, uint32_t offset, uint32_t length) {
    if (position < sizeof bootParams) return 1;
    if (!readBootParameters()) return 1;
    // The boot sector, the FATs and the root directory always count as used.
    if (position < dataOffset || offset < dataOffset) return 1;
    // A FAT that cannot be decoded can't prove a track free: read or write it.
    if (!loadFat()) return 1;
    // The cluster holding the first byte after the range counts too.
    uint32_t first = (offset - dataOffset) / clusterBytes + 2;
    uint32_t last = (uint64_t(offset) + length - dataOffset) / clusterBytes + 2;
    if (last < first) return 0;
    last = std::min<uint32_t>(last, uint32_t(fatEntryCount) - 1);
    for (uint32_t cluster = first; cluster <= last; ++cluster)
        if (fat[cluster] != 0) return 1;
    return 0;
}

uint32_t FatVolume::readCluster(uint16_t cluster, void* buffer, uint32_t length) {
    if (cluster < 2 || clusterBytes == 0) return 0;
    uint32_t n = (length != 0 && length < clusterBytes) ? length : clusterBytes;
    uint64_t offset = uint64_t(cluster - 2) * clusterBytes + dataOffset;
    if (offset + n > imageSize) return 0;
    return readBytes(uint32_t(offset), n, buffer);
}

uint32_t FatVolume::writeCluster(uint16_t cluster, const void* buffer, uint32_t length) {
    if (cluster < 2 || clusterBytes == 0) return 0;
    uint32_t n = (length != 0 && length < clusterBytes) ? length : clusterBytes;
    uint64_t offset = uint64_t(cluster - 2) * clusterBytes + dataOffset;
    if (offset + n > imageSize) return 0;
    return changeBytes(uint32_t(offset), n, buffer);
}

uint32_t FatVolume::chainLength(uint16_t startCluster) {
    if (!loadFat() || !isDataCluster(startCluster)) return 0;
    // A chain can't be longer than the data area: anything longer loops.
    uint32_t limit = clusterScanEnd();
    uint32_t count = 0;
    uint16_t cluster = startCluster;
    while (++count <= limit) {
        uint16_t next = fat[cluster];
        if (next >= fatChainEnd) return count;
        if (!isDataCluster(next)) return 0;  // free, reserved or past the data area
        cluster = next;
    }
    return 0;
}

std::unique_ptr<uint8_t[]> FatVolume::readChain(uint16_t startCluster, uint32_t& size) {
    // Only a well-formed chain is read: it ends, never loops and covers the size asked.
    uint32_t clusters = chainLength(startCluster);
    if (clusters == 0) return nullptr;
    uint64_t chainBytes = uint64_t(clusters) * clusterBytes;
    if (size == 0) size = uint32_t(chainBytes);
    if (size > chainBytes) return nullptr;

    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]());
    if (!buffer) return nullptr;
    uint32_t done = 0;
    uint16_t cluster = startCluster;
    while (done < size) {
        uint32_t n = std::min(clusterBytes, size - done);
        if (!readCluster(cluster, buffer.get() + done, n)) return nullptr;
        done += n;
        if (done < size) cluster = fat[cluster];
    }
    return buffer;
}

void FatVolume::beginChange() {
    changeOpen = true;
    changeRanges.clear();
    changeFat.assign(fat, fat + (fatLoaded ? fatEntryCount : 0));
    changeFirstFree = firstFreeCluster;
}

uint32_t FatVolume::changeBytes(uint32_t offset, uint32_t length, const void* buffer) {
    if (changeOpen) {
        SavedRange saved{offset, std::vector<uint8_t>(length)};
        if (length && !readBytes(offset, length, saved.bytes.data())) return 0;
        changeRanges.push_back(std::move(saved));
    }
    return writeBytes(offset, length, buffer);
}

void FatVolume::undoChange() {
    if (!changeOpen) return;
    // Newest first, so that a range written twice gets its first bytes back. Each range
    // was written once already, so its storage exists and the write back can't fail
    // for want of memory.
    for (auto range = changeRanges.rbegin(); range != changeRanges.rend(); ++range)
        writeBytes(range->offset, uint32_t(range->bytes.size()), range->bytes.data());
    if (fatLoaded && changeFat.size() == fatEntryCount) {
        std::copy(changeFat.begin(), changeFat.end(), fat);
        firstFreeCluster = changeFirstFree;
    }
    endChange();
}

void FatVolume::endChange() {
    changeOpen = false;
    changeRanges.clear();
    changeFat.clear();
}
