#include "image/memory_image.h"

#include "image_builder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<FileEntry> listCurrent(FatVolume& image, uint8_t key = sortByName) {
    std::vector<FileEntry> entries(image.listEntryCount());
    EXPECT_EQ(image.fillFileList(entries.data(), key), 1u);
    return entries;
}

std::vector<std::string> names(const std::vector<FileEntry>& entries) {
    std::vector<std::string> result;
    for (const FileEntry& e : entries) result.push_back(e.displayName);
    return result;
}

std::string currentPath(FatVolume& image) {
    char path[80];
    EXPECT_EQ(image.getCurrentPath(path, sizeof path), 1u);
    return path;
}

// Root: a label, a deleted entry, two files, a long-name piece, DOCS\OLD below.
TestImage sampleTree() {
    TestImage test;
    test.putRootEntry(0, "MYDISK     ", 0x08);
    test.putRootEntry(1, "\xE5OLDFILETXT", 0x20, 0, 10);
    test.putRootEntry(2, "Bxyz       ", 0x0F);  // a long-name piece
    test.putRootEntry(3, "COMMAND COM", 0x20, 0, 3000, 0x1C21, 0x6000);
    test.putRootEntry(4, "README     ", 0x20, 0, 100, 0x1C21, 0x5000);
    test.putRootEntry(5, "DOCS       ", 0x10, 2);
    test.makeDirectoryCluster(2, 0);
    test.putEntry(test.clusterOffset(2) + 64, "OLD        ", 0x10, 3, 0);
    test.makeDirectoryCluster(3, 2);
    test.putEntry(test.clusterOffset(3) + 64, "NOTES   TXT", 0x20, 0, 5);
    return test;
}

TEST(DirectoryTree, RootSkipsDeletedEntriesAndLongNamesAndKeepsTheLabel) {
    MemoryImage image;
    sampleTree().loadInto(image);
    ASSERT_EQ(image.mountTree(), 1u);
    EXPECT_EQ(image.rootCount, 3u);
    EXPECT_EQ(names(listCurrent(image)),
              (std::vector<std::string>{"docs", "command.com", "readme"}));
    char label[12];
    ASSERT_EQ(image.getLabel(label), 1u);
    EXPECT_STREQ(label, "MYDISK     ");
}

TEST(DirectoryTree, LongNamePiecesAloneLeaveNoLabel) {
    TestImage test;
    test.putRootEntry(0, "Alongname  ", 0x0F);
    test.putRootEntry(1, "LONGNA~1TXT", 0x20);
    MemoryImage image;
    test.loadInto(image);
    char label[12];
    EXPECT_EQ(image.getLabel(label), 0u);
    EXPECT_STREQ(label, "");
    EXPECT_EQ(image.listEntryCount(), 1u);
}

TEST(DirectoryTree, AZeroFirstByteEndsTheDirectory) {
    TestImage test;
    test.putRootEntry(0, "FIRST      ", 0x20);
    test.putRootEntry(1, "SECOND     ", 0x20);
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
    ASSERT_EQ(image.changeDirectory('4', root[0].nodeIndex), 1u);
    EXPECT_EQ(currentPath(image), "\\docs");

    std::vector<FileEntry> docs = listCurrent(image, sortNone);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_STREQ(docs[0].displayName, "..");
    EXPECT_EQ(docs[0].nodeIndex, 1u);
    EXPECT_EQ(docs[0].isDirectory, 1u);

    ASSERT_EQ(image.changeDirectory('4', docs[1].nodeIndex), 1u);
    EXPECT_EQ(currentPath(image), "\\docs\\old");
    EXPECT_EQ(names(listCurrent(image)), (std::vector<std::string>{"..", "notes.txt"}));

    EXPECT_EQ(image.changeDirectory('3', 0), 1u);
    EXPECT_EQ(currentPath(image), "\\docs");
    EXPECT_EQ(image.changeDirectory('3', 0), 1u);
    EXPECT_EQ(currentPath(image), "\\");
    EXPECT_EQ(image.changeDirectory('3', 0), 0u);
    EXPECT_EQ(image.changeDirectory('4', 1), 0u);  // a file
    EXPECT_EQ(image.changeDirectory('9', 0), 0u);
    EXPECT_EQ(image.currentNodes, image.rootNodes);
}

TEST(DirectoryTree, SortOrders) {
    TestImage test;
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
    EXPECT_EQ(names(listCurrent(image, sortNone)),
              (Names{"beta.txt", "alpha.doc", "gamma.bat", "zdir", "adir"}));
}

TEST(DirectoryTree, DisplayNames) {
    char buffer[13];
    FatVolume::formatDisplayName(buffer, "COMMAND ", "COM");
    EXPECT_STREQ(buffer, "command.com");
    FatVolume::formatDisplayName(buffer, "README  ", "   ");
    EXPECT_STREQ(buffer, "readme");
    FatVolume::formatDisplayName(buffer, "..      ", "   ");
    EXPECT_STREQ(buffer, "..");
    FatVolume::formatDisplayName(buffer, "A1_\x82" "B   ", "T\x99 ");
    EXPECT_STREQ(buffer, "a1_\x82" "b.t\x99");  // only A to Z change case
    FatVolume::formatDisplayName(buffer, "\x05XTRA   ", "TXT");
    EXPECT_STREQ(buffer, "\xE5xtra.txt");  // 0x05 first stands for a first byte 0xE5
}

TEST(DirectoryTree, DeepPathsAreEnteredWhole) {
    // A chain of nested directories, each named with eight letters: "\\dddddddd" nine
    // characters a level, eleven levels: a path of 99 characters.
    TestImage test;
    test.putRootEntry(0, "DDDDDDDD   ", 0x10, 2);
    for (uint16_t level = 0; level < 10; ++level) {
        uint16_t cluster = uint16_t(2 + level);
        test.makeDirectoryCluster(cluster, level ? cluster - 1 : 0);
        test.putEntry(test.clusterOffset(cluster) + 64, "DDDDDDDD   ", 0x10, cluster + 1, 0);
    }
    test.makeDirectoryCluster(12, 11);
    MemoryImage image;
    test.loadInto(image);
    ASSERT_EQ(image.changeDirectory('4', 0), 1u);
    int entered = 1;
    while (image.changeDirectory('4', 2)) ++entered;
    EXPECT_EQ(entered, 11);
    std::string path;
    ASSERT_TRUE(image.getCurrentPath(path));
    EXPECT_EQ(path.size(), 99u);
    EXPECT_EQ(path.substr(path.size() - 18), "\\dddddddd\\dddddddd");
    // A caller's fixed buffer that can't take the path gets nothing, never a cut path.
    char small[80] = "untouched";
    EXPECT_EQ(image.getCurrentPath(small, sizeof small), 0u);
    EXPECT_STREQ(small, "untouched");
    // Back up level by level to the root.
    for (int up = 1; up < entered; ++up) ASSERT_EQ(image.changeDirectory('3', 0), 1u);
    ASSERT_TRUE(image.getCurrentPath(path));
    EXPECT_EQ(path, "\\dddddddd");
}

TEST(DirectoryTree, EmptySubdirectoryClusterFailsTheMount) {
    TestImage test;
    test.putRootEntry(0, "EMPTY      ", 0x10, 2);
    test.setFat(2, 0xFFF);  // its cluster is all zeros: not even dot entries
    MemoryImage image;
    test.loadInto(image);
    EXPECT_EQ(image.mountTree(), 0u);
    EXPECT_EQ(image.listEntryCount(), 0u);
    EXPECT_EQ(image.rootNodes, nullptr);
}

}  // namespace
