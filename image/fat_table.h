// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The FAT held decoded: one 16-bit value per cluster whatever the width on the disk, so
// that every width shares one end test (>= fatChainEnd). Decoded from the image on load,
// encoded back over the image's own FAT bytes on flush.

#include "image/result.h"

#include <cstdint>
#include <optional>
#include <vector>

class ByteStore;
struct VolumeGeometry;

class FatTable {
  public:
    // Decodes the first FAT copy; the table stays empty on failure.
    Result load(ByteStore& bytes, const VolumeGeometry& geometry);
    void clear();
    bool isLoaded() const { return loaded; }
    uint32_t entryCount() const { return uint32_t(entries.size()); }

    // The entry (0 is a free cluster), or nothing past the table.
    std::optional<uint16_t> entry(uint32_t cluster) const;
    // False past the table.
    bool setEntry(uint32_t cluster, uint16_t value);
    // The lowest free data cluster, 0 when none is free.
    uint16_t findFree() const;
    uint32_t freeClusters() const;
    // The highest data cluster in use, or one below the first free one when none is.
    uint32_t lastUsedCluster() const;
    // Whether any data cluster from first to last (clamped to the table) is in use.
    bool anyInUse(uint32_t first, uint32_t last) const;
    bool isDataCluster(uint32_t cluster) const { return cluster >= 2 && cluster < scanEnd(); }
    // Number of clusters in the chain from start, 0 when the chain is broken (loops,
    // leaves the data area, or reaches a free entry). A chain can't be longer than the
    // data area: anything longer loops.
    uint32_t chainLength(uint16_t start) const;
    // The lowest free cluster kept for scans; every cluster below it is in use.
    uint16_t firstFree() const { return firstFreeCluster; }

    // The table encoded over raw, the FAT copy's present bytes, so that bits no entry
    // covers (the last half byte of a 12-bit FAT) stay as they are.
    void encode(std::vector<uint8_t>& raw) const;

    // The bytes of a FAT copy that hold entries changed since markWritten: their offset
    // in the copy and their length; false when no entry changed.
    bool changedBytes(uint32_t& offset, uint32_t& length) const;
    // Encodes the changed entries over raw, which holds length bytes of the copy from
    // offset (as changedBytes gave them), so that the half bytes of neighbours stay.
    void encodeChanged(uint8_t* raw, uint32_t offset) const;
    // Every entry is on the image now.
    void markWritten();

    // What the change journal keeps of the table, and puts back.
    struct Snapshot {
        std::vector<uint16_t> entries;
        uint16_t firstFree = 0;
        uint32_t freeCount = 0;
        uint32_t changedFirst = UINT32_MAX;
        uint32_t changedLast = 0;
    };
    Snapshot snapshot() const {
        return {entries, firstFreeCluster, freeCount, changedFirst, changedLast};
    }
    // The entries as they were; the changed entries grow to cover whatever differs.
    void restore(const Snapshot& saved);

  private:
    // One past the highest cluster number a scan may look at: a damaged boot sector can
    // promise more clusters than the FAT has entries.
    uint32_t scanEnd() const;
    void advanceFirstFree();

    void markChanged(uint32_t first, uint32_t last);

    std::vector<uint16_t> entries;
    // Free data clusters, kept as entries change rather than counted on every ask.
    uint32_t freeCount = 0;
    // The entries changed since the last write to the image: changedFirst..changedLast,
    // none when changedFirst > changedLast.
    uint32_t changedFirst = UINT32_MAX;
    uint32_t changedLast = 0;
    uint32_t dataClusters = 0;
    bool fat12 = true;
    bool loaded = false;
    uint16_t firstFreeCluster = 0;
};
