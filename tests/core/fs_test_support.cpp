// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs_test_support.h"

#include <gtest/gtest.h>

// Reads raw bytes and directory records out of a volume for tests to compare. The lookups by name
// go through listOf, so they see the volume's current directory, and enter changes which directory
// later calls see.
std::vector<uint8_t> imageBytes(FatVolume& volume) {
    std::vector<uint8_t> bytes(volume.size());
    volume.readBytes(0, uint32_t(bytes.size()), bytes.data());
    return bytes;
}

std::vector<FileEntry> listOf(FatVolume& volume) {
    std::vector<FileEntry> records = volume.fileList(sortNone);
    return records;
}

FileEntry recordNamed(FatVolume& volume, const std::string& displayName) {
    for (const FileEntry& record : listOf(volume))
        if (displayName == record.displayName) return record;
    // Marks the test failed but lets it run on, so the caller gets an empty record.
    ADD_FAILURE() << "no entry " << displayName;
    return FileEntry{};
}

bool enter(FatVolume& volume, const std::string& displayName) {
    for (const FileEntry& record : listOf(volume))
        if (displayName == record.displayName) return volume.enterDirectory(record.nodeIndex);
    return false;
}

std::vector<uint8_t> patternBytes(size_t length, uint8_t seed) {
    std::vector<uint8_t> bytes(length);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits repeat quickly: bit 0 merely alternates.
        b = uint8_t(state >> 16);
    }
    return bytes;
}

std::vector<uint8_t> rootEntry(FatVolume& volume, uint32_t index) {
    std::vector<uint8_t> entry(32);
    // Entries are 32 bytes each, so index 2 reads from rootOffset + 64.
    volume.readBytes(volume.geometry().rootOffset + index * 32, 32, entry.data());
    return entry;
}

std::string rootEntryName(FatVolume& volume, uint32_t index) {
    std::vector<uint8_t> entry = rootEntry(volume, index);
    return std::string(entry.begin(), entry.begin() + 11);
}
