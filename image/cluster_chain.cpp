// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/cluster_chain.h"

#include "image/fat_volume.h"

#include <algorithm>
#include <new>

namespace {

// The byte range of a cluster, or false when it lies outside the data area or the image.
bool clusterRange(const FatVolume& volume, uint16_t cluster, uint32_t length, uint32_t& offset,
                  uint32_t& count) {
    const VolumeGeometry& geometry = volume.geometry();
    // Clusters are numbered from 2, as the first two FAT entries stand for no data.
    if (cluster < 2 || geometry.clusterBytes == 0) return false;
    // With clusters of 1024 bytes, a length of 300 gives 300, while 0 and 5000 both give 1024, so
    // one call never runs into the next cluster.
    count = (length != 0 && length < geometry.clusterBytes) ? length : geometry.clusterBytes;
    uint64_t at = geometry.clusterOffset(cluster);
    // The sum is taken in 64 bits and can't wrap; once it passes, the offset fits the 32 bits it
    // is narrowed to.
    if (at + count > volume.size()) return false;
    offset = uint32_t(at);
    return true;
}

} // namespace

bool readCluster(FatVolume& volume, uint16_t cluster, void* buffer, uint32_t length) {
    uint32_t offset = 0, count = 0;
    return clusterRange(volume, cluster, length, offset, count) &&
           volume.readBytes(offset, count, buffer);
}

bool writeCluster(FatVolume& volume, uint16_t cluster, const void* buffer, uint32_t length) {
    uint32_t offset = 0, count = 0;
    return clusterRange(volume, cluster, length, offset, count) &&
           volume.changeBytes(offset, count, buffer);
}

std::optional<std::vector<uint8_t>> readChain(FatVolume& volume, uint16_t start, uint32_t size) {
    // Only a well-formed chain is read: it ends, never loops and covers the size asked.
    if (!volume.loadFat()) return std::nullopt;
    const FatTable& table = volume.fat();
    uint32_t clusters = table.chainLength(start);
    // A length of 0 stands for a chain that can't be followed to its end.
    if (clusters == 0) return std::nullopt;
    uint32_t clusterBytes = volume.geometry().clusterBytes;
    uint64_t chainBytes = uint64_t(clusters) * clusterBytes;
    if (size == 0) size = uint32_t(chainBytes);
    if (size > chainBytes) return std::nullopt;

    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    uint32_t done = 0;
    uint16_t cluster = start;
    while (done < size) {
        // 2500 bytes over clusters of 1024 are read as 1024, 1024 and 452.
        uint32_t n = std::min(clusterBytes, size - done);
        if (!readCluster(volume, cluster, bytes.data() + done, n)) return std::nullopt;
        done += n;
        // The next entry is looked up only while bytes are missing, so the end mark of the last
        // cluster is never taken for a cluster number.
        if (done < size) cluster = *table.entry(cluster);
    }
    return bytes;
}
