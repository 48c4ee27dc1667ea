// SPDX-License-Identifier: GPL-3.0-or-later
// New blank images: boot sector, two FATs and an empty root; the data area stays
// unwritten and reads as 0xF6.

#include "image/new_image.h"

#include "image/fat_volume.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

const DiskFormat diskFormats[diskFormatCount] = {
    {40, 8, 1, 1},  {40, 9, 1, 1},   {40, 10, 1, 1},  {41, 10, 1, 1},  {40, 8, 2, 1},
    {40, 9, 2, 2},  {40, 10, 2, 2},  {41, 10, 2, 2},  {80, 9, 2, 3},   {80, 10, 2, 3},
    {82, 10, 2, 3}, {80, 15, 2, 7},  {80, 15, 2, 7},  {80, 18, 2, 9},  {80, 18, 2, 9},
    {82, 18, 2, 9}, {80, 20, 2, 10}, {82, 20, 2, 10}, {80, 21, 2, 10}, {82, 21, 2, 10},
};

namespace {

bool isHighDensity(const DiskFormat& format) { return format.sectorsPerTrack > 11; }

// Loaded by the BIOS at 0000:7C00: DS = 0, DI at the message (0x7C60, byte 96 of the
// sector), each byte through the teletype service (int 10h, AH = 0Eh) up to the zero,
// then a jump to itself for ever.
//   xor ax,ax / mov ds,ax / mov di,7C60h / xor bx,bx
//   next: mov al,[di] / or al,al / jz stop / mov ah,0Eh / int 10h / inc di / jmp next
//   stop: jmp stop
constexpr uint8_t bootProgram[24] = {0x31, 0xC0, 0x8E, 0xD8, 0xBF, 0x60, 0x7C, 0x31,
                                     0xDB, 0x8A, 0x05, 0x08, 0xC0, 0x74, 0x07, 0xB4,
                                     0x0E, 0xCD, 0x10, 0x47, 0xEB, 0xF1, 0xEB, 0xFE};
constexpr char bootMessage[] =
    "Morvel 0.82 from ZANTREK\r\nRemove this disk and press CTRL-ALT-SUP";
constexpr uint32_t bootProgramOffset = 62;
constexpr uint32_t bootMessageOffset = 96;
static_assert(bootMessageOffset + sizeof bootMessage <= 510);

} // namespace

uint8_t sectorsPerClusterOf(const DiskFormat& format) { return isHighDensity(format) ? 1 : 2; }

uint16_t rootEntriesOf(const DiskFormat& format) { return isHighDensity(format) ? 224 : 112; }

uint8_t mediaDescriptorOf(const DiskFormat& format) {
    if (!isHighDensity(format)) return format.tracks < 44 ? 0xFD : 0xF9;
    return (format.tracks > 44 && format.sectorsPerTrack < 18) ? 0xF9 : 0xF0;
}

uint32_t totalSectorsOf(const DiskFormat& format) {
    return uint32_t(format.tracks) * format.sectorsPerTrack * format.heads;
}

uint32_t buildBootSector(uint32_t row, uint8_t* sector) {
    if (row >= diskFormatCount) return 0;
    const DiskFormat& format = diskFormats[row];
    std::memset(sector, 0, 512);
    const uint8_t jump[3] = {0xEB, 0x3C, 0x90}; // to the boot program at 0x3E
    std::memcpy(sector, jump, 3);
    std::memcpy(sector + 3, "MORVEL83", 8);
    writeLe16(sector + 11, 512);
    sector[13] = sectorsPerClusterOf(format);
    writeLe16(sector + 14, 1); // reserved sectors
    sector[16] = 2;            // FATs
    writeLe16(sector + 17, rootEntriesOf(format));
    writeLe16(sector + 19, uint16_t(totalSectorsOf(format)));
    sector[21] = mediaDescriptorOf(format);
    writeLe16(sector + 22, format.sectorsPerFat);
    writeLe16(sector + 24, format.sectorsPerTrack);
    writeLe16(sector + 26, format.heads);
    sector[38] = 0x29; // extended boot signature: serial, label and type follow

    std::srand(unsigned(std::time(nullptr)));
    uint32_t high = uint32_t(std::rand()) & 0xFFFF;
    uint32_t low = uint32_t(std::rand()) & 0xFFFF;
    writeLe32(sector + 39, high << 16 | low);
    // No label: the boot sector says so in the standard words, which checkers expect.
    std::memcpy(sector + 43, "NO NAME    ", 11);
    std::memcpy(sector + 54, "FAT12   ", 8);

    std::memcpy(sector + bootProgramOffset, bootProgram, sizeof bootProgram);
    std::memcpy(sector + bootMessageOffset, bootMessage, sizeof bootMessage);
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return 1;
}

bool newImage(FatVolume& volume, uint32_t row) {
    volume.clear();
    uint8_t sector[512];
    if (!buildBootSector(row, sector)) return false;
    const DiskFormat& format = diskFormats[row];
    uint32_t fatBytesOfRow = uint32_t(format.sectorsPerFat) * 512;
    uint32_t rootBytes = uint32_t(rootEntriesOf(format)) * 32;

    // One zeroed buffer serves as both FATs (media byte, FF, FF, then zeros) and, from
    // its byte 3, as the empty root.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow)
                                          uint8_t[std::max(fatBytesOfRow, rootBytes) + 3]());
    if (!buffer) return false;
    buffer[0] = mediaDescriptorOf(format);
    buffer[1] = 0xFF;
    buffer[2] = 0xFF;

    bool ok = volume.writeBytes(0, 512, sector) &&
              volume.writeBytes(512, fatBytesOfRow, buffer.get()) &&
              volume.writeBytes(512 + fatBytesOfRow, fatBytesOfRow, buffer.get()) &&
              volume.writeBytes(512 + 2 * fatBytesOfRow, rootBytes, buffer.get() + 3);
    if (!ok) {
        volume.clear();
        return false;
    }
    volume.setSize(totalSectorsOf(format) * 512);
    volume.markPresent();
    return true;
}
