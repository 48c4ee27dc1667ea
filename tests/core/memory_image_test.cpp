// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/memory_image.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Checks a byte store that is split into 16384-byte chunks and allocates them on write. Reads of
// bytes nobody wrote give 0xF6, and they can extend the reported size without allocating a chunk.
// The tests write at chosen offsets, read back across chunk edges, and then look at the chunk
// table itself to see which chunks exist and how large the table has become.
TEST(MemoryImage, FreshImageReadsUnwrittenBytesWithoutAllocating) {
    MemoryImage image;
    std::vector<uint8_t> buffer(100, 0);
    EXPECT_TRUE(image.readBytes(5000, 100, buffer.data()));
    EXPECT_EQ(buffer, std::vector<uint8_t>(100, 0xF6));
    EXPECT_EQ(image.allocatedChunkEnd(), 0u);
    // The read ran to 5000 + 100, so reading alone moved the size.
    EXPECT_EQ(image.size(), 5100u);
    EXPECT_EQ(image.chunkCapacity(), 256u);
}

TEST(MemoryImage, WritesLandInTheirChunksOnly) {
    MemoryImage image;
    uint8_t byte = 0x42;
    // Offset 16383 is the last byte of chunk 0, so the two-byte read below crosses into chunk 1.
    image.writeBytes(16383, 1, &byte);
    uint8_t two[2];
    image.readBytes(16383, 2, two);
    EXPECT_EQ(two[0], 0x42);
    EXPECT_EQ(two[1], 0xF6);

    MemoryImage other;
    other.writeBytes(16384 + 10, 1, &byte);
    EXPECT_FALSE(other.isChunkAllocated(0));
    EXPECT_TRUE(other.isChunkAllocated(1));
    uint8_t first;
    other.readBytes(0, 1, &first);
    EXPECT_EQ(first, 0xF6);
}

TEST(MemoryImage, WriteSpanningChunksAllocatesEachAndTheBoundaryChunk) {
    MemoryImage image;
    std::vector<uint8_t> data(30000, 7);
    ASSERT_TRUE(image.writeBytes(10000, 30000, data.data()));
    // Bytes 10000 to 39999 touch chunks 0, 1 and 2, so the end is 3.
    EXPECT_EQ(image.allocatedChunkEnd(), 3u);
    std::vector<uint8_t> back(30000);
    image.readBytes(10000, 30000, back.data());
    EXPECT_EQ(back, data);

    // An end exactly on a chunk boundary allocates the chunk that starts there.
    MemoryImage boundary;
    std::vector<uint8_t> chunk(16384, 1);
    boundary.writeBytes(0, 16384, chunk.data());
    EXPECT_EQ(boundary.allocatedChunkEnd(), 2u);
}

TEST(MemoryImage, TableGrowsPastTwoMegabytesKeepingEntries) {
    MemoryImage image;
    uint8_t byte = 9;
    image.writeBytes(0, 1, &byte);
    const uint8_t* firstChunk = image.chunkAt(0);
    EXPECT_EQ(image.chunkCapacity(), 256u);
    image.writeBytes(128 * 16384, 1, &byte);
    EXPECT_EQ(image.chunkCapacity(), 384u);
    // Growing the table must not move chunk data: the pointer taken earlier still matches.
    EXPECT_EQ(image.chunkAt(0), firstChunk);
    uint8_t back = 0;
    image.readBytes(0, 1, &back);
    EXPECT_EQ(back, 9);
}

TEST(MemoryImage, ClearLeavesAnEmptyImage) {
    MemoryImage image;
    std::vector<uint8_t> data(40000, 3);
    image.writeBytes(0, 40000, data.data());
    image.markPresent();
    image.clear();
    EXPECT_FALSE(image.isPresent());
    EXPECT_EQ(image.size(), 0u);
    EXPECT_EQ(image.chunkCapacity(), 0u);
    EXPECT_EQ(image.allocatedChunkEnd(), 0u);
    EXPECT_FALSE(image.fat().isLoaded());
    uint8_t byte = 0;
    image.readBytes(100, 1, &byte);
    EXPECT_EQ(byte, 0xF6);
}

} // namespace
