// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/directory_entries.h"

#include "image/cluster_chain.h"
#include "image/directory_tree.h"
#include "image/fat_volume.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// 0xE5 marks a deleted entry, 0 one at or past the end of the directory.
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

// The current directory's bytes and clusters, unless directory holds them already.
Result readCurrentDirectory(FatVolume& volume, CurrentDirectory& directory) {
    // A caller adding several entries can pass the same object each time. The image is then read
    // once, and addDirectoryEntries keeps the bytes, clusters and scan in step with what it
    // writes.
    if (directory.read) return Result::ok();
    Result mounted = volume.mountForChange();
    if (!mounted) return mounted;
    const VolumeGeometry& geometry = volume.geometry();
    directory.clusters.clear();
    if (!volume.tree().inRoot()) {
        if (!subdirectoryCluster(volume.tree(), directory.cluster))
            return {Failure::directoryBroken, "its dot entries are damaged"};
        std::optional<std::vector<uint8_t>> chain = readChain(volume, directory.cluster);
        if (!chain) return {Failure::directoryBroken, "its cluster chain is broken"};
        directory.bytes = std::move(*chain);
        // The chain was read whole, so it ends where its bytes do.
        try {
            uint16_t cluster = directory.cluster;
            // One cluster number is kept for each clusterBytes of the contents, so that an offset
            // in bytes leads to its cluster. The value read after the last one is the end mark,
            // which is never stored.
            for (uint32_t at = 0; at < directory.bytes.size(); at += geometry.clusterBytes) {
                directory.clusters.push_back(cluster);
                cluster = volume.fat().entry(cluster).value_or(0);
            }
        } catch (const std::bad_alloc&) {
            return Failure::noMemory;
        }
    } else {
        directory.cluster = 0;
        // One byte more, so that even a root of no slots has storage to read into.
        try {
            directory.bytes.resize(geometry.rootBytes() + 1);
        } catch (const std::bad_alloc&) {
            return Failure::noMemory;
        }
        if (!volume.readBytes(geometry.rootOffset, geometry.rootBytes(), directory.bytes.data()))
            return Failure::imageReadFailed;
        // The extra byte goes again, as the number of slots is worked out from the size.
        directory.bytes.resize(geometry.rootBytes());
    }
    directory.scan =
        scanSlots(directory.bytes.data(), uint32_t(directory.bytes.size() / directoryEntryBytes));
    directory.read = true;
    return Result::ok();
}

// Where count entries go in the directory read, and whether it must grow for them.
Result placeEntries(FatVolume& volume, CurrentDirectory& directory, uint32_t count) {
    Result read = readCurrentDirectory(volume, directory);
    if (!read) return read;
    bool inSubdirectory = !volume.tree().inRoot();
    // Set anew on each call, since the object may still hold the growth of an earlier one.
    directory.growClusters = 0;
    uint32_t slots = uint32_t(directory.bytes.size() / directoryEntryBytes);
    SlotPlace& place = directory.place;
    place = placeInSlots(directory.bytes.data(), slots, count, directory.scan);
    if (place.found) {
        directory.room = DirectoryRoom::freeSlot;
        return Result::ok();
    }
    // Not enough free slots: a subdirectory grows after its last free ones.
    directory.room = DirectoryRoom::none;
    // The root directory of FAT12 and FAT16 has a fixed size and can't grow. Nor does a directory
    // with entries past its end marker, as new ones would land behind them.
    if (inSubdirectory && !place.entriesPastEnd) {
        uint32_t clusterBytes = volume.geometry().clusterBytes;
        // The free slots at the end are used first. With 64 slots of which the last 2 are free, 5
        // entries start at slot 62 and lack 3 slots, or 96 bytes, which takes one cluster.
        uint64_t missing = uint64_t(place.slot + count - slots) * directoryEntryBytes;
        directory.growClusters = uint32_t((missing + clusterBytes - 1) / clusterBytes);
        if (volume.fat().freeClusters() >= directory.growClusters)
            directory.room = DirectoryRoom::grows;
    }
    return Result::ok();
}

} // namespace

SlotScan scanSlots(const uint8_t* bytes, uint32_t slots) {
    SlotScan scan;
    // An end marker equal to slots means there is none: the directory is full to its last slot.
    scan.endMarker = slots;
    for (uint32_t i = 0; i < slots; ++i) {
        const uint8_t* entry = bytes + i * directoryEntryBytes;
        if (scan.endMarker == slots) {
            // Up to the first 0 only the marker is looked for; after it, a single entry in use
            // settles the question and ends the scan.
            if (entry[0] == 0) scan.endMarker = i;
        } else if (!isFreeSlot(entry)) {
            scan.entriesPastEnd = true;
            break;
        }
    }
    return scan;
}

SlotPlace placeInSlots(const uint8_t* bytes, uint32_t slots, uint32_t count, SlotScan& scan) {
    SlotPlace place;
    place.endMarker = scan.endMarker;
    place.entriesPastEnd = scan.entriesPastEnd;
    // For each small count the scan remembers where the last search ended, and the next one starts
    // there. This relies on slots only being filled while the scan is kept: a slot freed before
    // that place would not be found.
    bool kept = count > 0 && count < scan.runFrom.size();
    // The first run of free slots long enough; else the run that ends the directory.
    uint32_t run = 0;
    for (uint32_t i = kept ? scan.runFrom[count] : 0; i < slots; ++i) {
        // From the end marker on, slots are free as a whole or not at all. With slots 0 to 2 and 4
        // in use, slot 3 deleted and the marker at 5, one entry goes to slot 3, but three go to
        // slots 5 to 7.
        bool free = i >= place.endMarker ? !place.entriesPastEnd
                                         : isFreeSlot(bytes + i * directoryEntryBytes);
        run = free ? run + 1 : 0;
        if (run == count) {
            place.found = true;
            place.slot = i + 1 - count;
            break;
        }
    }
    // Without a long enough run, the place is where the free slots at the end begin, or slots
    // itself when the last one is in use. A directory that grows continues from there.
    if (!place.found) place.slot = slots - run;
    if (kept) scan.runFrom[count] = place.slot;
    return place;
}

SlotPlace placeInSlots(const uint8_t* bytes, uint32_t slots, uint32_t count) {
    SlotScan scan = scanSlots(bytes, slots);
    return placeInSlots(bytes, slots, count, scan);
}

void putInSlots(uint8_t* bytes, uint32_t slots, const SlotPlace& place, const uint8_t* entries,
                uint32_t count, SlotScan* scan) {
    uint32_t after = place.slot + count;
    // Entries that cover the end marker need a new one behind them: three put at a marker in slot
    // 5 set slot 8 to 0. Entries that fill the last slot need none, and those in deleted slots
    // before the marker leave it alone.
    if (after - 1 >= place.endMarker && after < slots) bytes[after * directoryEntryBytes] = 0;
    std::memcpy(bytes + place.slot * directoryEntryBytes, entries,
                size_t(count) * directoryEntryBytes);
    // Entries that took the end marker's slot moved it on to right after them.
    if (scan && after > scan->endMarker) scan->endMarker = std::min(after, slots);
}

Result noPlaceCause(const SlotPlace& place) {
    if (place.entriesPastEnd)
        return {Failure::directoryBroken, "entries in use follow the end marker in its entry " +
                                              std::to_string(place.endMarker + 1) +
                                              ", where other systems read on"};
    return Failure::directoryFull;
}

Result directoryRoom(FatVolume& volume, DirectoryRoom& room, uint32_t count) {
    // The contents read here are dropped on return; a caller that goes on to add entries can keep
    // them by using the form of roomFor that takes a directory.
    CurrentDirectory directory;
    Result read = placeEntries(volume, directory, count);
    room = directory.room;
    return read;
}

Result roomFor(FatVolume& volume, uint32_t bytes, uint32_t count) {
    CurrentDirectory directory;
    return roomFor(volume, bytes, count, directory);
}

Result roomFor(FatVolume& volume, uint32_t bytes, uint32_t count, CurrentDirectory& directory) {
    Result read = placeEntries(volume, directory, count);
    if (!read) return read;
    if (directory.room == DirectoryRoom::none) return noPlaceCause(directory.place);
    uint32_t clusterBytes = volume.geometry().clusterBytes;
    // Rounded up to whole clusters: with clusters of 1024 bytes, 1025 bytes need two, and none for
    // 0 bytes. A directory that grows by one makes it three. placeEntries compared the growth
    // alone with the free clusters, so the sum is checked here.
    uint32_t needed = uint32_t((uint64_t(bytes) + clusterBytes - 1) / clusterBytes);
    if (directory.room == DirectoryRoom::grows) needed += directory.growClusters;
    // Every data cluster counts, the first one (cluster 2) included.
    if (volume.fat().freeClusters() < needed) return Failure::diskFull;
    return Result::ok();
}

// The place is worked out again here, so an earlier roomFor is no precondition. Growth comes
// first, then the entries go into the bytes in memory, and last the changed sectors are written.
Result addDirectoryEntries(FatVolume& volume, const uint8_t* entries, uint32_t count,
                           CurrentDirectory* given) {
    CurrentDirectory own;
    CurrentDirectory& directory = given ? *given : own;
    Result read = placeEntries(volume, directory, count);
    if (!read) return read;
    if (directory.room == DirectoryRoom::none) return noPlaceCause(directory.place);
    FatTable& table = volume.fat();
    const uint32_t clusterBytes = volume.geometry().clusterBytes;
    std::vector<uint8_t>& bytes = directory.bytes;

    uint16_t lastCluster = 0;
    std::vector<uint16_t> newClusters;
    // Cuts the chain back to its old last cluster and frees the ones added so far, which may be
    // none.
    auto ungrow = [&] {
        table.setEntry(lastCluster, fatEndOfChain);
        for (uint16_t cluster : newClusters)
            table.setEntry(cluster, 0);
        volume.writeFatChanges();
    };
    if (directory.room == DirectoryRoom::grows) {
        // The directory grows by whole clusters, zeroed: the new entries go first, and
        // every reader, whether it stops at the end marker or not, sees nothing after them.
        try {
            bytes.resize(bytes.size() + size_t(clusterBytes) * directory.growClusters, 0);
            // Room for all the numbers is set aside before the FAT is touched, so that push_back
            // can't fail halfway through the linking.
            newClusters.reserve(directory.growClusters);
        } catch (const std::bad_alloc&) {
            return Failure::noMemory;
        }
        lastCluster = directory.clusters.back();
        uint16_t previous = lastCluster;
        for (uint32_t i = 0; i < directory.growClusters; ++i) {
            uint16_t newCluster = table.findFree();
            if (newCluster == 0) {
                ungrow();
                return Failure::diskFull;
            }
            table.setEntry(previous, newCluster);
            // Marked as the end at once, so that the next findFree passes it over. Growing by two
            // from cluster 9, with 12 and 15 found, gives 9, 12, 15, end.
            table.setEntry(newCluster, fatEndOfChain);
            newClusters.push_back(newCluster);
            previous = newCluster;
        }
        if (!volume.writeFatChanges()) {
            ungrow();
            return Failure::imageWriteFailed;
        }
        try {
            // The write below looks up new clusters in this list too.
            directory.clusters.insert(directory.clusters.end(), newClusters.begin(),
                                      newClusters.end());
        } catch (const std::bad_alloc&) {
            ungrow();
            return Failure::noMemory;
        }
    }

    const SlotPlace& place = directory.place;
    // The place was found before the growth but still holds, as the new slots were added behind
    // the old ones.
    putInSlots(bytes.data(), uint32_t(bytes.size() / directoryEntryBytes), place, entries, count,
               &directory.scan);

    // Only the sectors that changed are written: the chosen slots, the end marker after
    // them, and new clusters whole.
    constexpr uint32_t sectorBytes = 512;
    // For 3 entries at slot 20, bytes 640 to 736 change, and the slot after them may take the end
    // marker, up to 768. Rounded out to sectors, 512 to 1024 is written.
    uint32_t from = place.slot * directoryEntryBytes / sectorBytes * sectorBytes;
    uint32_t to = directory.room == DirectoryRoom::grows
                      ? uint32_t(bytes.size())
                      : (place.slot + count + 1) * directoryEntryBytes;
    // Without a slot left for an end marker, the range stops where the directory does.
    to = std::min<uint32_t>(uint32_t(bytes.size()),
                            (to + sectorBytes - 1) / sectorBytes * sectorBytes);
    bool written = true;
    // The root lies in one piece, so a single write covers it.
    if (volume.tree().inRoot()) {
        written =
            volume.changeBytes(volume.geometry().rootOffset + from, to - from, bytes.data() + from);
    } else {
        // Neighbouring clusters of a directory may lie far apart on the disk, so each gets its own
        // write. For the range 512 to 2048 and clusters of 1024 bytes, these are the second half
        // of the first cluster and the whole second one.
        for (uint32_t index = from / clusterBytes; written && index * clusterBytes < to; ++index) {
            uint32_t start = index * clusterBytes;
            uint32_t end = std::min<uint32_t>(start + clusterBytes, uint32_t(bytes.size()));
            uint32_t first = std::max(start, from), last = std::min(end, to);
            uint64_t at =
                volume.geometry().clusterOffset(directory.clusters[index]) + (first - start);
            if (first < last)
                written = at + (last - first) <= volume.size() &&
                          volume.changeBytes(uint32_t(at), last - first, bytes.data() + first);
        }
    }
    if (!written) {
        if (directory.room == DirectoryRoom::grows) ungrow();
        return {Failure::imageWriteFailed, "the directory can't be written"};
    }
    return Result::ok();
}

// The caller has called beginChange and hands over the status of its own writes. The order is FAT,
// directory entry, tree: a failure in the first two undoes the whole change, those earlier writes
// included.
Result finishNewEntry(FatVolume& volume, Result status, const uint8_t* entries, uint32_t count,
                      DirNode node, CurrentDirectory* directory) {
    if (status && !volume.writeFatChanges()) status = Failure::imageWriteFailed;
    if (status) status = addDirectoryEntries(volume, entries, count, directory);
    if (!status) {
        volume.undoChange();
        return status;
    }
    // The image is complete here, so the kept bytes are dropped before the tree is touched.
    // Running out of memory after this costs only the tree, not the new entry.
    volume.endChange();
    try {
        volume.tree().append(std::move(node));
    } catch (const std::bad_alloc&) {
        // The entry is on the image but the tree could not take it: read the tree again.
        volume.forgetTree();
    }
    return Result::ok();
}
