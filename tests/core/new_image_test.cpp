// SPDX-License-Identifier: GPL-3.0-or-later
// New blank images: the layout table and the boot sector.

#include "fs_test_support.h"

#include "image/image_file.h"
#include "image/memory_image.h"
#include "image/new_image.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds blank images from rows of the disk format table and checks the bytes that come out. One
// row is examined field by field, from the boot sector through both FATs and the root to the data
// area. The others are checked for the values that differ between formats, and each row must also
// mount as an empty disk. The last test shows that two boot sectors built at different seconds
// differ in the serial number alone.
TEST(NewImage, HighDensityBytes) {
    MemoryImage image;
    ASSERT_TRUE(newImage(image, 13));
    EXPECT_EQ(image.size(), 1474560u);
    EXPECT_TRUE(image.isPresent());
    std::vector<uint8_t> b = imageBytes(image);
    const uint8_t head[] = {0xEB, 0x3C, 0x90, 'M', 'O', 'R', 'V', 'E', 'L', '8', '3'};
    EXPECT_EQ(0, std::memcmp(b.data(), head, sizeof head));
    EXPECT_EQ(readLe16(&b[11]), 512);
    EXPECT_EQ(b[13], 1);
    EXPECT_EQ(readLe16(&b[14]), 1);
    EXPECT_EQ(b[16], 2);
    EXPECT_EQ(readLe16(&b[17]), 224);
    EXPECT_EQ(readLe16(&b[19]), 2880);
    EXPECT_EQ(b[21], 0xF0);
    EXPECT_EQ(readLe16(&b[22]), 9);
    EXPECT_EQ(readLe16(&b[24]), 18);
    EXPECT_EQ(readLe16(&b[26]), 2);
    EXPECT_EQ(b[38], 0x29);
    EXPECT_EQ(std::string(b.begin() + 43, b.begin() + 54), "NO NAME    ");
    EXPECT_EQ(std::string(b.begin() + 54, b.begin() + 62), "FAT12   ");
    const uint8_t program[] = {0x31, 0xC0, 0x8E, 0xD8, 0xBF, 0x60, 0x7C, 0x31,
                               0xDB, 0x8A, 0x05, 0x08, 0xC0, 0x74, 0x07, 0xB4,
                               0x0E, 0xCD, 0x10, 0x47, 0xEB, 0xF1, 0xEB, 0xFE};
    EXPECT_EQ(0, std::memcmp(&b[62], program, sizeof program));
    // The comparison runs to a terminating zero, so the text must end there in the sector as well.
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[96]),
                 "Morvel 0.82 from ZANTREK\r\nRemove this disk and press CTRL-ALT-SUP");
    EXPECT_EQ(b[510], 0x55);
    EXPECT_EQ(b[511], 0xAA);
    // The first FAT follows the one boot sector. The second starts 9 sectors later, at 512 + 9 *
    // 512 = 5120.
    for (uint32_t fat : {512u, 5120u}) {
        EXPECT_EQ(b[fat], 0xF0);
        EXPECT_EQ(b[fat + 1], 0xFF);
        EXPECT_EQ(b[fat + 2], 0xFF);
    }
    // Two FATs of 9 sectors end at 512 + 18 * 512 = 9728. The root's 224 entries of 32 bytes take
    // 7168 more, so data starts at 16896.
    EXPECT_TRUE(std::all_of(b.begin() + 9728, b.begin() + 16896, [](uint8_t x) { return x == 0; }));
    EXPECT_TRUE(std::all_of(b.begin() + 16896, b.end(), [](uint8_t x) { return x == 0xF6; }));
    // The system area is 33 sectors, and 2880 - 33 leaves 2847 clusters of one sector each.
    EXPECT_EQ(image.freeBytes(), 2847u * 512);
    EXPECT_EQ(image.listEntryCount(), 0u);
    EXPECT_FALSE(image.label());
    // 18432 is 36 sectors, both tracks of the first cylinder, and covers the 16896 bytes in use.
    EXPECT_EQ(truncatedImageLength(image), 18432u);
}

// The expected values for one row of the format table. A freeBytes of 0 means that the free space
// isn't checked for that row.
struct FormatCase {
    const char* rowName;
    uint32_t row;
    uint8_t sectorsPerCluster;
    uint16_t rootEntries;
    uint8_t media;
    uint16_t sectorsPerFat;
    uint32_t freeBytes;
};

class NewImageRows : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NewImageRows, DerivedParameters) {
    const FormatCase& c = GetParam();
    MemoryImage image;
    ASSERT_TRUE(newImage(image, c.row));
    std::vector<uint8_t> b = imageBytes(image);
    EXPECT_EQ(b[13], c.sectorsPerCluster);
    EXPECT_EQ(readLe16(&b[17]), c.rootEntries);
    EXPECT_EQ(b[21], c.media);
    EXPECT_EQ(readLe16(&b[22]), c.sectorsPerFat);
    EXPECT_EQ(image.size(), totalSectorsOf(diskFormats[c.row]) * 512);
    if (c.freeBytes) {
        EXPECT_EQ(image.freeBytes(), c.freeBytes);
    }
}

// For "k720" the 1440 sectors lose 1 for boot, 6 for the FATs and 7 for the root. The remaining
// 1426 make 713 clusters of 1024 bytes.
INSTANTIATE_TEST_SUITE_P(Offered, NewImageRows,
                         ::testing::Values(FormatCase{"k160", 0, 2, 112, 0xFD, 1, 0},
                                           FormatCase{"k180", 1, 2, 112, 0xFD, 1, 0},
                                           FormatCase{"k320", 4, 2, 112, 0xFD, 1, 0},
                                           FormatCase{"k360", 5, 2, 112, 0xFD, 2, 0},
                                           FormatCase{"k720", 8, 2, 112, 0xF9, 3, 713 * 1024},
                                           FormatCase{"k820", 10, 2, 112, 0xF9, 3, 0},
                                           FormatCase{"m1_2", 11, 1, 224, 0xF9, 7, 0},
                                           FormatCase{"m1_44", 13, 1, 224, 0xF0, 9, 2847 * 512},
                                           FormatCase{"m1_72", 19, 1, 224, 0xF0, 10, 0}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                             return info.param.rowName;
                         });

TEST(NewImage, EveryRowMountsAndRowsOutsideFail) {
    for (uint32_t row = 0; row < diskFormatCount; ++row) {
        MemoryImage image;
        ASSERT_TRUE(newImage(image, row)) << row;
        EXPECT_TRUE(image.mount()) << row;
        EXPECT_EQ(image.listEntryCount(), 0u);
    }
    MemoryImage image;
    // The count itself is the first row number past the table. The failed call must leave the
    // image marked as not present.
    EXPECT_FALSE(newImage(image, diskFormatCount));
    EXPECT_FALSE(image.isPresent());
    uint8_t sector[512];
    EXPECT_FALSE(buildBootSector(20, sector));
}

TEST(NewImage, SerialNumberFromTheTime) {
    uint8_t first[512], second[512];
    ASSERT_TRUE(buildBootSector(13, first));
    time_t start = std::time(nullptr);
    // Spins until the clock shows another second, so this test can take up to about one second.
    while (std::time(nullptr) == start) {
    }
    ASSERT_TRUE(buildBootSector(13, second));
    EXPECT_NE(readLe32(first + 39), readLe32(second + 39));
    // With the four serial bytes blanked in both, the rest must be identical.
    std::memset(first + 39, 0, 4);
    std::memset(second + 39, 0, 4);
    EXPECT_EQ(0, std::memcmp(first, second, 512));
}

} // namespace
