// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a range of an image holds, in words a person can act on: the system areas by name
// (the boot sector, each FAT copy, the root directory), the files and directories whose
// clusters lie there by their path, and free, lost or bad-marked clusters as such. Used
// to say what a damaged or differing sector of a disk takes with it.

#include <cstdint>
#include <string>
#include <vector>

class FatVolume;

class DamageNames {
  public:
    // Reads the volume's FAT and directory tree; whatever of them cannot be read leaves
    // its clusters named by number only. The files of every directory that could be
    // read are named, and clusters that may belong to a directory that could not be
    // read say which it is. With longNames, paths are of the names given (long names
    // where the entries have them).
    explicit DamageNames(FatVolume& volume, bool longNames = false);
    // The names of everything the bytes from offset on hold, each once, in disk order.
    std::vector<std::string> namesOf(uint32_t offset, uint32_t length) const;

  private:
    std::string nameOfCluster(uint32_t cluster) const;

    uint32_t fatOffset = 0, fatBytes = 0, fatCount = 0;
    uint32_t rootOffset = 0, rootBytes = 0;
    uint32_t dataOffset = 0, clusterBytes = 0, dataClusters = 0;
    bool knowsLayout = false;
    bool knowsFat = false;
    bool knowsFiles = false;
    // Per data cluster (from 2): the index of its owner in paths, -1 for none.
    std::vector<int32_t> owners;
    std::vector<std::string> paths;
    // The directories that could not be read, in one phrase: \docs, \old
    std::string unreadDirectories;
    std::vector<uint16_t> entries; // the FAT entry of each cluster
    uint16_t badMark = 0xFF7;
};
