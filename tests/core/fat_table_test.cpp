// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/memory_image.h"

#include "image/cluster_chain.h"
#include "image_builder.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Checks how a FAT12 floppy image's boot sector and allocation table are decoded, edited and
// written back. Each test fills a TestImage, copies it into a MemoryImage, then compares geometry,
// entries, free counts or raw bytes with values worked out by hand. Edits through fat() change the
// decoded table, and flushFat or writeFatChanges carries them into the image bytes. The literal
// offsets, such as 512 for the first FAT and 4608 for its length, hold for the 1.44 MB layout that
// a plain TestImage uses here.
struct GeometryCase {
    const char* name;
    TestLayout layout;
    uint16_t fatOffset, fatBytes, rootOffset, dataOffset;
    uint32_t clusterBytes;
    // Three different limits: all clusters the disk's sectors would make, those left after the
    // system area, and the entries the FAT has room for. The last can exceed the others, so an
    // entry may exist for a cluster that doesn't.
    uint16_t clusterCount, dataClusterCount, fatEntryCount;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name on failure instead of
// a dump of the struct's bytes.
void PrintTo(const GeometryCase& c, std::ostream* out) { *out << c.name; }

class Geometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, DerivedFromTheBootSector) {
    const GeometryCase& c = GetParam();
    MemoryImage image;
    TestImage(c.layout).loadInto(image);
    ASSERT_TRUE(image.loadFat());
    EXPECT_EQ(image.geometry().fatOffset, c.fatOffset);
    EXPECT_EQ(image.geometry().fatBytes, c.fatBytes);
    EXPECT_EQ(image.geometry().rootOffset, c.rootOffset);
    EXPECT_EQ(image.geometry().dataOffset, c.dataOffset);
    EXPECT_EQ(image.geometry().clusterBytes, c.clusterBytes);
    EXPECT_EQ(image.geometry().clusterCount, c.clusterCount);
    EXPECT_EQ(image.geometry().dataClusters, c.dataClusterCount);
    EXPECT_EQ(image.fat().entryCount(), c.fatEntryCount);
}

// For the first case, two FATs of 4608 bytes after the boot sector put the root at 512 + 9216 =
// 9728, and 7168 bytes of root put the data at 16896, which is sector 33. That leaves 2880 - 33 =
// 2847 data clusters, while 4608 bytes hold 4608 * 2 / 3 = 3072 twelve-bit entries.
INSTANTIATE_TEST_SUITE_P(WorkedValues, Geometry,
                         testing::Values(GeometryCase{"floppy1440", layout1440, 512, 4608, 9728,
                                                      16896, 512, 2880, 2847, 3072},
                                         GeometryCase{"floppy720", layout720, 512, 1536, 3584, 7168,
                                                      1024, 720, 713, 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FatTable, TwelveBitEntriesDecodeAndEncodeBackToTheSameBytes) {
    TestImage test;
    // Two entries share three bytes. F0 FF FF gives 0xFF0 and 0xFFF, and 03 40 00 gives 0x003 and
    // 0x004. The end mark 0xFFF is widened to 0xFFFF on reading, but 0xFF0 stays 0x0FF0.
    const uint8_t raw[6] = {0xF0, 0xFF, 0xFF, 0x03, 0x40, 0x00};
    std::copy(raw, raw + 6, test.bytes.begin() + 512);
    MemoryImage image;
    test.loadInto(image);
    ASSERT_TRUE(image.loadFat());
    EXPECT_EQ(image.fat().entry(0), 0x0FF0);
    EXPECT_EQ(image.fat().entry(1), 0xFFFF);
    EXPECT_EQ(image.fat().entry(2), 0x0003);
    EXPECT_EQ(image.fat().entry(3), 0x0004);

    // Damage the stored bytes, then let the table write them back.
    std::vector<uint8_t> zeros(6, 0);
    image.writeBytes(512, 6, zeros.data());
    ASSERT_TRUE(image.flushFat());
    uint8_t back[6];
    image.readBytes(512, 6, back);
    EXPECT_TRUE(std::equal(raw, raw + 6, back));
}

TEST(FatTable, BadClusterMarkEndsChainsAndCountsAsAllocated) {
    TestImage test;
    test.setFat(2, 0xFF7);
    MemoryImage image;
    test.loadInto(image);
    ASSERT_TRUE(image.loadFat());
    EXPECT_EQ(image.fat().entry(2), 0xFFF7);
    EXPECT_EQ(image.fat().chainLength(2), 1u);
    EXPECT_EQ(image.freeBytes(), 2846u * 512);
    EXPECT_EQ(image.fat().findFree(), 3);
}

TEST(FatTable, EntriesPastTheTableAreRefused) {
    MemoryImage image;
    TestImage().loadInto(image);
    ASSERT_TRUE(image.loadFat());
    // Past the table is no answer at all, which can't be taken for a free cluster.
    EXPECT_EQ(image.fat().entry(image.fat().entryCount()), std::nullopt);
    EXPECT_FALSE(image.fat().setEntry(image.fat().entryCount(), 5));
}

TEST(FatTable, FirstFreeClusterFollowsChanges) {
    TestImage test;
    for (uint16_t c = 2; c <= 9; ++c)
        test.setFat(c, c == 9 ? 0xFFF : c + 1);
    MemoryImage image;
    test.loadInto(image);
    ASSERT_TRUE(image.loadFat());
    EXPECT_EQ(image.fat().firstFree(), 10);
    image.fat().setEntry(5, 0);
    EXPECT_EQ(image.fat().firstFree(), 5);
    EXPECT_EQ(image.fat().findFree(), 5);
    // Filling the gap again must move the first free cluster past 6 to 9, which are still in use,
    // and not just to 6.
    image.fat().setEntry(5, 0xFFFF);
    EXPECT_EQ(image.fat().firstFree(), 10);
}

TEST(FatTable, FreeSpaceAndUsedDataEnd) {
    // The figures are asked for without calling loadFat first. A blank disk has 2847 * 512 =
    // 1457664 bytes free, and its used part ends where the data area starts.
    MemoryImage blank;
    TestImage().loadInto(blank);
    EXPECT_EQ(blank.freeBytes(), 1457664u);
    EXPECT_EQ(blank.usedDataEnd(), 16896u);

    TestImage test;
    test.setFat(2, 0xFFF);
    test.setFat(40, 0xFFF);
    MemoryImage image;
    test.loadInto(image);
    // Cluster numbers start at 2, so cluster 40 is the 39th and ends 39 * 512 bytes into the data
    // area. The free clusters between 2 and 40 don't lower the end.
    EXPECT_EQ(image.usedDataEnd(), 16896u + 39 * 512);
    EXPECT_EQ(image.freeBytes(), 2845u * 512);
}

TEST(FatTable, RangeInUseCountsTheSystemAreaAndTheClusterAfterTheRange) {
    TestImage test;
    uint32_t track = 18 * 512;
    // The cluster right after a data track holds data; the track's own are free.
    uint32_t trackStart = 2 * track; // a whole track inside the data area
    // With these numbers, (18432 + 9216 - 16896) / 512 + 2 = 23, the cluster that starts exactly
    // where the track ends.
    uint16_t following = uint16_t((trackStart + track - test.dataOffset()) / 512 + 2);
    test.setFat(following, 0xFFF);
    MemoryImage image;
    test.loadInto(image);
    EXPECT_EQ(image.isRangeInUse(0, 0, track), 1u);
    EXPECT_EQ(image.isRangeInUse(track, track, track), 1u); // FATs and root
    EXPECT_EQ(image.isRangeInUse(trackStart, trackStart, track), 1u);
    EXPECT_EQ(image.isRangeInUse(trackStart + track, trackStart + track, track), 1u);
    EXPECT_EQ(image.isRangeInUse(5 * track, 5 * track, track), 0u);
}

TEST(FatTable, FlushWritesEveryCopyAlike) {
    MemoryImage image;
    TestImage().loadInto(image);
    ASSERT_TRUE(image.loadFat());
    image.fat().setEntry(2, 3);
    image.fat().setEntry(3, 0xFFFF);
    ASSERT_TRUE(image.flushFat());
    std::vector<uint8_t> first(4608), second(4608);
    image.readBytes(512, 4608, first.data());
    image.readBytes(512 + 4608, 4608, second.data());
    EXPECT_EQ(first, second);
    // Entry 2 holds 0x003 and entry 3 holds 0xFFF, so the middle byte takes a zero nibble from the
    // first and an F from the second.
    EXPECT_EQ(first[3], 0x03);
    EXPECT_EQ(first[4], 0xF0);
    EXPECT_EQ(first[5], 0xFF);
}

// Writing only the changed entries must leave the same bytes as writing the whole table,
// the free count must follow every change, and an undone change must not lose entries
// that were changed before it began and not yet written.
TEST(FatTable, ChangedEntriesAloneAreWrittenAndCounted) {
    MemoryImage image;
    TestImage().loadInto(image);
    ASSERT_TRUE(image.loadFat());
    FatTable& table = image.fat();
    uint32_t free = table.freeClusters();
    auto fatBytes = [&image](uint32_t copy) {
        std::vector<uint8_t> bytes(4608);
        image.readBytes(512 + copy * 4608, 4608, bytes.data());
        return bytes;
    };
    // Odd and even entries, a chain end and a bad mark, one entry freed again.
    for (uint32_t cluster : {5u, 6u, 7u, 700u})
        table.setEntry(cluster, uint16_t(cluster + 1));
    table.setEntry(8, 0xFFFF);
    table.setEntry(9, 0xFFF7);
    table.setEntry(700, 0);
    // Clusters 5 to 9 remain allocated, the bad mark included, and 700 went out and came back, so
    // the net change is five.
    EXPECT_EQ(table.freeClusters(), free - 5);
    ASSERT_TRUE(image.writeFatChanges());
    std::vector<uint8_t> changedOnly = fatBytes(0);
    EXPECT_EQ(fatBytes(1), changedOnly);
    ASSERT_TRUE(image.flushFat());
    EXPECT_EQ(fatBytes(0), changedOnly);

    table.setEntry(20, 0xFFFF); // not written before the change below
    image.beginChange();
    table.setEntry(30, 0xFFFF);
    // This writes entry 20 along with 30. The undo takes both back out of the stored bytes, so 20
    // must again count as unwritten or the next write would skip it.
    ASSERT_TRUE(image.writeFatChanges());
    image.undoChange();
    EXPECT_EQ(table.freeClusters(), free - 6);
    ASSERT_TRUE(image.writeFatChanges());
    // Decoding the stored bytes in a fresh image proves they are right, which asking the live
    // table would not. Only the first FAT copy is carried over.
    MemoryImage reread;
    TestImage().loadInto(reread);
    std::vector<uint8_t> bytes = fatBytes(0);
    reread.writeBytes(512, 4608, bytes.data());
    ASSERT_TRUE(reread.loadFat());
    EXPECT_EQ(reread.fat().entry(20), 0xFFFF);
    EXPECT_EQ(reread.fat().entry(30), 0u);
    EXPECT_EQ(reread.fat().entry(9), 0xFFF7);
    EXPECT_EQ(reread.fat().freeClusters(), table.freeClusters());
}

TEST(FatTable, ChainsAreReadOnlyWhenWellFormed) {
    TestImage test;
    test.setFat(2, 3);
    test.setFat(3, 0xFFF); // a good chain of two
    test.setFat(4, 5);
    test.setFat(5, 4); // a loop
    test.setFat(6, 0); // a link to a free entry follows
    test.setFat(7, 6);
    // Entry 3000 still exists in the table of 3072, but the last data cluster is 2848, so a check
    // against the table size alone would let it through.
    test.setFat(8, 3000); // past the data area
    test.bytes[test.clusterOffset(2)] = 'A';
    test.bytes[test.clusterOffset(3)] = 'B';
    MemoryImage image;
    test.loadInto(image);

    auto chain = readChain(image, 2);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->size(), 1024u);
    EXPECT_EQ((*chain)[0], 'A');
    EXPECT_EQ((*chain)[512], 'B');

    EXPECT_EQ(readChain(image, 2, 600)->size(), 600u);
    EXPECT_FALSE(readChain(image, 2, 1025)); // a size the chain can't cover

    // In turn: the two reserved numbers, the loop, the link to a free entry, the link past the
    // data, the first cluster past the end, and an end mark used as a start.
    for (uint16_t start : {uint16_t(0), uint16_t(1), uint16_t(4), uint16_t(7), uint16_t(8),
                           uint16_t(2849), uint16_t(0xFFFF)}) {
        EXPECT_FALSE(readChain(image, start)) << "start " << start;
    }
}

TEST(FatTable, BootSectorFieldsThatBreakTheGeometryAreRefused) {
    struct Damage {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    const Damage damages[] = {
        {"zero sectors per cluster", 13, 0}, {"zero bytes per sector", 12, 0},
        {"zero reserved sectors", 14, 0},    {"zero FATs", 16, 0},
        {"zero sectors per FAT", 22, 0},     {"zero total sectors", 20, 0},
        {"FAT area past 64 KB", 23, 0x7F},
    };
    for (const Damage& d : damages) {
        TestImage test;
        test.bytes[d.offset] = d.value;
        // The total is a 16-bit field, and 2880 is 0x0B40, so both bytes must be cleared to make
        // it zero.
        if (d.offset == 20) test.bytes[19] = 0;
        MemoryImage image;
        test.loadInto(image);
        EXPECT_FALSE(image.loadFat()) << d.what;
        EXPECT_EQ(image.freeBytes(), 0u) << d.what;
        EXPECT_FALSE(image.mount()) << d.what;
    }
}

} // namespace
