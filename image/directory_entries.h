#pragma once
// New entries of the current directory, shared by injection and directory creation: the
// room check and the write of one 32-byte entry into a free slot (growing a subdirectory
// by a cluster when it has none).

#include "image/result.h"

#include <cstdint>

class FatVolume;

enum class DirectoryRoom {
    none,      // no free slot, and the directory can't grow (the root, or no free cluster)
    grows,     // a subdirectory without a free slot that can grow by a cluster
    freeSlot,  // a free slot exists
};

// The room the current directory has for one more entry; directoryBroken when it can't
// be read.
Result directoryRoom(FatVolume& volume, DirectoryRoom& room);
// Whether the current directory can take one more entry and enough clusters are free
// for bytes (one more when the directory has to grow): directoryFull or diskFull if not.
Result roomFor(FatVolume& volume, uint32_t bytes);
// Writes the entry into the current directory, through the volume's change journal.
Result addDirectoryEntry(FatVolume& volume, const uint8_t* entry);
