#pragma once
// Image files: raw sector dumps from the boot sector on. A header of up to 1023 bytes
// before the boot sector (left by other tools) is found and dropped on loading.

#include <cstdint>
#include <string>

class FatVolume;

// 1 and the header length when the file's first 1536 bytes hold a boot sector at an
// offset from 0 to 1023.
uint32_t findBootSector(const std::string& path, uint32_t& headerLength);
// Replaces the volume's contents with the file; on failure the volume is left empty.
uint32_t loadImageFile(FatVolume& volume, const std::string& path);
// Writes the image whole, or cut after the last cylinder holding data. The old file is
// replaced only once every byte is written.
uint32_t saveImageFile(FatVolume& volume, const std::string& path, uint32_t truncate);
// Length a truncated save writes: whole cylinders up to the last allocated cluster.
uint32_t truncatedImageLength(FatVolume& volume);
