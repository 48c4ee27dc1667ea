#pragma once
// The image held in memory: 16384-byte chunks allocated on first write, so that a mostly
// empty floppy costs little and bytes never written read as 0xF6.

#include "image/fat_volume.h"

class MemoryImage : public FatVolume {
public:
    MemoryImage();
    ~MemoryImage() override;

    void init() override;
    void clear() override;
    uint32_t readBytes(uint32_t offset, uint32_t length, void* buffer) override;
    uint32_t writeBytes(uint32_t offset, uint32_t length, const void* buffer) override;

    uint8_t** chunkTable = nullptr;
    uint32_t chunkTableCapacity = 0;
    uint32_t chunkCount = 0;
    uint32_t chunkSize = 16384;

private:
    bool growChunkTable(uint64_t end);
    bool allocateChunks(uint32_t offset, uint32_t length);
};

// The program's one image.
extern MemoryImage theImage;
