#include "image/directory_entries.h"

#include "image/cluster_chain.h"
#include "image/fat_volume.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

bool isFreeSlot(const uint8_t* entry) { return entry[0] == 0xE5 || entry[0] == 0; }

// The first cluster of the current subdirectory, from its "." entry, which must agree
// with the entry that leads to it in the parent: on a damaged image a "." could point
// into some other file, which a new entry would then overwrite.
bool subdirectoryCluster(const DirectoryTree& tree, uint16_t& cluster) {
    const std::vector<DirNode>& nodes = tree.current();
    if (nodes.size() < 2 || !isDotNode(nodes[0]) || !isDotDotNode(nodes[1])) return false;
    cluster = nodes[0].startCluster;
    return tree.currentCluster() == cluster;
}

// The current directory's bytes, its first cluster (0 for the root) and its room.
struct CurrentDirectory {
    std::vector<uint8_t> bytes;
    uint16_t cluster = 0;
    uint32_t slot = 0;  // the first free slot, or the number of slots
    DirectoryRoom room = DirectoryRoom::none;
};

Result readCurrentDirectory(FatVolume& volume, CurrentDirectory& directory) {
    Result mounted = volume.mount();
    if (!mounted) return mounted;
    const VolumeGeometry& geometry = volume.geometry();
    bool inSubdirectory = !volume.tree().inRoot();
    if (inSubdirectory) {
        if (!subdirectoryCluster(volume.tree(), directory.cluster))
            return {Failure::directoryBroken, "its dot entries are damaged"};
        std::optional<std::vector<uint8_t>> chain = readChain(volume, directory.cluster);
        if (!chain) return {Failure::directoryBroken, "its cluster chain is broken"};
        directory.bytes = std::move(*chain);
        if (volume.fat().findFree()) directory.room = DirectoryRoom::grows;
    } else {
        try {
            directory.bytes.assign(geometry.rootBytes() + 1, 0);
        } catch (const std::bad_alloc&) {
            return Failure::noMemory;
        }
        if (!volume.readBytes(geometry.rootOffset, geometry.rootBytes(), directory.bytes.data()))
            return Failure::imageReadFailed;
        directory.bytes.resize(geometry.rootBytes());
    }
    uint32_t slots = uint32_t(directory.bytes.size() / directoryEntryBytes);
    while (directory.slot < slots &&
           !isFreeSlot(&directory.bytes[directory.slot * directoryEntryBytes]))
        ++directory.slot;
    if (directory.slot < slots) directory.room = DirectoryRoom::freeSlot;
    return Result::ok();
}

}  // namespace

Result directoryRoom(FatVolume& volume, DirectoryRoom& room) {
    CurrentDirectory directory;
    Result read = readCurrentDirectory(volume, directory);
    room = directory.room;
    return read;
}

Result roomFor(FatVolume& volume, uint32_t bytes) {
    DirectoryRoom room = DirectoryRoom::none;
    Result read = directoryRoom(volume, room);
    if (!read) return read;
    if (room == DirectoryRoom::none) return Failure::directoryFull;
    uint32_t clusterBytes = volume.geometry().clusterBytes;
    uint32_t needed = uint32_t((uint64_t(bytes) + clusterBytes - 1) / clusterBytes);
    if (room == DirectoryRoom::grows) needed += 1;
    // Every data cluster counts, the first one (cluster 2) included.
    if (volume.fat().freeClusters() < needed) return Failure::diskFull;
    return Result::ok();
}

Result addDirectoryEntry(FatVolume& volume, const uint8_t* entry) {
    CurrentDirectory directory;
    Result read = readCurrentDirectory(volume, directory);
    if (!read) return read;
    if (directory.room == DirectoryRoom::none) return Failure::directoryFull;
    FatTable& table = volume.fat();
    const uint32_t clusterBytes = volume.geometry().clusterBytes;
    std::vector<uint8_t>& bytes = directory.bytes;

    uint16_t lastCluster = 0;
    uint16_t newCluster = 0;
    auto ungrow = [&] {
        table.setEntry(lastCluster, fatEndOfChain);
        table.setEntry(newCluster, 0);
        volume.writeFatChanges();
    };
    if (directory.room == DirectoryRoom::grows) {
        // The directory grows by one cluster, zeroed whole: the new entry goes first, and
        // every reader, whether it stops at the end marker or not, sees nothing after it.
        try {
            bytes.resize(bytes.size() + clusterBytes, 0);
        } catch (const std::bad_alloc&) {
            return Failure::noMemory;
        }
        lastCluster = directory.cluster;
        while (*table.entry(lastCluster) < fatChainEnd) lastCluster = *table.entry(lastCluster);
        newCluster = table.findFree();
        table.setEntry(lastCluster, newCluster);
        table.setEntry(newCluster, fatEndOfChain);
        if (!volume.writeFatChanges()) {
            ungrow();
            return Failure::imageWriteFailed;
        }
    }

    uint32_t slots = uint32_t(bytes.size() / directoryEntryBytes);
    uint8_t* chosen = &bytes[directory.slot * directoryEntryBytes];
    // Taking the end marker moves it one slot on, so the directory still ends right
    // after the new entry.
    if (chosen[0] == 0 && directory.slot + 1 < slots) chosen[directoryEntryBytes] = 0;
    std::memcpy(chosen, entry, directoryEntryBytes);

    // Only the sectors that changed are written: the chosen slot, the end marker after
    // it, and a new cluster whole.
    constexpr uint32_t sectorBytes = 512;
    uint32_t from = directory.slot * directoryEntryBytes / sectorBytes * sectorBytes;
    uint32_t to = directory.room == DirectoryRoom::grows
                      ? uint32_t(bytes.size())
                      : (directory.slot + 2) * directoryEntryBytes;
    to = std::min<uint32_t>(uint32_t(bytes.size()), (to + sectorBytes - 1) / sectorBytes * sectorBytes);
    bool written = true;
    if (volume.tree().inRoot()) {
        written = volume.changeBytes(volume.geometry().rootOffset + from, to - from, bytes.data() + from);
    } else {
        uint32_t start = 0;
        uint16_t cluster = directory.cluster;
        while (written && start < to) {
            uint32_t end = std::min<uint32_t>(start + clusterBytes, uint32_t(bytes.size()));
            uint32_t first = std::max(start, from), last = std::min(end, to);
            uint64_t at = volume.geometry().clusterOffset(cluster) + (first - start);
            if (first < last)
                written = at + (last - first) <= volume.size() &&
                          volume.changeBytes(uint32_t(at), last - first, bytes.data() + first);
            start = end;
            if (start < to) cluster = *table.entry(cluster);
        }
    }
    if (!written) {
        if (directory.room == DirectoryRoom::grows) ungrow();
        return {Failure::imageWriteFailed, "the directory can't be written"};
    }
    return Result::ok();
}
