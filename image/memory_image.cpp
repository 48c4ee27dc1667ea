#include "image/memory_image.h"

#include <algorithm>
#include <cstring>
#include <new>

MemoryImage theImage;

MemoryImage::MemoryImage() { MemoryImage::init(); }

MemoryImage::~MemoryImage() { MemoryImage::clear(); }

void MemoryImage::init() {
    FatVolume::init();
    imageSize = 0;
    chunkCount = 0;
    chunkTableCapacity = 0;
    chunkSize = 16384;
    chunkTable = nullptr;
    imagePresent = 0;
}

void MemoryImage::clear() {
    FatVolume::clear();
    if (chunkTableCapacity && chunkTable && chunkCount) {
        for (uint32_t i = 0; i < chunkCount; ++i) delete[] chunkTable[i];
    }
    delete[] chunkTable;
    chunkTable = nullptr;
    init();
}

// The table always keeps at least 128 spare entries past the last chunk touched; every
// floppy size fits in the first 256.
bool MemoryImage::growChunkTable(uint64_t end) {
    imageSize = uint32_t(std::max<uint64_t>(imageSize, std::min<uint64_t>(end, UINT32_MAX)));
    uint64_t needed = (end / chunkSize) / 128 * 128 + 256;
    if (chunkTableCapacity >= needed) return true;
    uint8_t** table = new (std::nothrow) uint8_t*[needed]();
    if (!table) return false;
    if (chunkTable) std::copy(chunkTable, chunkTable + chunkTableCapacity, table);
    delete[] chunkTable;
    chunkTable = table;
    chunkTableCapacity = uint32_t(needed);
    return true;
}

bool MemoryImage::allocateChunks(uint32_t offset, uint32_t length) {
    uint64_t end = uint64_t(offset) + length;
    if (!growChunkTable(end)) return false;
    // The chunk that starts exactly at the end is allocated too, as the table's rule has it.
    uint64_t last = end / chunkSize;
    for (uint64_t index = offset / chunkSize; index <= last; ++index) {
        if (!chunkTable[index]) {
            uint8_t* chunk = new (std::nothrow) uint8_t[chunkSize];
            if (!chunk) return false;
            std::memset(chunk, unwrittenByte, chunkSize);
            chunkTable[index] = chunk;
        }
        chunkCount = std::max(chunkCount, uint32_t(index + 1));
    }
    return true;
}

uint32_t MemoryImage::readBytes(uint32_t offset, uint32_t length, void* buffer) {
    // Reads never fail; only the table grows (a failed growth just leaves it as it was).
    growChunkTable(uint64_t(offset) + length);
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t position = offset;
    uint32_t wanted = length;
    while (wanted > 0) {
        uint64_t index = position / chunkSize;
        uint32_t inChunk = uint32_t(position % chunkSize);
        uint32_t piece = std::min(chunkSize - inChunk, wanted);
        if (index < chunkTableCapacity && chunkTable[index])
            std::memcpy(out, chunkTable[index] + inChunk, piece);
        else
            std::memset(out, unwrittenByte, piece);
        out += piece;
        position += piece;
        wanted -= piece;
    }
    return 1;
}

uint32_t MemoryImage::writeBytes(uint32_t offset, uint32_t length, const void* buffer) {
    if (!allocateChunks(offset, length)) return 0;
    auto* in = static_cast<const uint8_t*>(buffer);
    uint64_t position = offset;
    uint32_t left = length;
    while (left > 0) {
        uint64_t index = position / chunkSize;
        uint32_t inChunk = uint32_t(position % chunkSize);
        uint32_t piece = std::min(chunkSize - inChunk, left);
        std::memcpy(chunkTable[index] + inChunk, in, piece);
        in += piece;
        position += piece;
        left -= piece;
    }
    return 1;
}
