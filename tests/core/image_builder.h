// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small hand-made images for the core tests: a blank floppy of a standard layout, and
// pokes for FAT entries and directory entries, so that each test shows its fault in a
// few lines.

#include <cstdint>
#include <string>
#include <vector>

struct TestLayout {
    uint16_t totalSectors;
    uint8_t sectorsPerCluster;
    uint16_t rootEntries;
    uint16_t sectorsPerFat;
    uint16_t sectorsPerTrack;
    uint16_t heads;
    uint8_t media;
};

constexpr TestLayout layout1440 = {2880, 1, 224, 9, 18, 2, 0xF0};
constexpr TestLayout layout720 = {1440, 2, 112, 3, 9, 2, 0xF9};

class TestImage {
  public:
    explicit TestImage(const TestLayout& layout = layout1440);

    std::vector<uint8_t> bytes;
    TestLayout layout;

    uint32_t fatOffset() const { return 512; }
    uint32_t rootOffset() const { return 512 + 2u * layout.sectorsPerFat * 512; }
    uint32_t dataOffset() const { return rootOffset() + layout.rootEntries * 32u; }
    uint32_t clusterBytes() const { return layout.sectorsPerCluster * 512u; }
    uint32_t clusterOffset(uint16_t cluster) const {
        return dataOffset() + (cluster - 2u) * clusterBytes();
    }

    // Sets a 12-bit entry in both FAT copies.
    void setFat(uint16_t cluster, uint16_t value);
    // Writes a 32-byte entry; name11 is the 8+3 space-padded name ("README  TXT").
    void putEntry(uint32_t offset, const std::string& name11, uint8_t attributes, uint16_t cluster,
                  uint32_t size, uint16_t date = 0x2A21, uint16_t time = 0);
    void putRootEntry(uint32_t index, const std::string& name11, uint8_t attributes,
                      uint16_t cluster = 0, uint32_t size = 0, uint16_t date = 0x2A21,
                      uint16_t time = 0);
    // Fills every root slot with an empty file F0000000 ... F0000223.
    void fillRoot();
    // Makes cluster a directory holding "." and ".." (parent 0 for the root), chain end.
    void makeDirectoryCluster(uint16_t cluster, uint16_t parent);
    void save(const std::string& path) const;
    // Puts the bytes into a volume as a loaded image.
    void loadInto(class FatVolume& volume) const;
};
