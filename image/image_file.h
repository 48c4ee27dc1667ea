// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Image files: raw sector dumps from the boot sector on. A header of up to 1023 bytes
// before the boot sector (left by other tools) is found and dropped on loading.

#include "image/result.h"
#include "platform/host_file.h"

#include <cstdint>
#include <string>

class FatVolume;
class FileImage;

// Finds the boot sector in the file's first 1536 bytes: a consistent parameter block at
// offset 0, one at an offset up to 1023 that also ends in the 55 AA signature, or a disk
// of the first DOS (no parameter block; the media byte that starts its FAT) at offset 0.
// The failure says why the file holds none.
Result locateBootSector(const std::string& path, uint32_t& headerLength);
// 1 and the header length when locateBootSector finds one.
uint32_t findBootSector(const std::string& path, uint32_t& headerLength);
// Where readImageFile found the boot sector: whether it found one, and behind how long
// a header.
struct ImageFileStart {
    bool bootSectorFound = false;
    uint32_t headerLength = 0;
};
// Replaces the volume's contents with the file; on failure the volume is left empty and
// the result names the cause (found tells a file with no boot sector from the rest).
Result readImageFile(FatVolume& volume, const std::string& path, ImageFileStart* found = nullptr);
// The same checks, with the volume reading the file as it is used rather than holding
// it: for the commands that only look at an image, and (forChange, which locks the file)
// for those that change it and write it back with writeChangedImageFile.
Result openImageFile(FileImage& volume, const std::string& path, ImageFileStart* found = nullptr,
                     bool forChange = false);
// The same checks over an image file's bytes already in memory (a member of an
// archive): length bytes from the file's start.
Result readImageBytes(FatVolume& volume, const uint8_t* bytes, size_t length,
                      ImageFileStart* found = nullptr);
uint32_t loadImageFile(FatVolume& volume, const std::string& path);
// Writes the image whole, or cut after the last cylinder holding data (truncate 1), to a
// new file that replaces the old one only once every byte is on the disk; on failure the
// old file is left as it was and the result names the cause. Pieces of 4 KB that are
// all zeros are left as holes: they read back as zeros and take no room. The options
// say whether a link at the name is followed (see AtomicWriteOptions).
Result writeImageFile(FatVolume& volume, const std::string& path, uint32_t truncate,
                      AtomicWriteOptions options = {});
// Writes the volume's first length bytes into the new file, leaving all-zero pieces of
// 4 KB as holes; the new file is not put in place.
Result writeVolumeBytes(FatVolume& volume, AtomicFileWriter& file, uint32_t length);
// Writes a changed image back to the file it was opened from for a change, replacing it
// atomically while the lock is held: every byte the change did not touch stays as it
// was, a header before the boot sector and bytes past the end of the volume included.
// Refused when the name no longer leads to the file opened, or another program wrote it.
Result writeChangedImageFile(FileImage& image, AtomicWriteOptions options = {});
// The same, 1 on success and 0 on failure.
uint32_t saveImageFile(FatVolume& volume, const std::string& path, uint32_t truncate);
// Length a truncated save writes: whole cylinders up to the last allocated cluster.
uint32_t truncatedImageLength(FatVolume& volume);
