// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/memory_image.h"

#include "fs_test_support.h"
#include "image_builder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Builds small FAT12 images entry by entry, mounts them in a MemoryImage and checks which entries
// the directory tree keeps, how it sorts them and where navigation leads. The usual path runs from
// a TestImage through loadInto() to listCurrent(), whose result names() reduces to strings.
// listCurrent() mounts again before it lists, and the navigation tests need that repeated mount to
// leave the current directory as it was. The sort orders are checked twice: against lists written
// out by hand, and against a separate comparison that spells out each key's fields.
std::vector<FileEntry> listCurrent(FatVolume& image, uint8_t key = sortByName) {
    EXPECT_TRUE(image.mount());
    return image.fileList(key);
}

// Keeps the listing's order, so one comparison of vectors checks both which entries are there and
// how they are sorted.
std::vector<std::string> names(const std::vector<FileEntry>& entries) {
    std::vector<std::string> result;
    for (const FileEntry& e : entries)
        result.push_back(e.displayName);
    return result;
}

// A missing path is recorded as a failure but doesn't stop the test: the empty string stands in,
// so the optional is not read without a value.
std::string currentPath(FatVolume& image) {
    std::optional<std::string> path = image.currentPath();
    EXPECT_TRUE(path);
    return path.value_or("");
}

// Root: a label, a deleted entry, two files, a long-name piece, DOCS\OLD below.
TestImage sampleTree() {
    TestImage test;
    // Attribute 0x08 marks a volume label, 0x10 a directory and 0x20 an ordinary file with its
    // archive bit set.
    test.putRootEntry(0, "MYDISK     ", 0x08);
    // A first byte of 0xE5 marks a deleted entry; the rest of the name is still in place and must
    // not be listed.
    test.putRootEntry(1, "\xE5OLDFILETXT", 0x20, 0, 10);
    test.putRootEntry(2, "Bxyz       ", 0x0F); // a long-name piece
    test.putRootEntry(3, "COMMAND COM", 0x20, 0, 3000, 0x1C21, 0x6000);
    test.putRootEntry(4, "README     ", 0x20, 0, 100, 0x1C21, 0x5000);
    test.putRootEntry(5, "DOCS       ", 0x10, 2);
    test.makeDirectoryCluster(2, 0);
    // Entries are 32 bytes long and the dot entries take the first two, so 64 is the first free
    // place in a subdirectory.
    test.putEntry(test.clusterOffset(2) + 64, "OLD        ", 0x10, 3, 0);
    test.makeDirectoryCluster(3, 2);
    test.putEntry(test.clusterOffset(3) + 64, "NOTES   TXT", 0x20, 0, 5);
    return test;
}

TEST(DirectoryTree, RootSkipsDeletedEntriesAndLongNamesAndKeepsTheLabel) {
    MemoryImage image;
    sampleTree().loadInto(image);
    ASSERT_TRUE(image.mount());
    // Five of the six entries read as used, but the label and the long-name piece become no nodes:
    // three remain.
    EXPECT_EQ(image.tree().root().size(), 3u);
    EXPECT_EQ(names(listCurrent(image)),
              (std::vector<std::string>{"docs", "command.com", "readme"}));
    ASSERT_TRUE(image.label());
    EXPECT_EQ(*image.label(), "MYDISK     ");
}

TEST(DirectoryTree, LongNamePiecesAloneLeaveNoLabel) {
    TestImage test;
    // 0x0F contains the label bit 0x08, so a test of that bit alone would take this piece for the
    // disk's label.
    test.putRootEntry(0, "Alongname  ", 0x0F);
    test.putRootEntry(1, "LONGNA~1TXT", 0x20);
    MemoryImage image;
    test.loadInto(image);
    EXPECT_FALSE(image.label());
    EXPECT_EQ(image.listEntryCount(), 1u);
}

TEST(DirectoryTree, OnlyTheRootHoldsTheLabel) {
    // An entry with the label bit in a subdirectory, read after the root's label: it
    // neither replaces the label (which a label change would then never reach) nor lists.
    TestImage test = sampleTree();
    // Offset 96 is the fourth slot: two dot entries, then NOTES.TXT at 64, then this one.
    test.putEntry(test.clusterOffset(3) + 96, "STRAY      ", 0x08, 0, 0);
    MemoryImage image;
    test.loadInto(image);
    ASSERT_TRUE(image.label());
    EXPECT_EQ(*image.label(), "MYDISK     ");
    ASSERT_TRUE(image.enterDirectory(recordNamed(image, "docs").nodeIndex));
    ASSERT_TRUE(image.enterDirectory(recordNamed(image, "old").nodeIndex));
    EXPECT_EQ(names(listCurrent(image)), (std::vector<std::string>{"..", "notes.txt"}));
}

TEST(DirectoryTree, AZeroFirstByteEndsTheDirectory) {
    TestImage test;
    test.putRootEntry(0, "FIRST      ", 0x20);
    test.putRootEntry(1, "SECOND     ", 0x20);
    // Slot 1 begins 32 bytes into the root. Clearing its first byte turns SECOND into the end
    // mark, while THIRD behind it stays intact: it would be listed if the scan merely skipped the
    // slot.
    test.bytes[test.rootOffset() + 32] = 0;
    test.putRootEntry(2, "THIRD      ", 0x20);
    MemoryImage image;
    test.loadInto(image);
    EXPECT_EQ(names(listCurrent(image)), (std::vector<std::string>{"first"}));
}

TEST(DirectoryTree, SubdirectoriesListTheirParentFirstAndNavigate) {
    MemoryImage image;
    sampleTree().loadInto(image);
    std::vector<FileEntry> root = listCurrent(image);
    // DOCS is the last entry on the disk, but directories sort before files, so it is the first
    // one listed.
    ASSERT_TRUE(image.enterDirectory(root[0].nodeIndex));
    EXPECT_EQ(currentPath(image), "\\docs");

    // Without sorting, the positions are those on the disk: the parent entry, then OLD.
    std::vector<FileEntry> docs = listCurrent(image, sortNone);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_STREQ(docs[0].displayName, "..");
    // The index is not the position in the listing: ".." is listed first and still has index 1.
    // Navigation must use nodeIndex.
    EXPECT_EQ(docs[0].nodeIndex, 1u);
    EXPECT_EQ(docs[0].isDirectory, 1u);

    ASSERT_TRUE(image.enterDirectory(docs[1].nodeIndex));
    EXPECT_EQ(currentPath(image), "\\docs\\old");
    EXPECT_EQ(names(listCurrent(image)), (std::vector<std::string>{"..", "notes.txt"}));

    EXPECT_TRUE(image.goUp());
    EXPECT_EQ(currentPath(image), "\\docs");
    EXPECT_TRUE(image.goUp());
    EXPECT_EQ(currentPath(image), "\\");
    // At the root there is nowhere to go: the call fails and the current directory stays the root.
    EXPECT_FALSE(image.goUp());
    EXPECT_FALSE(image.enterDirectory(1)); // a file
    EXPECT_TRUE(image.tree().inRoot());
}

TEST(DirectoryTree, SortOrders) {
    TestImage test;
    // BETA and ALPHA tie in size and date, so the name decides by size, and the time (0x0050
    // before 0x0100) by date.
    test.putRootEntry(0, "BETA    TXT", 0x20, 0, 500, 0x2000, 0x0100);
    test.putRootEntry(1, "ALPHA   DOC", 0x20, 0, 500, 0x2000, 0x0050);
    test.putRootEntry(2, "GAMMA   BAT", 0x20, 0, 20, 0x1000, 0x0000);
    test.putRootEntry(3, "ZDIR       ", 0x10, 2);
    test.putRootEntry(4, "ADIR       ", 0x10, 3);
    test.makeDirectoryCluster(2, 0);
    test.makeDirectoryCluster(3, 0);
    MemoryImage image;
    test.loadInto(image);
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(listCurrent(image, sortByName)),
              (Names{"adir", "zdir", "alpha.doc", "beta.txt", "gamma.bat"}));
    EXPECT_EQ(names(listCurrent(image, sortByType)),
              (Names{"adir", "zdir", "gamma.bat", "alpha.doc", "beta.txt"}));
    EXPECT_EQ(names(listCurrent(image, sortBySize)),
              (Names{"adir", "zdir", "gamma.bat", "alpha.doc", "beta.txt"}));
    EXPECT_EQ(names(listCurrent(image, sortByDate)),
              (Names{"adir", "zdir", "gamma.bat", "alpha.doc", "beta.txt"}));
    // Without a key even the directories stay where the disk has them, after the files.
    EXPECT_EQ(names(listCurrent(image, sortNone)),
              (Names{"beta.txt", "alpha.doc", "gamma.bat", "zdir", "adir"}));
}

// The order of each key, written out field by field: directories first, bytes unsigned,
// a field ending at its first zero byte, ties broken by name and extension.
int referenceOrder(const FileEntry& a, const FileEntry& b, uint8_t key) {
    // This comes before the key is looked at, so a directory precedes a file under each sort.
    if (a.isDirectory != b.isDirectory) return a.isDirectory ? -1 : 1;
    auto field = [](const char* x, const char* y, size_t width) {
        for (size_t i = 0; i < width; ++i) {
            // Plain char may be signed; 0x84 would then be negative and sort before "A" instead of
            // after "Z".
            auto p = static_cast<unsigned char>(x[i]), q = static_cast<unsigned char>(y[i]);
            if (p != q) return p < q ? -1 : 1;
            // Both bytes are zero here, so what follows doesn't count: "AB", zero, "X" equals
            // "AB", zero, "Y".
            if (p == 0) break;
        }
        return 0;
    };
    auto number = [](uint32_t x, uint32_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
    int order = 0;
    if (key == sortBySize) order = number(a.size, b.size);
    // The date fills the upper 16 bits, so the time matters only within one day: 0x2000 with time
    // 4 gives 0x20000004, above 0x1000 with time 9, which gives 0x10000009.
    if (key == sortByDate)
        order = number(uint32_t(a.date) << 16 | a.time, uint32_t(b.date) << 16 | b.time);
    // By type the extension is compared before the name; for the other keys it is the last
    // tie-break.
    if (key == sortByType && !order) order = field(a.ext, b.ext, 3);
    if (!order) order = field(a.name, b.name, 8);
    if (!order && key != sortByType) order = field(a.ext, b.ext, 3);
    return order;
}

TEST(DirectoryTree, EveryKeyOrdersAsItsFieldsSay) {
    // Ties in every field, names that differ only after a zero byte, bytes above 0x7F.
    using namespace std::string_literals;
    // The names are std::string because two of them hold a zero byte, at which a plain C string
    // would end.
    const struct {
        std::string name11;
        uint8_t attributes;
        uint32_t size;
        uint16_t date, time;
    } entries[] = {
        {"B       TXT", 0x20, 10, 0x2000, 5},
        {"A       TXT", 0x20, 10, 0x2000, 5},
        {"A       DOC", 0x20, 10, 0x1000, 9},
        {"AB"s + '\0' + "X    TXT", 0x20, 7, 0x2000, 5},
        {"AB"s + '\0' + "Y    TXT", 0x20, 7, 0x2000, 4},
        {"\x84LTER  TXT", 0x20, 0, 0x3000, 0},
        {"Z          ", 0x10, 0, 0x1000, 0},
        {"ALPHA   BIN", 0x20, 70000, 0x2000, 5},
        {"ALPHA      ", 0x20, 10, 0x2000, 6},
        {"ALPH\x99   TXT", 0x20, 10, 0x1FFF, 5},
    };
    TestImage test;
    uint32_t slot = 0;
    for (const auto& e : entries)
        test.putRootEntry(slot++, e.name11, e.attributes, e.attributes == 0x10 ? 2 : 0, e.size,
                          e.date, e.time);
    test.makeDirectoryCluster(2, 0);
    MemoryImage image;
    test.loadInto(image);
    for (uint8_t key : {sortByName, sortByType, sortBySize, sortByDate}) {
        SCOPED_TRACE(char(key));
        std::vector<FileEntry> listed = listCurrent(image, key);
        // Checked first, since a listing that lost entries could still be in order.
        ASSERT_EQ(listed.size(), std::size(entries));
        // Comparing neighbours is enough for a consistent order. Equality is allowed because the
        // two names that differ only after their zero byte tie by name, type and size.
        for (size_t i = 1; i < listed.size(); ++i)
            EXPECT_LE(referenceOrder(listed[i - 1], listed[i], key), 0)
                << listed[i - 1].displayName << " before " << listed[i].displayName;
    }
}

TEST(DirectoryTree, DisplayNames) {
    // Eight characters, a dot, three characters and the closing zero make 13.
    char buffer[13];
    formatDisplayName(buffer, "COMMAND ", "COM");
    EXPECT_STREQ(buffer, "command.com");
    formatDisplayName(buffer, "README  ", "   ");
    EXPECT_STREQ(buffer, "readme");
    formatDisplayName(buffer, "..      ", "   ");
    EXPECT_STREQ(buffer, "..");
    // The literal is split because a hex escape takes in every hex digit after it: "\x82B" would
    // be read as one number.
    formatDisplayName(buffer,
                      "A1_\x82"
                      "B   ",
                      "T\x99 ");
    EXPECT_STREQ(buffer, "a1_\x82"
                         "b.t\x99"); // only A to Z change case
    formatDisplayName(buffer, "\x05XTRA   ", "TXT");
    EXPECT_STREQ(buffer, "\xE5xtra.txt"); // 0x05 first stands for a first byte 0xE5
}

TEST(DirectoryTree, DeepPathsAreEnteredWhole) {
    // A chain of nested directories, each named with eight letters: "\\dddddddd" nine
    // characters a level, eleven levels: a path of 99 characters.
    TestImage test;
    test.putRootEntry(0, "DDDDDDDD   ", 0x10, 2);
    // Clusters 2 to 11 each hold one directory that points to the next cluster; the first has
    // parent 0, which stands for the root.
    for (uint16_t level = 0; level < 10; ++level) {
        uint16_t cluster = uint16_t(2 + level);
        test.makeDirectoryCluster(cluster, level ? cluster - 1 : 0);
        test.putEntry(test.clusterOffset(cluster) + 64, "DDDDDDDD   ", 0x10, cluster + 1, 0);
    }
    // The last directory holds just its dot entries, which ends the chain.
    test.makeDirectoryCluster(12, 11);
    MemoryImage image;
    test.loadInto(image);
    ASSERT_TRUE(image.enterDirectory(0));
    int entered = 1;
    // Index 2 is the first entry after the dot entries. Cluster 12 has none there, so the loop
    // ends after ten more levels, eleven in all.
    while (image.enterDirectory(2))
        ++entered;
    EXPECT_EQ(entered, 11);
    std::string path = image.currentPath().value_or("");
    EXPECT_EQ(path.size(), 99u);
    EXPECT_EQ(path.substr(path.size() - 18), "\\dddddddd\\dddddddd");
    // Back up level by level to the root.
    for (int up = 1; up < entered; ++up)
        ASSERT_TRUE(image.goUp());
    // Ten steps up from level eleven leave the first level, not the root.
    EXPECT_EQ(image.currentPath(), "\\dddddddd");
}

TEST(DirectoryTree, EmptySubdirectoryClusterIsDamagedAndTheRestIsRead) {
    TestImage test;
    test.putRootEntry(0, "EMPTY      ", 0x10, 2);
    // 0xFFF ends a FAT12 chain, so the directory has a valid cluster and only its content is at
    // fault.
    test.setFat(2, 0xFFF); // its cluster is all zeros: not even dot entries
    test.putRootEntry(1, "README  TXT", 0x20, 0, 0);
    MemoryImage image;
    test.loadInto(image);
    ASSERT_TRUE(image.mount());
    std::vector<FileEntry> list = image.fileList(sortNone);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].isDirectory);
    EXPECT_EQ(list[0].damage, "it holds no entry");
    EXPECT_EQ(list[1].damage, "");
    // The damaged directory is still listed, with its reason, but can't be entered.
    EXPECT_FALSE(image.enterDirectory(list[0].nodeIndex));
    ASSERT_EQ(image.tree().damaged().size(), 1u);
    EXPECT_EQ(damageText(image.tree().damaged()[0]),
              "the directory \\empty can't be read: it holds no entry");
    EXPECT_EQ(image.tree().damaged()[0].levels, std::vector<uint32_t>{0});
}

} // namespace
