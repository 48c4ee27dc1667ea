// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/fat_volume.h"

#include <algorithm>
#include <new>

// Reads a volume in stages, each resting on the one before: the geometry, then the FAT table, then
// the directory tree. mount() brings up what is not loaded yet, and the directory calls go through
// it first, answering false, zero or nothing when it fails. FAT writes go through changeBytes(),
// which has the journal keep the old bytes before new ones replace them. Clearing drops all of
// these stages together with the image, so that none of them outlives the bytes it was read from.
void FatVolume::clear() {
    layout = VolumeGeometry();
    table.clear();
    directories.clear();
    copiesCompared.reset();
    journal.end();
    forgetImage();
}

Result FatVolume::readGeometry() { return readVolumeGeometry(*this, layout); }

// The geometry is read right before the table, so the table is decoded with the layout the boot
// sector gives at that moment.
Result FatVolume::loadFat() {
    if (table.isLoaded()) return Result::ok();
    Result geometry = readGeometry();
    if (!geometry) return geometry;
    return table.load(*this, layout);
}

bool FatVolume::flushFat() {
    if (!table.isLoaded()) return false;
    // Dropped before the first write, since even a flush that fails halfway may have altered a
    // copy.
    copiesCompared.reset();
    std::vector<uint8_t> raw;
    try {
        raw.resize(layout.fatBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!readBytes(layout.fatOffset, layout.fatBytes, raw.data())) return false;
    table.encode(raw);
    for (uint32_t copy = 0; copy < layout.fatCount; ++copy)
        if (!changeBytes(layout.fatOffset + copy * layout.fatBytes, layout.fatBytes, raw.data()))
            return false;
    // Reached only when every copy was written; after a failure the changed range stays, so a
    // later call writes those entries again.
    table.markWritten();
    return true;
}

bool FatVolume::writeFatChanges() {
    if (!table.isLoaded()) return false;
    copiesCompared.reset();
    uint32_t offset = 0, length = 0;
    if (!table.changedBytes(offset, length)) return true;
    if (uint64_t(offset) + length > layout.fatBytes) return flushFat();
    // Short changes need no allocation: one 12-bit entry takes 2 bytes, and up to 64 bytes fit
    // here.
    uint8_t small[64];
    std::vector<uint8_t> large;
    uint8_t* raw = small;
    if (length > sizeof small) {
        try {
            large.resize(length);
        } catch (const std::bad_alloc&) {
            return false;
        }
        raw = large.data();
    }
    // The present bytes are needed because encodeChanged() merges into them: a 12-bit entry at
    // either end of the range can share a byte with an unchanged neighbour.
    if (!readBytes(layout.fatOffset + offset, length, raw)) return false;
    table.encodeChanged(raw, offset);
    for (uint32_t copy = 0; copy < layout.fatCount; ++copy)
        if (!changeBytes(layout.fatOffset + copy * layout.fatBytes + offset, length, raw))
            return false;
    table.markWritten();
    return true;
}

// The result is cached even when the FAT could not be read, so a failure is reported again without
// a new attempt until a FAT write or clear() resets it.
const FatVolume::FatCopies& FatVolume::fatCopies() {
    if (copiesCompared) return *copiesCompared;
    FatCopies result;
    if (!loadFat()) {
        result.readable = false;
        return *(copiesCompared = result);
    }
    result.copies = layout.fatCount;
    for (uint32_t copy = 1; copy < layout.fatCount; ++copy) {
        FatTable other;
        // A geometry whose FAT offset points at this copy lets load() decode it as if it were the
        // first. The table must be a new one, as load() does nothing on a loaded table.
        VolumeGeometry shifted = layout;
        shifted.fatOffset = layout.fatOffset + copy * layout.fatBytes;
        if (!other.load(*this, shifted)) {
            result.readable = false;
            continue;
        }
        uint32_t count = std::min(table.entryCount(), other.entryCount());
        uint32_t differing = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (table.entry(i) != other.entry(i)) ++differing;
        // The worst copy counts, not the sum: copies with 3 and 5 differing entries give 5.
        result.differingEntries = std::max(result.differingEntries, differing);
    }
    return *(copiesCompared = result);
}

uint32_t FatVolume::freeBytes() {
    if (!loadFat()) return 0;
    return table.freeClusters() * layout.clusterBytes;
}

uint32_t FatVolume::usedDataEnd() {
    if (!loadFat()) return 0;
    // Cluster n ends n - 1 clusters past dataOffset, because numbering starts at 2: with 4 the
    // last in use and 1024-byte clusters, that is 3072 bytes. With none in use the result is
    // dataOffset itself.
    return layout.dataOffset + (table.lastUsedCluster() - 1) * layout.clusterBytes;
}

bool FatVolume::isRangeInUse(uint32_t position, uint32_t offset, uint32_t length) {
    if (position < 62) return true;
    if (!readGeometry()) return true;
    // The boot sector, the FATs and the root directory always count as used.
    if (position < layout.dataOffset || offset < layout.dataOffset) return true;
    // A FAT that cannot be decoded can't prove a track free: read or write it.
    if (!loadFat()) return true;
    // Cannot go below zero, since offsets before the data area have returned above. With 1024-byte
    // clusters, a range starting 2048 bytes into the data gives cluster 4; if it is 1024 long,
    // last is 5.
    uint32_t first = (offset - layout.dataOffset) / layout.clusterBytes + 2;
    uint32_t last =
        uint32_t((uint64_t(offset) + length - layout.dataOffset) / layout.clusterBytes + 2);
    if (last < first) return false;
    return table.anyInUse(first, last);
}

Result FatVolume::mount() {
    if (!isPresent()) return {Failure::imageReadFailed, "no image is loaded"};
    if (directories.isLoaded()) return Result::ok();
    Result loaded = loadFat();
    if (!loaded) return loaded;
    // Every cluster the boot sector counts must lie inside the image.
    uint64_t dataEnd =
        uint64_t(layout.dataOffset) + uint64_t(layout.dataClusters) * layout.clusterBytes;
    // Checked before the tree is built, so directories are not read from an image too short for
    // its clusters. The sum is made in 64 bits so that large counts don't wrap.
    if (dataEnd > size())
        return {Failure::outsideImage, "its data area ends at byte " + std::to_string(dataEnd) +
                                           ", the image at " + std::to_string(size())};
    return directories.build(*this);
}

// Accepts only a tree without damaged directories; with three damaged, the text describes the
// first and adds "and 2 more directories".
Result FatVolume::mountForChange() {
    Result mounted = mount();
    if (!mounted) return mounted;
    const std::vector<DamagedDirectory>& damaged = directories.damaged();
    if (damaged.empty()) return mounted;
    std::string detail = damageText(damaged.front());
    if (damaged.size() > 1)
        detail += " (and " + std::to_string(damaged.size() - 1) + " more directories)";
    return {Failure::directoryBroken,
            detail + "; an image whose directories can't all be read is not changed"};
}

uint32_t FatVolume::listEntryCount() { return mount() ? directories.listEntryCount() : 0; }

std::vector<FileEntry> FatVolume::fileList(uint8_t sortKey, bool longNames) {
    if (!mount()) return {};
    return directories.fileList(sortKey, longNames);
}

bool FatVolume::goToRoot() {
    if (!mount()) return false;
    directories.goToRoot();
    return true;
}

bool FatVolume::goUp() { return mount() && directories.goUp(); }

bool FatVolume::enterDirectory(uint32_t nodeIndex) {
    return mount() && directories.enter(nodeIndex);
}

std::optional<std::string> FatVolume::currentPath() {
    if (!mount()) return std::nullopt;
    return directories.path();
}

std::optional<std::string> FatVolume::currentGivenPath() {
    if (!mount()) return std::nullopt;
    return directories.givenPath();
}

std::optional<std::string> FatVolume::label() {
    if (!mount()) return std::nullopt;
    return directories.label();
}

bool FatVolume::changeBytes(uint32_t offset, uint32_t length, const void* buffer) {
    // The order matters: if the old bytes can't be kept, nothing is written, so an open change
    // never holds a write that undoChange() knows nothing of.
    if (!journal.keep(*this, offset, length)) return false;
    return writeBytes(offset, length, buffer);
}
