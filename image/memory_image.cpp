// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/memory_image.h"

#include <algorithm>
#include <cstring>
#include <new>

MemoryImage theImage;

void MemoryImage::clear() {
    FatVolume::clear();
    chunks.clear();
    chunks.shrink_to_fit();
    chunkEnd = 0;
}

// The table always keeps at least 128 spare entries past the last chunk touched; every
// floppy size fits in the first 256.
bool MemoryImage::growChunkTable(uint64_t end) {
    setSize(uint32_t(std::max<uint64_t>(size(), std::min<uint64_t>(end, UINT32_MAX))));
    uint64_t needed = (end / chunkSize) / 128 * 128 + 256;
    if (chunks.size() >= needed) return true;
    try {
        chunks.resize(size_t(needed));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

uint8_t* MemoryImage::chunkFor(uint64_t index, uint32_t keepFrom, uint32_t keepLength) {
    if (!chunks[index]) {
        std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[chunkSize]);
        if (!chunk) return nullptr;
        // Only the bytes the caller won't write at once need their unwritten value.
        std::memset(chunk.get(), unwrittenByte, keepFrom);
        std::memset(chunk.get() + keepFrom + keepLength, unwrittenByte,
                    chunkSize - keepFrom - keepLength);
        chunks[index] = std::move(chunk);
    }
    chunkEnd = std::max(chunkEnd, size_t(index + 1));
    return chunks[index].get();
}

bool MemoryImage::allocateChunks(uint32_t offset, uint32_t length) {
    uint64_t end = uint64_t(offset) + length;
    if (!growChunkTable(end)) return false;
    // The chunk that starts exactly at the end is allocated too, as the table's rule has it.
    uint64_t last = end / chunkSize;
    for (uint64_t index = offset / chunkSize; index <= last; ++index)
        if (!chunkFor(index, 0, 0)) return false;
    return true;
}

uint8_t* MemoryImage::storageAt(uint32_t offset, uint32_t length, uint32_t& room) {
    uint64_t end = uint64_t(offset) + length;
    if (!growChunkTable(end)) return nullptr;
    uint32_t inChunk = offset % chunkSize;
    room = std::min(chunkSize - inChunk, length);
    uint8_t* chunk = chunkFor(offset / chunkSize, inChunk, room);
    return chunk ? chunk + inChunk : nullptr;
}

bool MemoryImage::readBytes(uint32_t offset, uint32_t length, void* buffer) {
    // Reads never fail; only the table grows (a failed growth just leaves it as it was).
    growChunkTable(uint64_t(offset) + length);
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t position = offset;
    uint32_t wanted = length;
    while (wanted > 0) {
        uint64_t index = position / chunkSize;
        uint32_t inChunk = uint32_t(position % chunkSize);
        uint32_t piece = std::min(chunkSize - inChunk, wanted);
        if (index < chunks.size() && chunks[index])
            std::memcpy(out, chunks[index].get() + inChunk, piece);
        else
            std::memset(out, unwrittenByte, piece);
        out += piece;
        position += piece;
        wanted -= piece;
    }
    return true;
}

bool MemoryImage::writeBytes(uint32_t offset, uint32_t length, const void* buffer) {
    if (!allocateChunks(offset, length)) return false;
    auto* in = static_cast<const uint8_t*>(buffer);
    uint64_t position = offset;
    uint32_t left = length;
    while (left > 0) {
        uint64_t index = position / chunkSize;
        uint32_t inChunk = uint32_t(position % chunkSize);
        uint32_t piece = std::min(chunkSize - inChunk, left);
        std::memcpy(chunks[index].get() + inChunk, in, piece);
        in += piece;
        position += piece;
        left -= piece;
    }
    return true;
}
