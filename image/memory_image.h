// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The image held in memory: 16384-byte chunks allocated on first write, so that a mostly
// empty floppy costs little and bytes never written read as 0xF6.

#include "image/fat_volume.h"

#include <memory>
#include <vector>

class MemoryImage : public FatVolume {
  public:
    static constexpr uint32_t chunkSize = 16384;

    MemoryImage() = default;

    bool readBytes(uint32_t offset, uint32_t length, void* buffer) override;
    bool writeBytes(uint32_t offset, uint32_t length, const void* buffer) override;
    uint8_t* storageAt(uint32_t offset, uint32_t length, uint32_t& room) override;
    void clear() override;

    // Chunks the table has room for, and whether a chunk holds bytes.
    size_t chunkCapacity() const { return chunks.size(); }
    bool isChunkAllocated(size_t index) const { return index < chunks.size() && chunks[index]; }
    // One past the highest chunk ever allocated.
    size_t allocatedChunkEnd() const { return chunkEnd; }
    const uint8_t* chunkAt(size_t index) const {
        return index < chunks.size() ? chunks[index].get() : nullptr;
    }

  private:
    bool growChunkTable(uint64_t end);
    bool allocateChunks(uint32_t offset, uint32_t length);
    // The chunk, allocated if it is not, with every byte outside the range from
    // keepFrom, keepLength bytes long, set to the unwritten byte.
    uint8_t* chunkFor(uint64_t index, uint32_t keepFrom, uint32_t keepLength);

    std::vector<std::unique_ptr<uint8_t[]>> chunks;
    size_t chunkEnd = 0;
};

// The program's one image.
extern MemoryImage theImage;
