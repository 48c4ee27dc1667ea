// SPDX-License-Identifier: GPL-3.0-or-later
// The sector map file: what we write reads back, other tools' maps read as they mean, and
// a damaged map is refused with the line that is wrong.

#include "floppy/sector_map.h"

#include <gtest/gtest.h>

namespace {

TEST(SectorMapTest, WrittenMapReadsBackSectorForSector) {
    SectorMap map(2880, SectorState::good);
    map.set(19, 1, SectorState::bad);
    map.set(362, 2, SectorState::bad);
    map.set(2000, 18, SectorState::untried);
    std::string text = map.mapfileText({"made by a test"}, true);
    EXPECT_EQ(text.rfind("# made by a test\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n0x00002600  0x00000200  -\n"), std::string::npos) << text;

    SectorMap back;
    ASSERT_TRUE(parseMapfile(text, back));
    ASSERT_EQ(back.sectorCount(), 2880u);
    for (uint32_t s = 0; s < 2880; ++s)
        ASSERT_EQ(back.state(s), map.state(s)) << s;
    EXPECT_EQ(back.sectorsToRead().size(), 21u);
    EXPECT_FALSE(back.complete());
}

TEST(SectorMapTest, LineBreaksInACommentStayInsideComments) {
    // The comment names the image, and a path may hold line breaks.
    SectorMap map(720, SectorState::good);
    map.set(5, 1, SectorState::bad);
    std::string text = map.mapfileText({"Sector map of /tmp/a\n0x0 0x200 -\rb.img"}, true);
    EXPECT_EQ(text.rfind("# Sector map of /tmp/a\n# 0x0 0x200 -\n# b.img\n", 0), 0u) << text;
    SectorMap back;
    ASSERT_TRUE(parseMapfile(text, back));
    ASSERT_EQ(back.sectorCount(), 720u);
    EXPECT_EQ(back.count(SectorState::bad), 1u);
    EXPECT_EQ(back.state(5), SectorState::bad);
}

TEST(SectorMapTest, BlocksOfOtherSizesAndStatusesGiveTheWorstStateOfEachSector) {
    // Decimal and hex numbers; a block ending inside a sector; the statuses other tools
    // write for blocks they have only partly tried.
    SectorMap map;
    ASSERT_TRUE(parseMapfile("# a comment\n"
                             "  0x800  ?  2\n"
                             "0 1000 +\n"
                             "1000 24 ?\n"       // sector 1 partly read: not read
                             "0x400 0x200 *\n"   // sector 2: bad
                             "0x600 0x200 /\r\n" // sector 3: bad
                             "0x800 0x300 +\n",  // sector 4 whole, sector 5 only half
                             map));
    ASSERT_EQ(map.sectorCount(), 6u);
    const SectorState expected[] = {SectorState::good, SectorState::untried, SectorState::bad,
                                    SectorState::bad,  SectorState::good,    SectorState::untried};
    for (uint32_t s = 0; s < 6; ++s)
        EXPECT_EQ(map.state(s), expected[s]) << s;
}

// An interrupted run's map: its last line cut short is dropped, and a map that ends
// early covers what it covers (the reader counts the rest as not tried).
TEST(SectorMapTest, AMapCutShortIsTakenAsFarAsItGoes) {
    SectorMap map;
    ASSERT_TRUE(parseMapfile("0x400 ? 1\n0x0 0x400 +\n0x400 0x2", map));
    ASSERT_EQ(map.sectorCount(), 2u);
    EXPECT_TRUE(map.complete());
    // The same line with its line end is a damaged map.
    EXPECT_EQ(parseMapfile("0x400 ? 1\n0x0 0x400 +\n0x400 0x2\n", map).failure,
              Failure::badSectorMap);
}

TEST(SectorMapTest, DamagedMapsAreRefusedWithTheLine) {
    struct Case {
        const char* what;
        const char* text;
        const char* detail;
    };
    const Case cases[] = {
        {"no blocks", "# nothing\n0 +\n", "it lists no blocks"},
        {"a gap", "0 + 1\n0 0x200 +\n0x400 0x200 -\n", "line 3"},
        {"an overlap", "0 + 1\n0 0x400 +\n0x200 0x200 -\n", "line 3"},
        {"an unknown status", "0 + 1\n0 0x200 x\n", "unknown status 'x'"},
        {"a negative size", "0 + 1\n0 -512 +\n", "line 2"},
        {"a huge block", "0 + 1\n0 0xFFFFFFFFFFFF +\n", "larger than any disk"},
        {"words missing", "0 + 1\n0 +\n", "line 2"},
        {"no state line", "garbage\n", "line 1"},
    };
    for (const Case& c : cases) {
        SectorMap map;
        Result result = parseMapfile(c.text, map);
        EXPECT_EQ(result.failure, Failure::badSectorMap) << c.what;
        EXPECT_NE(result.detail.find(c.detail), std::string::npos)
            << c.what << ": " << result.detail;
    }
}

} // namespace
