// SPDX-License-Identifier: GPL-3.0-or-later
// Directory creation: a new subdirectory of one cluster in the current directory.

#include "image/directory_create.h"

#include "image/cluster_chain.h"
#include "image/directory_entries.h"
#include "image/directory_names.h"
#include "image/fat_volume.h"
#include "image/short_name.h"

#include "platform/host_file_time.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// Name and extension are padded with spaces to 11 bytes, without a terminating zero; the size
// stays 0, as FAT has it for directories.
void putDotEntry(uint8_t* entry, const char* name, uint16_t cluster, uint16_t date, uint16_t time) {
    std::memset(entry, 0, directoryEntryBytes);
    std::memset(entry, ' ', 11);
    std::memcpy(entry, name, std::strlen(name));
    entry[11] = attributeDirectory;
    writeLe16(entry + 22, time);
    writeLe16(entry + 24, date);
    writeLe16(entry + 26, cluster);
}

} // namespace

// All that can be refused or run out of memory while preparing comes before beginChange, so those
// returns have nothing to undo. From there on, finishNewEntry alone decides between keeping the
// change and undoing it.
Result makeDirectory(FatVolume& volume, const std::string& name, bool longNames,
                     EntryName* chosenName) {
    if (Result typed = checkTypedName(name, longNames); !typed) return typed;
    // One free slot (or room to grow the directory) and one cluster, two if it grows.
    if (Result room = roomFor(volume, 64); !room) return room;
    FatTable& table = volume.fat();
    // This only finds the cluster; it is taken by setEntry below, and nothing in between changes
    // the FAT.
    uint16_t cluster = table.findFree();
    if (cluster == 0) return Failure::diskFull;
    const DirectoryTree& tree = volume.tree();
    // FAT has 0 in the ".." entry of a directory whose parent is the root. Any other parent gives
    // its own cluster in its "." entry.
    uint16_t parentCluster = 0;
    if (!tree.inRoot() && !tree.current().empty() && isDotNode(tree.current()[0]))
        parentCluster = tree.current()[0].startCluster;

    EntryName chosen;
    Result named;
    try {
        DirectoryNames names(tree.current());
        named = chooseEntryName(names, name, longNames, chosen);
    } catch (const std::bad_alloc&) {
        return Failure::noMemory;
    }
    if (!named) return named;
    std::vector<uint8_t> entries = newEntryBytes(chosen);
    // The short entry comes last, right after the entries of a long name if there are any, and is
    // the one that carries the cluster and the times.
    uint8_t* parentEntry = &entries[entries.size() - directoryEntryBytes];
    uint32_t entryCount = uint32_t(entries.size() / directoryEntryBytes);
    // The first check was made before the number of entries was known. A name that takes three
    // needs three free slots in a row, which may mean growing the directory.
    if (entryCount > 1)
        if (Result room = roomFor(volume, 64, entryCount); !room) return room;
    uint16_t date = 0, time = 0;
    dosDateTimeNow(date, time);
    parentEntry[11] = attributeDirectory;
    writeLe16(parentEntry + 22, time);
    writeLe16(parentEntry + 24, date);
    writeLe16(parentEntry + 26, cluster);

    // The new cluster is written whole: ".", "..", then zeros, so that no reader finds
    // stale bytes behind the end marker.
    const uint32_t clusterBytes = volume.geometry().clusterBytes;
    std::vector<uint8_t> contents;
    // Made once the attribute, times and cluster are in the entry, so that the tree is given what
    // the image gets.
    DirNode node = nodeOfNewEntry(parentEntry, chosen);
    try {
        contents.assign(clusterBytes, 0);
        putDotEntry(&contents[0], ".", cluster, date, time);
        putDotEntry(&contents[directoryEntryBytes], "..", parentCluster, date, time);
        node.isDirectory = true;
        node.children = {nodeFromEntry(&contents[0]),
                         nodeFromEntry(&contents[directoryEntryBytes])};
    } catch (const std::bad_alloc&) {
        return Failure::noMemory;
    }
    node.children[0].isDirectory = true;
    node.children[1].isDirectory = true;

    // A failure anywhere puts back every byte written, the FAT table with them.
    volume.beginChange();
    // Changes the table in memory; finishNewEntry writes it to the image. Marking the cluster here
    // also keeps a growing directory from picking it as its own new cluster.
    table.setEntry(cluster, fatEndOfChain);
    Result status;
    if (!writeCluster(volume, cluster, contents.data(), clusterBytes))
        status = Failure::imageWriteFailed;
    // A failed cluster write is handed on as status, and finishNewEntry then only undoes the
    // change.
    Result finished = finishNewEntry(volume, status, entries.data(), entryCount, std::move(node));
    if (finished && chosenName) *chosenName = chosen;
    return finished;
}
