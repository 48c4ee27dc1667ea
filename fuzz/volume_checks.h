// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checks of a volume after it was changed, shared by the targets that write images: the
// bytes read back by a fresh mount, the tree that mount reads against the one kept in
// memory, and the FAT of an image the core made itself.

#include "image/directory_tree.h"
#include "image/fat_volume.h"
#include "image/memory_image.h"

#include <cstdint>
#include <string>
#include <vector>

// The whole image, size() bytes, into bytes (whose room is kept from call to call: large
// allocations are slow under the sanitizers); stops the run when the store can't supply
// them.
void readWholeImage(FatVolume& volume, std::vector<uint8_t>& bytes);
// A fresh volume holding the bytes, as a load from a file would, with nothing read yet.
void loadBytes(MemoryImage& volume, const std::vector<uint8_t>& bytes);
// The two trees hold the same entries (in any order within a directory), down to their
// subdirectories' own.
void checkSameTree(const std::vector<DirNode>& expected, const std::vector<DirNode>& found,
                   const std::string& path);
// For an image every entry of which the core wrote: each file's chain is as long as its
// size needs, each directory's is whole, no cluster belongs to two chains or to none,
// and the FAT copies are alike. The volume is mounted.
void checkCleanVolume(FatVolume& volume);
