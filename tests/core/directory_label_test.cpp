// SPDX-License-Identifier: GPL-3.0-or-later
// Directory creation and the volume label.

#include "fs_test_support.h"
#include "image_builder.h"
#include "test_support.h"

#include "image/cluster_chain.h"
#include "image/directory_create.h"
#include "image/image_summary.h"
#include "image/inject.h"
#include "image/memory_image.h"
#include "image/new_image.h"
#include "image/volume_label.h"
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class DirectoryTest : public ::testing::Test {
  protected:
    // A failed assertion here is fatal, so the test body is skipped and never runs on a half-made
    // image. Each test gets a fresh image, which is why the slot and cluster numbers below can be
    // fixed.
    void SetUp() override { ASSERT_TRUE(newImage(image, 13)); }
    MemoryImage image;
};

TEST_F(DirectoryTest, NewDirectoryInTheRoot) {
    ASSERT_TRUE(makeDirectory(image, "work"));
    std::vector<uint8_t> entry = rootEntry(image, 0);
    EXPECT_EQ(rootEntryName(image, 0), "WORK       ");
    EXPECT_EQ(entry[11], 0x10);
    // The image held nothing before, so the new directory gets cluster 2, the first number a data
    // cluster can have. A directory's size field stays 0 on FAT; its length comes from the cluster
    // chain.
    EXPECT_EQ(readLe16(&entry[26]), 2);
    EXPECT_EQ(readLe32(&entry[28]), 0u);

    std::vector<uint8_t> cluster(512);
    readCluster(image, 2, cluster.data(), 512);
    EXPECT_EQ(std::string(cluster.begin(), cluster.begin() + 11), ".          ");
    EXPECT_EQ(readLe16(&cluster[26]), 2);
    EXPECT_EQ(std::string(cluster.begin() + 32, cluster.begin() + 43), "..         ");
    // The parent is the root, which has no cluster number on this kind of volume, so ".." holds 0.
    EXPECT_EQ(readLe16(&cluster[32 + 26]), 0);
    EXPECT_EQ(readLe16(&cluster[24]), readLe16(&entry[24])); // the same date
    // A zero first byte ends a directory. Stale data left after the two 32-byte entries would be
    // read as files.
    EXPECT_TRUE(std::all_of(cluster.begin() + 64, cluster.end(), [](uint8_t b) { return b == 0; }));
    std::vector<uint8_t> bytes = imageBytes(image);
    // The second copy follows the 4608 bytes of the first. Entries take 12 bits, so entry 2 starts
    // at byte 2 * 3 / 2 = 3: byte 3 has its low eight bits and the low half of byte 4 the rest.
    // The high half belongs to entry 3, hence the mask.
    for (uint32_t fat : {512u, 512u + 4608u}) { // entry 2 = 0xFFF in both copies
        EXPECT_EQ(bytes[fat + 3], 0xFF);
        EXPECT_EQ(bytes[fat + 4] & 0x0F, 0x0F);
    }

    FileEntry work = recordNamed(image, "work");
    EXPECT_TRUE(work.isDirectory);
    ASSERT_TRUE(image.enterDirectory(work.nodeIndex));
    // The listing shows ".." but leaves out ".", although both are on disk.
    ASSERT_EQ(listOf(image).size(), 1u);
    EXPECT_STREQ(listOf(image)[0].displayName, "..");
}

TEST_F(DirectoryTest, NestedDirectoriesPointAtTheirParents) {
    ASSERT_TRUE(makeDirectory(image, "a"));
    ASSERT_TRUE(makeDirectory(image, "b")); // the root array is resized under "a"
    ASSERT_TRUE(enter(image, "a"));
    ASSERT_TRUE(makeDirectory(image, "projects.2024"));
    // The extension is cut to three characters, so the entry has to be looked up under the
    // shortened name.
    FileEntry made = recordNamed(image, "projects.202");
    ASSERT_TRUE(image.enterDirectory(made.nodeIndex));
    std::vector<uint8_t> cluster(512);
    readCluster(image, image.tree().current()[0].startCluster, cluster.data(), 512);
    EXPECT_EQ(readLe16(&cluster[32 + 26]), 2); // ".." is "a", at cluster 2
    // Up twice through the ".." nodes reaches the root, which still lists a and b.
    ASSERT_TRUE(image.goUp());
    ASSERT_TRUE(image.goUp());
    EXPECT_TRUE(image.tree().inRoot());
    EXPECT_EQ(listOf(image).size(), 2u);
}

TEST_F(DirectoryTest, ExistingNameOrNoRoomChangesNothing) {
    ScratchFolder scratch;
    writeHostFile(scratch.file("notes.txt"), std::string("x"));
    ASSERT_TRUE(injectFile(image, scratch.file("notes.txt")));
    ASSERT_TRUE(makeDirectory(image, "docs"));
    std::vector<uint8_t> before = imageBytes(image);
    // Names are compared without regard to case, and a file blocks a directory of the same name
    // just as another directory does.
    EXPECT_FALSE(makeDirectory(image, "NOTES.TXT"));
    EXPECT_FALSE(makeDirectory(image, "Docs"));
    EXPECT_FALSE(makeDirectory(image, ""));
    EXPECT_EQ(imageBytes(image), before);

    // No free cluster at all.
    for (uint16_t c = 2; c < 2849; ++c)
        if (image.fat().entry(c) == 0) image.fat().setEntry(c, fatEndOfChain);
    // The root still has free slots, but no FAT entry is 0 any more, so there is no cluster to
    // hold "." and "..".
    EXPECT_FALSE(makeDirectory(image, "full"));
}

class LabelTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(newImage(image, 13)); }
    // Counts labels in the raw root entries instead of asking the image, so a second label left
    // behind would show up.
    uint32_t liveLabels() {
        uint32_t count = 0;
        for (uint32_t i = 0; i < 224; ++i) {
            std::vector<uint8_t> entry = rootEntry(image, i);
            if (entry[0] == 0) break;
            // Long-name pieces have attribute 0x0F, which includes the label bit 0x08, so they
            // must be ruled out by the whole value. A label with the archive bit, 0x28, still
            // counts.
            if (entry[0] != 0xE5 && (entry[11] & 0x08) && entry[11] != 0x0F) ++count;
        }
        return count;
    }
    MemoryImage image;
};

TEST_F(LabelTest, SetReplaceRemove) {
    ScratchFolder scratch;
    writeHostFile(scratch.file("first"), std::string("x"));
    ASSERT_TRUE(injectFile(image, scratch.file("first")));
    ASSERT_TRUE(setLabel(image, "BACKUP"));
    // The injected file took slot 0, so the label lands in slot 1.
    EXPECT_EQ(rootEntryName(image, 1), "BACKUP     ");
    EXPECT_EQ(rootEntry(image, 1)[11], 0x08);
    ASSERT_TRUE(image.label());
    EXPECT_EQ(*image.label(), "BACKUP     ");
    std::vector<uint8_t> boot(512);
    image.readBytes(0, 512, boot.data());
    // The boot sector keeps its own copy of the label in bytes 43 to 53, padded with spaces to
    // eleven; both places have to change together.
    EXPECT_EQ(std::string(boot.begin() + 43, boot.begin() + 54), "BACKUP     ");

    ASSERT_TRUE(setLabel(image, "NEWER"));
    EXPECT_EQ(liveLabels(), 1u);
    EXPECT_EQ(rootEntryName(image, 1), "NEWER      "); // the old label's slot
    // An empty label removes the root entry, and the boot sector's field goes back to "NO NAME".
    ASSERT_TRUE(setLabel(image, std::string()));
    EXPECT_EQ(liveLabels(), 0u);
    EXPECT_FALSE(image.label());
    image.readBytes(0, 512, boot.data());
    EXPECT_EQ(std::string(boot.begin() + 43, boot.begin() + 54), "NO NAME    ");
    EXPECT_EQ(listOf(image).size(), 1u);
}

TEST(Label, FirstByteE5IsEscapedInTheRootOnly) {
    // O tilde is byte 0xE5 in code page 850: the root entry holds it as 0x05, since 0xE5
    // there marks a deleted entry; the boot sector's field has no such rule.
    ScratchFolder scratch;
    const std::string image = scratch.file("label.img");
    ASSERT_EQ(runCli("new " + shellQuote(image)), 0);
    ASSERT_EQ(runCli("label " + shellQuote(image) + " \xC3\x95"), 0);
    std::vector<uint8_t> bytes = readHostFile(image);
    // One boot sector and two FAT copies of nine sectors each come first: 1 + 2 * 9 = 19.
    const size_t root = 19 * 512;
    EXPECT_EQ(bytes[root], 0x05);
    EXPECT_EQ(bytes[root + 11], 0x08);
    EXPECT_EQ(bytes[43], 0xE5);
    EXPECT_EQ(std::string(bytes.begin() + 44, bytes.begin() + 54), std::string(10, ' '));
    // mtools and our own info read it back as the letter.
    std::string label;
    ASSERT_EQ(runCommand("mlabel -s -i " + shellQuote(image) + " ::", &label), 0);
    EXPECT_NE(label.find("\xC3\x95"), std::string::npos) << label;
    std::string info;
    ASSERT_EQ(runCli("info " + shellQuote(image), &info), 0);
    EXPECT_NE(info.find("label:              \xC3\x95\n"), std::string::npos) << info;
}

// Of two labels, the first one's slot is reused and the other is marked deleted with 0xE5. The
// long-name piece between them also has bit 0x08 set, yet must survive, or the file in slot 2
// would lose its long name.
TEST(Label, LongNamePiecesAndSeveralLabels) {
    TestImage test;
    test.putRootEntry(0, "OLDONE     ", 0x08);
    test.putRootEntry(1,
                      "\x41"
                      "l\0o\0n\0g\0n\0",
                      0x0F); // a long-name piece
    test.putRootEntry(2, "LONGNA~1TXT", 0x20);
    test.putRootEntry(3, "OLDTWO     ", 0x28); // archive bit plus label
    MemoryImage image;
    test.loadInto(image);
    ASSERT_TRUE(setLabel(image, "FRESH"));
    EXPECT_EQ(rootEntry(image, 1)[0], 0x41);
    EXPECT_EQ(rootEntry(image, 3)[0], 0xE5);
    EXPECT_EQ(rootEntryName(image, 0), "FRESH      ");
    // Without the extended signature the boot sector's bytes stay as they were.
    EXPECT_EQ(imageBytes(image)[43], 0);
}

TEST(Label, FullRootFailsWithoutWriting) {
    TestImage test;
    test.fillRoot();
    MemoryImage image;
    test.loadInto(image);
    // Taken before the call, to show that a label with no free root slot leaves the boot sector
    // alone too.
    std::vector<uint8_t> before = imageBytes(image);
    EXPECT_FALSE(setLabel(image, "FULL"));
    EXPECT_EQ(imageBytes(image), before);
    EXPECT_FALSE(image.label());
}

// A catalogue's summary reads the label as the listing does: a first 0x05 is the 0xE5 it
// stands for, not a character of its own.
TEST(Label, SummaryGivesTheFirstByteTheRootEntryStandsFor) {
    TestImage test;
    // The literal is split because B and C are hex digits and would otherwise be read as part of
    // the \x05 escape.
    test.putRootEntry(0,
                      "\x05"
                      "BC        ",
                      0x08);
    MemoryImage image;
    test.loadInto(image);
    ImageSummary summary;
    ASSERT_TRUE(summarizeImage(image, false, summary));
    // Three bytes are expected, not eleven: the summary drops the padding spaces.
    EXPECT_EQ(summary.label, imageTextToDisplay("\xE5"
                                                "BC",
                                                3));
}

} // namespace
