// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// New entries of the current directory, shared by injection and directory creation: the
// room check and the write of one 32-byte entry into a free slot (growing a subdirectory
// by a cluster when it has none).

#include "image/long_name.h"
#include "image/result.h"

#include <array>
#include <cstdint>
#include <vector>

class FatVolume;
struct DirNode;

enum class DirectoryRoom {
    none,     // no free slot, and the directory can't grow (the root, or no free cluster)
    grows,    // a subdirectory without a free slot that can grow by a cluster
    freeSlot, // a free slot exists
};

// Where new entries go among the slots of a directory's bytes. A directory ends at its
// first entry whose first byte is 0 (the end marker): so DOS and mtools read it, and
// every slot from the marker on is free. Linux and fsck.fat read on past it, so where
// entries in use follow the marker (left by a tool that "deleted" a file by zeroing its
// entry), an entry written there, or a marker moved on, would change what one of them
// sees: those slots are then not free, and the directory must not grow either.
struct SlotPlace {
    bool found = false;          // count free slots side by side
    uint32_t slot = 0;           // their first; else the first of the free run at the end
    uint32_t endMarker = 0;      // the first slot of the end marker, or the number of slots
    bool entriesPastEnd = false; // entries in use follow the end marker
};
SlotPlace placeInSlots(const uint8_t* bytes, uint32_t slots, uint32_t count);
// What one scan of a directory's slots finds, kept while new entries are put in: they
// only ever fill free slots or add free ones at the end, so no run of free slots starts
// before where one was last found, and each place is found without starting over.
struct SlotScan {
    uint32_t endMarker = 0;
    bool entriesPastEnd = false;
    // For each count of slots side by side: no run of that many free slots starts
    // before this slot.
    std::array<uint32_t, longNameMaxEntries + 2> runFrom{};
};
SlotScan scanSlots(const uint8_t* bytes, uint32_t slots);
// placeInSlots from what scan says, which it keeps up to date.
SlotPlace placeInSlots(const uint8_t* bytes, uint32_t slots, uint32_t count, SlotScan& scan);
// Puts count entries (32 bytes each) at place.slot; taking the end marker moves it on,
// so the directory still ends right after them. scan (if given) learns where it is now.
void putInSlots(uint8_t* bytes, uint32_t slots, const SlotPlace& place, const uint8_t* entries,
                uint32_t count, SlotScan* scan = nullptr);
// Why no place was found: directoryBroken for entries in use past the end marker
// (naming the marker's entry), directoryFull otherwise.
Result noPlaceCause(const SlotPlace& place);

// The current directory as read for new entries: its bytes, its clusters (none for the
// root) and where count entries would go. A new entry's room check and its write share
// one read of it, and so may the new entries of one command, one after the other, as
// long as nothing but their own changes writes it in between.
struct CurrentDirectory {
    bool read = false;
    std::vector<uint8_t> bytes;
    uint16_t cluster = 0;
    std::vector<uint16_t> clusters; // a subdirectory's, in order, grown with it
    SlotScan scan;
    SlotPlace place;           // its slot may reach past the end when the directory grows
    uint32_t growClusters = 0; // the clusters the directory must grow by
    DirectoryRoom room = DirectoryRoom::none;
};

// The room the current directory has for count more entries side by side (a long name's
// pieces and their short entry); directoryBroken when it can't be read.
Result directoryRoom(FatVolume& volume, DirectoryRoom& room, uint32_t count = 1);
// Whether the current directory can take count more entries side by side and enough
// clusters are free for bytes (and for the clusters the directory grows by):
// directoryFull or diskFull if not.
Result roomFor(FatVolume& volume, uint32_t bytes, uint32_t count = 1);
// The same, reading the directory into directory unless it holds it already.
Result roomFor(FatVolume& volume, uint32_t bytes, uint32_t count, CurrentDirectory& directory);
// Writes count entries (32 bytes each, in order) into count slots side by side: the
// first run of free slots long enough, growing a subdirectory by as many clusters as
// it takes.
Result addDirectoryEntries(FatVolume& volume, const uint8_t* entries, uint32_t count,
                           CurrentDirectory* directory = nullptr);
// Ends a change (opened with beginChange) that adds one file or directory to the current
// directory: when status and the writes of the FAT's changes and of the entries succeed,
// the change is kept and the tree takes the node; otherwise every byte the change wrote
// is put back and the failure returned. directory, when given, is the one read for the
// room check.
Result finishNewEntry(FatVolume& volume, Result status, const uint8_t* entries, uint32_t count,
                      DirNode node, CurrentDirectory* directory = nullptr);
