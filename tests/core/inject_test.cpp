// SPDX-License-Identifier: GPL-3.0-or-later
// Injection: 8.3 names, cluster order, directory slots, growth, room, tree repair.

#include "fs_test_support.h"
#include "image_builder.h"
#include "test_support.h"

#include "image/cluster_chain.h"
#include "image/directory_create.h"
#include "image/directory_entries.h"
#include "image/inject.h"
#include "image/memory_image.h"
#include "image/new_image.h"
#include "image/short_name.h"
#include "platform/dos_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// One row: a host path and the exact blank-padded 8 and 3 characters expected from it. rowName
// becomes part of the test's name, so it may hold only letters, digits and underscores.
struct ShortNameCase {
    const char* rowName;
    const char* path;
    const char* name;
    const char* ext;
};

class ShortNameTest : public ::testing::TestWithParam<ShortNameCase> {};

TEST_P(ShortNameTest, Converts) {
    const ShortNameCase& c = GetParam();
    // Neither array has room for a terminating zero, which is why the strings below are built with
    // explicit lengths.
    char name[8], ext[3];
    hostNameToShortName(c.path, name, ext);
    EXPECT_EQ(std::string(name, 8), c.name);
    EXPECT_EQ(std::string(ext, 3), c.ext);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShortNameTest,
    ::testing::Values(ShortNameCase{"plain", "/tmp/x/readme.txt", "README  ", "TXT"},
                      ShortNameCase{"long", "longfilename.text", "LONGFILE", "TEX"},
                      // The last dot separates the extension; the others become '_'.
                      ShortNameCase{"two_dots", "archive.tar.gz", "ARCHIVE_", "GZ "},
                      ShortNameCase{"dot_in_ext", "a.b.c", "A_B     ", "C  "},
                      ShortNameCase{"no_ext", "noext", "NOEXT   ", "   "},
                      ShortNameCase{"digits", "projects.2024", "PROJECTS", "202"},
                      ShortNameCase{"leading_dot", ".profile", "PROFILE ", "   "},
                      ShortNameCase{"trailing_dot", "name.", "NAME    ", "   "},
                      // Blanks are dropped; + , ; = [ ] belong to long names only.
                      ShortNameCase{"blank_and_plus", "my file+1.txt", "MYFILE_1", "TXT"},
                      ShortNameCase{"long_name_only", "[a];b=c,d.t+t", "_A__B_C_", "T_T"},
                      // CP850: e acute (0x82) has its capital (0x90); a whole character per byte.
                      ShortNameCase{"accent", "caf\xC3\xA9.txt", "CAF\x90    ", "TXT"},
                      ShortNameCase{"nine_accents",
                                    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                    "\xC3\xA9\xC3\xA9.a",
                                    "\x90\x90\x90\x90\x90\x90\x90\x90", "A  "},
                      // O tilde is 0xE5 in CP850, the deleted mark: stored as 0x05.
                      ShortNameCase{"deleted_mark", "\xC3\x95x.txt", "\x05X      ", "TXT"},
                      ShortNameCase{"no_mapping", "\xE2\x82\xAC.txt", "_       ", "TXT"},
                      // Characters a Linux name may hold but no FAT name can.
                      ShortNameCase{"reserved", "a\\b:c*d?.<|>", "A_B_C_D_", "___"},
                      ShortNameCase{"quote_control", "say\"hi\n\x7F.t\tx", "SAY_HI__", "T_X"},
                      // DOS opens a device of that name, with any extension, never a file.
                      ShortNameCase{"device", "con.txt", "CON_    ", "TXT"},
                      ShortNameCase{"device_alone", "NUL", "NUL_    ", "   "},
                      ShortNameCase{"device_port", "Com9.log", "COM9_   ", "LOG"},
                      ShortNameCase{"device_blank", "lpt1 .txt", "LPT1_   ", "TXT"},
                      ShortNameCase{"no_port_zero", "com0.txt", "COM0    ", "TXT"},
                      ShortNameCase{"device_prefix", "console", "CONSOLE ", "   "}),
    [](const ::testing::TestParamInfo<ShortNameCase>& info) { return info.param.rowName; });

// GoogleTest builds a new fixture for each test, so every test starts with its own blank image and
// empty scratch folder.
class InjectTest : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running on an image that was never made.
    void SetUp() override { ASSERT_TRUE(newImage(image, 13)); }

    std::string hostFile(const std::string& name, const std::vector<uint8_t>& bytes,
                         time_t modified = 946729845 /* 2000-01-01 13:30:45 Paris */) {
        std::string path = scratch.file(name);
        writeHostFile(path, bytes);
        struct utimbuf times = {modified, modified};
        // The time is set after the write, since writing the file would replace it with the
        // current time.
        utime(path.c_str(), &times);
        return path;
    }

    MemoryImage image;
    ScratchFolder scratch;
};

// 1300 bytes need three clusters of 512, the last one partly filled. On a blank image these are 2,
// 3 and 4, which fixes every number checked below.
TEST_F(InjectTest, FileGoesToLowestClustersWithHostTime) {
    std::vector<uint8_t> data = patternBytes(1300);
    ASSERT_TRUE(injectFile(image, hostFile("readme.txt", data)));

    std::vector<uint8_t> entry = rootEntry(image, 0);
    EXPECT_EQ(rootEntryName(image, 0), "README  TXT");
    EXPECT_EQ(entry[11], 0);
    uint16_t date, time;
    timeToDosDateTime(946729845, date, time);
    EXPECT_EQ(readLe16(&entry[22]), time);
    EXPECT_EQ(readLe16(&entry[24]), date);
    EXPECT_EQ(readLe16(&entry[26]), 2);
    EXPECT_EQ(readLe32(&entry[28]), 1300u);
    // Chain 2 -> 3 -> 4, end 0xFFF, in both copies: F0 FF FF 03 40 00 FF 0F.
    std::vector<uint8_t> bytes = imageBytes(image);
    // Each three bytes hold two entries: F0 FF FF are the reserved entries 0 and 1, 03 40 00 are
    // entries 2 and 3 with the values 3 and 4, and FF 0F 00 are entry 4 as chain end and entry 5
    // still free.
    const uint8_t expected[] = {0xF0, 0xFF, 0xFF, 0x03, 0x40, 0x00, 0xFF, 0x0F, 0x00};
    EXPECT_EQ(0, std::memcmp(&bytes[512], expected, sizeof expected));
    // One FAT copy is 9 sectors long, so the second starts that far after the first.
    EXPECT_EQ(0, std::memcmp(&bytes[512 + 9 * 512], expected, sizeof expected));
    // Cluster 2 starts at 16896: one boot sector, 18 FAT sectors and 14 root directory sectors
    // make 33, times 512. The three clusters are adjacent, so one comparison covers the whole
    // file.
    EXPECT_EQ(0, std::memcmp(&bytes[16896], data.data(), data.size()));
    ASSERT_EQ(listOf(image).size(), 1u);
    EXPECT_STREQ(listOf(image)[0].displayName, "readme.txt");
}

// Clusters 2 to 9 are taken except 4 and 7. The 1500 bytes need three clusters, so the chain must
// run 4, 7, 10: both holes first, then the first cluster past the used ones.
TEST_F(InjectTest, HolesAreFilledFirst) {
    image.loadFat();
    for (uint16_t c = 2; c <= 9; ++c)
        image.fat().setEntry(c, fatEndOfChain);
    image.fat().setEntry(4, 0);
    image.fat().setEntry(7, 0);
    ASSERT_TRUE(injectFile(image, hostFile("a.bin", patternBytes(1500))));
    EXPECT_EQ(readLe16(&rootEntry(image, 0)[26]), 4);
    EXPECT_EQ(image.fat().entry(4), 7);
    EXPECT_EQ(image.fat().entry(7), 10);
    EXPECT_GE(image.fat().entry(10), fatChainEnd);
}

// A file without data has start cluster 0 and size 0 in its entry, and cluster 2 must still be the
// first free one afterwards.
TEST_F(InjectTest, EmptyFileTakesNoCluster) {
    ASSERT_TRUE(injectFile(image, hostFile("empty", {})));
    std::vector<uint8_t> entry = rootEntry(image, 0);
    EXPECT_EQ(readLe16(&entry[26]), 0);
    EXPECT_EQ(readLe32(&entry[28]), 0u);
    EXPECT_EQ(image.fat().findFree(), 2);
}

TEST_F(InjectTest, RefusalsLeaveTheImageAsItWas) {
    ASSERT_TRUE(injectFile(image, hostFile("readme.txt", patternBytes(10))));
    // The snapshot is taken after the first file went in, so that the name clash has something to
    // clash with and the later comparison covers that file too.
    std::vector<uint8_t> before = imageBytes(image);
    // Same 8.3 name from another folder, a missing file, a folder, a pipe (which must not
    // block), a name with nothing left for an 8.3 form.
    ::mkdir(scratch.file("other").c_str(), 0700);
    writeHostFile(scratch.file("other/README.TXT"), std::string("x"));
    ::mkfifo(scratch.file("pipe").c_str(), 0600);
    // One snapshot serves all the paths: a refusal that left a trace would show at the end, even
    // if a later one was clean.
    for (const std::string& path :
         {scratch.file("other/README.TXT"), scratch.file("missing"), scratch.file("other"),
          scratch.file("pipe"), hostFile("...", patternBytes(5))}) {
        EXPECT_FALSE(injectFile(image, path)) << path;
    }
    EXPECT_EQ(imageBytes(image), before);
    EXPECT_EQ(listOf(image).size(), 1u);
}

// Files of /proc give 0 as their size: the bytes come from reading to the end.
TEST_F(InjectTest, PseudoFileIsReadToItsEnd) {
    struct stat info;
    ASSERT_EQ(::stat("/proc/self/status", &info), 0);
    ASSERT_EQ(info.st_size, 0);
    ASSERT_TRUE(injectFile(image, "/proc/self/status"));
    std::vector<uint8_t> entry = rootEntry(image, 0);
    EXPECT_EQ(rootEntryName(image, 0), "STATUS     ");
    uint32_t size = readLe32(&entry[28]);
    EXPECT_GT(size, 100u);
    std::vector<uint8_t> bytes = imageBytes(image);
    const char* expected = "Name:\t";
    EXPECT_EQ(0, std::memcmp(&bytes[16896], expected, std::strlen(expected)));
    EXPECT_NE(bytes[16896 + size - 1], 0) << "the stored size covers the bytes read";
}

// A file changed while it is read (another program writing it) is refused: what would
// be stored is no state the file ever had.
TEST_F(InjectTest, FileChangingWhileReadIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
    };
    const Case cases[] = {
        {"grows",
         [](const std::string& path) {
             FILE* file = std::fopen(path.c_str(), "a");
             std::fputs("more", file);
             std::fclose(file);
         }},
        {"shrinks", [](const std::string& path) { ::truncate(path.c_str(), 100); }},
        {"rewritten in place",
         [](const std::string& path) {
             struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         }},
    };
    std::vector<uint8_t> before = imageBytes(image);
    for (const Case& c : cases) {
        std::string path = hostFile("changing.bin", patternBytes(70000));
        setInjectReadHook([&] { c.change(path); });
        Result injected = injectFile(image, path);
        setInjectReadHook(nullptr);
        EXPECT_EQ(injected.failure, Failure::hostReadFailed) << c.name;
        EXPECT_NE(injected.detail.find("it changed while it was read (70000 bytes at first"),
                  std::string::npos)
            << c.name << ": " << injected.detail;
        EXPECT_EQ(imageBytes(image), before) << c.name;
    }
}

TEST_F(InjectTest, NotEnoughRoomChangesNothing) {
    std::vector<uint8_t> before = imageBytes(image);
    // The data area holds 2847 clusters, or 1457664 bytes. One byte more needs a 2848th cluster,
    // so the file must be refused before anything is written.
    EXPECT_FALSE(injectFile(image, hostFile("big.bin", patternBytes(1457664 + 1))));
    EXPECT_EQ(imageBytes(image), before);
}

TEST_F(InjectTest, RoomCheckCountsClusterTwo) {
    // Exactly five clusters free, cluster 2 among them.
    image.loadFat();
    // The loop ends at 2848, the last data cluster: 2847 clusters numbered from 2.
    for (uint16_t c = 2; c < 2849; ++c)
        image.fat().setEntry(c, fatEndOfChain);
    for (uint16_t c : {2, 100, 200, 300, 400})
        image.fat().setEntry(c, 0);
    // 2560 bytes fill the five free clusters exactly, and 2561 would need a sixth. A count that
    // started at cluster 3 would find only four and fail the first check.
    EXPECT_TRUE(roomFor(image, 5 * 512));
    EXPECT_EQ(roomFor(image, 5 * 512 + 1).failure, Failure::diskFull);
    // With only cluster 2 free, a file of one cluster goes there.
    for (uint16_t c : {100, 200, 300, 400})
        image.fat().setEntry(c, fatEndOfChain);
    ASSERT_TRUE(injectFile(image, hostFile("last.bin", patternBytes(512))));
    EXPECT_EQ(image.fat().entry(2), fatEndOfChain);
    EXPECT_FALSE(injectFile(image, hostFile("more.bin", patternBytes(1))));
}

// Slot 1 is deleted, slot 3 is the end marker and slot 4 is a deleted entry behind it. The first
// file must reuse slot 1, and the second must take slot 3, which moves the marker to slot 4.
TEST(InjectSlots, DeletedSlotReusedAndEndMarkerMoved) {
    TestImage test;
    test.putRootEntry(0, "KEEP    TXT", 0);
    test.putRootEntry(1, "GONE    TXT", 0);
    test.bytes[test.rootOffset() + 32] = 0xE5;
    test.putRootEntry(2, "LAST    TXT", 0);
    // A deleted entry after the end marker stays hidden after the marker moves.
    test.putRootEntry(4, "STALE   TXT", 0);
    test.bytes[test.rootOffset() + 4 * 32] = 0xE5;
    MemoryImage image;
    test.loadInto(image);
    ScratchFolder scratch;
    writeHostFile(scratch.file("one"), std::string("1"));
    writeHostFile(scratch.file("two"), std::string("2"));

    ASSERT_TRUE(injectFile(image, scratch.file("one")));
    EXPECT_EQ(rootEntryName(image, 1), "ONE        ");
    ASSERT_TRUE(injectFile(image, scratch.file("two")));
    EXPECT_EQ(rootEntry(image, 3)[0], 'T');
    // With the old marker overwritten, slot 4 needs a zero first byte of its own, or a reader
    // would run on into whatever lies behind it.
    EXPECT_EQ(rootEntry(image, 4)[0], 0);
    EXPECT_EQ(listOf(image).size(), 4u);
}

TEST(InjectSlots, FullRootRefusesEveryFile) {
    TestImage test;
    test.fillRoot();
    MemoryImage image;
    test.loadInto(image);
    ScratchFolder scratch;
    writeHostFile(scratch.file("new.txt"), std::string("x"));
    std::vector<uint8_t> before = imageBytes(image);
    // The files from fillRoot() own no clusters, so there is plenty of data space and the lack of
    // a slot is the only possible cause.
    EXPECT_EQ(roomFor(image, 1).failure, Failure::directoryFull);
    EXPECT_FALSE(injectFile(image, scratch.file("new.txt")));
    EXPECT_EQ(imageBytes(image), before);
}

TEST(InjectSlots, FullSubdirectoryGrowsByOneZeroedCluster) {
    TestImage test;
    test.putRootEntry(0, "SUB        ", 0x10, 2);
    test.makeDirectoryCluster(2, 0);
    test.putEntry(test.clusterOffset(2) + 64, "INNER      ", 0x10, 3, 0);
    test.makeDirectoryCluster(3, 2);
    // A 512-byte cluster has 16 slots. The dot entries and INNER take slots 0 to 2, and this loop
    // fills 3 to 15, leaving neither a free slot nor an end marker.
    for (uint32_t i = 3; i < 16; ++i) {
        char name[12];
        std::snprintf(name, sizeof name, "F%07u   ", i);
        test.putEntry(test.clusterOffset(2) + i * 32, name, 0, 0, 0);
    }
    // What the free cluster held before must not show up as entries.
    std::memset(&test.bytes[test.clusterOffset(5)], 0xF6, 512);
    MemoryImage image;
    test.loadInto(image);
    ScratchFolder scratch;
    writeHostFile(scratch.file("new.txt"), patternBytes(100));

    ASSERT_TRUE(enter(image, "sub"));
    DirectoryRoom room = DirectoryRoom::none;
    ASSERT_TRUE(directoryRoom(image, room));
    EXPECT_EQ(room, DirectoryRoom::grows);
    ASSERT_TRUE(injectFile(image, scratch.file("new.txt")));
    // The file took cluster 4, the directory grew into cluster 5.
    EXPECT_EQ(image.fat().entry(2), 5);
    EXPECT_GE(image.fat().entry(5), fatChainEnd);
    EXPECT_GE(image.fat().entry(4), fatChainEnd);
    std::vector<uint8_t> grown(512);
    readCluster(image, 5, grown.data(), 512);
    EXPECT_EQ(std::string(grown.begin(), grown.begin() + 11), "NEW     TXT");
    // Only the first 32 bytes hold an entry. The rest must be zero, so the 0xF6 filling is gone
    // and the next slot reads as the end marker.
    EXPECT_TRUE(std::all_of(grown.begin() + 32, grown.end(), [](uint8_t b) { return b == 0; }));

    // The tree: up and back in shows the file; the child's ".." leads back here.
    ASSERT_TRUE(image.goUp());
    ASSERT_TRUE(enter(image, "sub"));
    recordNamed(image, "new.txt");
    ASSERT_TRUE(enter(image, "inner"));
    ASSERT_TRUE(image.goUp());
    recordNamed(image, "new.txt");
    // The sixteen slots of the first cluster, dot entries included, and the new file make
    // seventeen.
    EXPECT_EQ(image.tree().current().size(), 17u);

    // A fresh mount of the image bytes sees the same.
    MemoryImage reread;
    // The image is reread from its bytes alone, so a change that had reached only the tree in
    // memory would be missed here and fail the test.
    TestImage copy;
    copy.bytes = imageBytes(image);
    copy.loadInto(reread);
    ASSERT_TRUE(enter(reread, "sub"));
    EXPECT_EQ(listOf(reread).size(), 16u);
}

TEST(InjectSlots, DotEntryPointingElsewhereIsRefused) {
    // SUB lives at cluster 2, but its "." claims cluster 3, which holds a file.
    TestImage test;
    test.putRootEntry(0, "SUB        ", 0x10, 2);
    test.makeDirectoryCluster(2, 0);
    // This replaces the correct "." written by makeDirectoryCluster(), so it has to come after
    // that call.
    test.putEntry(test.clusterOffset(2), ".", 0x10, 3, 0);
    test.putRootEntry(1, "DATA    BIN", 0, 3, 512);
    test.setFat(3, 0xFFF);
    std::memset(&test.bytes[test.clusterOffset(3)], 0x5A, 512);
    MemoryImage image;
    test.loadInto(image);
    ScratchFolder scratch;
    writeHostFile(scratch.file("new.txt"), std::string("x"));
    ASSERT_TRUE(enter(image, "sub"));
    std::vector<uint8_t> before = imageBytes(image);
    // Following the false "." would put a directory entry into the data of DATA.BIN. The filled
    // cluster 3 makes such a write show up in the comparison below.
    EXPECT_FALSE(injectFile(image, scratch.file("new.txt")));
    EXPECT_FALSE(makeDirectory(image, "newdir"));
    EXPECT_EQ(imageBytes(image), before);
}

} // namespace

namespace {

// Every refusal names its cause, so that a front end can say which one applied.
TEST(InjectCauses, EachRefusalSaysWhy) {
    ScratchFolder scratch;
    writeHostFile(scratch.file("taken.txt"), std::string("x"));
    writeHostFile(scratch.file("big.bin"), patternBytes(1474560));
    MemoryImage image;
    ASSERT_TRUE(newImage(image, 13));
    ASSERT_TRUE(injectFile(image, scratch.file("taken.txt")));
    std::vector<uint8_t> before = imageBytes(image);

    EXPECT_EQ(injectFile(image, scratch.file("missing")).failure, Failure::hostReadFailed);
    EXPECT_EQ(injectFile(image, scratch.path()).failure, Failure::hostReadFailed) << "a folder";
    EXPECT_EQ(injectFile(image, scratch.file("taken.txt")).failure, Failure::nameTaken);
    EXPECT_EQ(injectFile(image, scratch.file("big.bin")).failure, Failure::diskFull);
    EXPECT_EQ(makeDirectory(image, "taken.txt").failure, Failure::nameTaken);
    EXPECT_EQ(makeDirectory(image, "...").failure, Failure::badName);
    // A typed directory name is refused, not changed, for what DOS could not open.
    for (const char* typed : {"A?B", "BAD*NAME", "a+b", "aux", "prn.txt", "LPT3.DIR"})
        EXPECT_EQ(makeDirectory(image, typed).failure, Failure::badName) << typed;
    for (const char* typed : {"A?B", "con"})
        EXPECT_EQ(makeDirectory(image, typed, true).failure, Failure::badName) << typed;
    EXPECT_EQ(imageBytes(image), before);
    // A long name may hold what a short one can't.
    EntryName chosen;
    ASSERT_TRUE(makeDirectory(image, "a+b", true, &chosen));
    EXPECT_EQ(std::string(chosen.shortName, 11), "A_B~1      ");

    TestImage full;
    full.fillRoot();
    MemoryImage crowded;
    full.loadInto(crowded);
    EXPECT_EQ(injectFile(crowded, scratch.file("taken.txt")).failure, Failure::directoryFull);
    EXPECT_EQ(makeDirectory(crowded, "new").failure, Failure::directoryFull);
}

} // namespace

namespace {

// The places a kept scan finds, as entries are put in one after the other and a full
// directory grows, are those a scan of the whole directory from its first slot finds.
TEST(InjectSlots, KeptScanFindsThePlacesAFreshScanFinds) {
    std::mt19937 random(26);
    for (int round = 0; round < 300; ++round) {
        // Slots in use, deleted, and zeroed, with a zeroed slot somewhere (or none), and
        // now and then entries in use behind it.
        uint32_t slots = 1 + random() % 80;
        std::vector<uint8_t> bytes(slots * 32, 0);
        uint32_t marker = random() % 3 == 0 ? slots : random() % slots;
        for (uint32_t i = 0; i < slots; ++i) {
            uint8_t first = random() % 3 ? 'A' : 0xE5;
            if (i >= marker) first = random() % 8 == 0 && round % 4 == 0 ? 'B' : 0xE5;
            bytes[i * 32] = first;
        }
        if (marker < slots) bytes[marker * 32] = 0;
        SlotScan kept = scanSlots(bytes.data(), slots);
        for (int step = 0; step < 40; ++step) {
            uint32_t count = random() % 5 ? 1 : 1 + random() % 21;
            SlotPlace fresh = placeInSlots(bytes.data(), slots, count);
            SlotPlace place = placeInSlots(bytes.data(), slots, count, kept);
            ASSERT_EQ(place.found, fresh.found) << round << "/" << step;
            ASSERT_EQ(place.slot, fresh.slot) << round << "/" << step;
            ASSERT_EQ(place.endMarker, fresh.endMarker) << round << "/" << step;
            ASSERT_EQ(place.entriesPastEnd, fresh.entriesPastEnd) << round << "/" << step;
            if (!place.found) {
                if (place.entriesPastEnd) break;
                // As a subdirectory grows: zeroed slots at the end.
                slots = place.slot + count + random() % 16;
                bytes.resize(slots * 32, 0);
            }
            std::vector<uint8_t> entries(count * 32, 'N');
            putInSlots(bytes.data(), slots, place, entries.data(), count, &kept);
            ASSERT_EQ(kept.endMarker, scanSlots(bytes.data(), slots).endMarker) << round;
        }
    }
}

// A command's files go in one after the other, with what was read of the directory kept
// between them: that comes to the very bytes that injecting each file on its own comes
// to, which reads the directory afresh every time, and the same files fail with the same
// causes. The directory has holes of one, two and three slots, the names numbered
// aliases, clashes in case and script, and more files than the root holds.
TEST(InjectMany, OneInjectionComesToWhatFileByFileDoes) {
    TestImage test;
    test.putRootEntry(0, "MANY       ", 0x10, 2);
    test.makeDirectoryCluster(2, 0);
    test.setFat(2, 3);
    test.setFat(3, 0xFFF);
    std::memset(&test.bytes[test.clusterOffset(3)], 0, 512);
    // The same pattern of entries in the root (from slot 1) and in the subdirectory (from
    // slot 2): OLD1 ... OLD29, of which some are deleted.
    for (uint32_t i = 1; i < 30; ++i) {
        char name[12];
        std::snprintf(name, sizeof name, "OLD%-5uDAT", i);
        uint32_t rootSlot = i, subSlot = i + 1;
        test.putRootEntry(rootSlot, name, 0x20);
        test.putEntry(test.clusterOffset(2) + subSlot * 32, name, 0x20, 0, 0);
        if (i % 4 == 0 || i == 9 || i == 10 || (i >= 17 && i <= 19)) {
            test.bytes[test.rootOffset() + rootSlot * 32] = 0xE5;
            test.bytes[test.clusterOffset(2) + subSlot * 32] = 0xE5;
        }
    }

    ScratchFolder scratch;
    std::vector<std::string> files;
    auto add = [&](const std::string& name, size_t length) {
        std::string path = scratch.file(name);
        writeHostFile(path, patternBytes(length, uint8_t(files.size())));
        struct utimbuf times = {time_t(900000000 + 2 * files.size()), 0};
        times.actime = times.modtime;
        utime(path.c_str(), &times);
        files.push_back(path);
    };
    add("old4.dat", 10); // deleted: free again
    add("old5.dat", 10); // taken
    for (int i = 0; i < 40; ++i)
        add("Quarterly report " + std::to_string(i) + ".txt", 300 + i * 37);
    for (int i = 0; i < 60; ++i)
        add("f" + std::to_string(i) + ".bin", size_t(i % 3) * 700);
    add("Mixed.Txt", 5);
    add("lower.txt", 5);
    add("\xC3\x84rger.txt", 5); // Ärger.txt
    for (int i = 0; i < 70; ++i)
        add("averyveryverylongname" + std::to_string(i) + "abcdefghijklmnopqrstuvwxyz.text", 1);
    ::mkdir(scratch.file("again").c_str(), 0700);
    for (const char* name : {"F7.BIN", "MIXED.TXT", "\xC3\xA4rger.txt", "LOWER.TXT"})
        add(std::string("again/") + name, 3);

    struct Case {
        const char* name;
        bool inSubdirectory;
        bool longNames;
    };
    for (const Case& c :
         {Case{"root, short names", false, false}, Case{"root, long names", false, true},
          Case{"subdirectory, short names", true, false},
          Case{"subdirectory, long names", true, true}}) {
        MemoryImage one, each;
        test.loadInto(one);
        test.loadInto(each);
        if (c.inSubdirectory) {
            ASSERT_TRUE(enter(one, "many"));
            ASSERT_TRUE(enter(each, "many"));
        }
        Injection injection(one, c.longNames);
        int done = 0;
        for (const std::string& file : files) {
            Result kept = injection.add(file);
            Result afresh = injectFile(each, file, c.longNames);
            ASSERT_EQ(kept.failure, afresh.failure) << c.name << ": " << file;
            ASSERT_EQ(kept.detail, afresh.detail) << c.name << ": " << file;
            done += bool(kept);
        }
        EXPECT_EQ(imageBytes(one), imageBytes(each)) << c.name;
        EXPECT_GT(done, 100) << c.name;
        EXPECT_LT(done, int(files.size())) << c.name;
    }
}

} // namespace

namespace {

// A numbered alias chosen for a file that then found no room is free for the next file.
TEST(InjectMany, AliasOfAFailedFileIsGivenToTheNext) {
    TestImage test;
    test.fillRoot();
    // A hole of two slots: room for a long name of one piece, not of two.
    test.bytes[test.rootOffset() + 100 * 32] = 0xE5;
    test.bytes[test.rootOffset() + 101 * 32] = 0xE5;
    MemoryImage image;
    test.loadInto(image);
    ScratchFolder scratch;
    writeHostFile(scratch.file("Quarterly report 1.txt"), std::string("1"));
    writeHostFile(scratch.file("Quarterly.txt"), std::string("2"));
    Injection injection(image, true);
    EXPECT_EQ(injection.add(scratch.file("Quarterly report 1.txt")).failure,
              Failure::directoryFull);
    ASSERT_TRUE(injection.add(scratch.file("Quarterly.txt")));
    EXPECT_EQ(rootEntryName(image, 101), "QUARTE~1TXT");
}

} // namespace
