// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The on-disk vocabulary of a FAT volume: entry attributes, FAT marks, the byte an
// unwritten image holds, and little-endian field access.

#include <cstdint>

// Bytes of one directory entry on the disk.
constexpr uint32_t directoryEntryBytes = 32;

// Directory entry attribute bits.
constexpr uint8_t attributeReadOnly = 0x01;
constexpr uint8_t attributeHidden = 0x02;
constexpr uint8_t attributeSystem = 0x04;
constexpr uint8_t attributeVolumeLabel = 0x08;
constexpr uint8_t attributeDirectory = 0x10;
constexpr uint8_t attributeArchive = 0x20;
// Long-name entries of later systems carry exactly these four bits.
constexpr uint8_t attributeLongName = 0x0F;

// FAT entries at or above this value end a chain; new ends are stored as fatEndOfChain.
constexpr uint16_t fatChainEnd = 0xFFF0;
constexpr uint16_t fatBadCluster = 0xFFF7;
constexpr uint16_t fatEndOfChain = 0xFFFF;

// Bytes an image holds where nothing was ever written; also what formatting leaves.
constexpr uint8_t unwrittenByte = 0xF6;

inline uint16_t readLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t readLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void writeLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void writeLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
