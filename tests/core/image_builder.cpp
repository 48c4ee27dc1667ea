// SPDX-License-Identifier: GPL-3.0-or-later
#include "image_builder.h"

#include "image/fat_volume.h"

#include <cstdio>
#include <cstring>
#include <fstream>

// Builds a blank FAT12 floppy in memory: a zeroed buffer sized by the layout, a boot sector, and
// the two reserved FAT entries. The other methods poke FAT and directory entries straight into the
// same buffer, at offsets worked out from the layout, and the result is then saved to a file or
// handed to a volume. Pokes aren't checked against each other, so a test can build contradictory
// images.
TestImage::TestImage(const TestLayout& l) : bytes(size_t(l.totalSectors) * 512, 0), layout(l) {
    uint8_t* b = bytes.data();
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    std::memcpy(b + 3, "TESTIMG ", 8);
    b[11] = 0x00;
    b[12] = 0x02; // 512 bytes per sector
    b[13] = l.sectorsPerCluster;
    b[14] = 1; // reserved sectors
    b[16] = 2; // FATs
    b[17] = uint8_t(l.rootEntries);
    b[18] = uint8_t(l.rootEntries >> 8);
    b[19] = uint8_t(l.totalSectors);
    b[20] = uint8_t(l.totalSectors >> 8);
    b[21] = l.media;
    b[22] = uint8_t(l.sectorsPerFat);
    b[24] = uint8_t(l.sectorsPerTrack);
    b[26] = uint8_t(l.heads);
    b[510] = 0x55;
    b[511] = 0xAA;
    setFat(0, uint16_t(0xF00 | l.media));
    setFat(1, 0xFFF);
}

void TestImage::setFat(uint16_t cluster, uint16_t value) {
    value &= 0xFFF;
    for (uint32_t copy = 0; copy < 2; ++copy) {
        uint8_t* fat = bytes.data() + fatOffset() + copy * layout.sectorsPerFat * 512u;
        uint32_t at = cluster + cluster / 2;
        // Two entries share three bytes, so the neighbour's half of the middle byte must be kept.
        // Cluster 2 set to 0x003 and cluster 3 to 0xFFF give bytes 3 to 5 as 03 F0 FF.
        if (cluster & 1) {
            fat[at] = uint8_t((fat[at] & 0x0F) | (value & 0x0F) << 4);
            fat[at + 1] = uint8_t(value >> 4);
        } else {
            fat[at] = uint8_t(value);
            fat[at + 1] = uint8_t((fat[at + 1] & 0xF0) | value >> 8);
        }
    }
}

void TestImage::putEntry(uint32_t offset, const std::string& name11, uint8_t attributes,
                         uint16_t cluster, uint32_t size, uint16_t date, uint16_t time) {
    uint8_t* e = bytes.data() + offset;
    std::memset(e, 0, 32);
    // Short names are padded with spaces and longer ones cut at 11 bytes; the slot's old contents
    // are lost.
    std::memset(e, ' ', 11);
    std::memcpy(e, name11.data(), std::min<size_t>(11, name11.size()));
    e[11] = attributes;
    e[22] = uint8_t(time);
    e[23] = uint8_t(time >> 8);
    e[24] = uint8_t(date);
    e[25] = uint8_t(date >> 8);
    e[26] = uint8_t(cluster);
    e[27] = uint8_t(cluster >> 8);
    for (int i = 0; i < 4; ++i)
        e[28 + i] = uint8_t(size >> (8 * i));
}

void TestImage::putRootEntry(uint32_t index, const std::string& name11, uint8_t attributes,
                             uint16_t cluster, uint32_t size, uint16_t date, uint16_t time) {
    putEntry(rootOffset() + index * 32, name11, attributes, cluster, size, date, time);
}

void TestImage::fillRoot() {
    for (uint32_t i = 0; i < layout.rootEntries; ++i) {
        char name[12];
        // One letter, seven digits and three spaces fill the 11 name bytes, leaving one for the
        // terminator.
        std::snprintf(name, sizeof name, "F%07u   ", i);
        putRootEntry(i, name, 0);
    }
}

void TestImage::makeDirectoryCluster(uint16_t cluster, uint16_t parent) {
    // Wipes the whole cluster, so add children afterwards, from offset 64; the zeros behind them
    // end the listing.
    std::memset(bytes.data() + clusterOffset(cluster), 0, clusterBytes());
    putEntry(clusterOffset(cluster), ".", 0x10, cluster, 0);
    putEntry(clusterOffset(cluster) + 32, "..", 0x10, parent, 0);
    setFat(cluster, 0xFFF);
}

void TestImage::save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void TestImage::loadInto(FatVolume& volume) const {
    // The volume isn't mounted here; a test that needs that calls mount() afterwards.
    volume.clear();
    volume.writeBytes(0, uint32_t(bytes.size()), bytes.data());
    volume.setSize(uint32_t(bytes.size()));
    volume.markPresent();
}
