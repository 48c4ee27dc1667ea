// SPDX-License-Identifier: GPL-3.0-or-later
// Layouts as other systems make them: every default layout of mkfs.fat and every layout
// of our own new images, filled to the last cluster and read back by the real FAT tools;
// boot sectors of foreign forms; a deep tree; writes that fail part way.

#include "image/boot_sector.h"
#include "image/image_file.h"
#include "image/memory_image.h"
#include "image/new_image.h"
#include "shell/settings.h"

#include "fs_test_support.h"
#include "image/directory_create.h"
#include "image/extract.h"
#include "image/inject.h"
#include "image_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;

std::string q(const std::string& text) { return shellQuote(text); }

// The shell's exit status answers: the && chain gives 0 only when all three tools are found on the
// PATH. Callers either skip the whole test or leave out just the comparison with the tools.
bool peersPresent() {
    return runCommand("command -v mcopy >/dev/null && command -v fsck.fat >/dev/null && "
                      "command -v mkfs.fat >/dev/null") == 0;
}

// ---------------------------------------------------------------------------------------
// Filled to full.

struct FillCase {
    // Becomes part of the gtest test name, so it may hold only letters, digits and underscores and
    // must differ from case to case. The prefixes "mkfs" and "new" keep two cases of the same size
    // apart.
    std::string name;
    std::string mkfsSizeKb; // made by mkfs.fat -C with this size, or
    // -1 when mkfs.fat makes the image; any value from 0 up selects newImage, and mkfsSizeKb is
    // then not read.
    int newRow;             // by our own new image of this row
};

// gtest finds this function by its name and prints the case's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

std::vector<FillCase> fillCases() {
    std::vector<FillCase> cases;
    for (const char* size : {"160", "180", "320", "360", "720", "1200", "1440", "1680", "2880"})
        cases.push_back({std::string("mkfs") + size, size, -1});
    for (uint32_t row : offeredFormatRows) {
        const DiskFormat& format = diskFormats[row];
        // Half the number of 512-byte sectors is the size in KB: 2880 sectors give "new1440".
        cases.push_back({"new" + std::to_string(totalSectorsOf(format) / 2), "", int(row)});
    }
    return cases;
}

class FilledLayouts : public testing::TestWithParam<FillCase> {};

TEST_P(FilledLayouts, FillToTheLastClusterAndReadBackInThePeers) {
    if (!peersPresent()) GTEST_SKIP() << "mtools or dosfstools missing";
    const FillCase& c = GetParam();
    ScratchFolder scratch;
    std::string imagePath = scratch.file("disk.img");
    MemoryImage image;
    if (c.newRow >= 0) {
        ASSERT_TRUE(newImage(image, uint32_t(c.newRow)));
    } else {
        // The size goes into the command unquoted, which works because fillCases supplies only
        // digits. mkfs.fat takes it in units of 1024 bytes, and -C makes the file itself.
        ASSERT_EQ(
            runCommand("mkfs.fat -C " + q(imagePath) + " " + c.mkfsSizeKb + " >/dev/null 2>&1"), 0);
        Result loaded = readImageFile(image, imagePath);
        ASSERT_TRUE(loaded) << failureText(loaded);
    }
    ASSERT_TRUE(image.mount());
    // The counted clusters end inside the disk.
    EXPECT_LE(uint64_t(image.geometry().dataOffset) +
                  uint64_t(image.geometry().dataClusters) * image.geometry().clusterBytes,
              image.size());

    // A subdirectory (it grows as it fills), then files of uneven sizes in the root until
    // the last free bytes go into one last file.
    std::map<std::string, std::vector<uint8_t>> written;
    ASSERT_TRUE(makeDirectory(image, "sub"));
    ASSERT_TRUE(image.enterDirectory(recordNamed(image, "sub").nodeIndex));
    // Each file takes one directory slot. With 512-byte clusters a cluster holds 16 slots, two of
    // them used by "." and "..", so the 15th file needs a second cluster. With 1024-byte clusters
    // all 22 entries fit into the first.
    for (int i = 0; i < 20; ++i) {
        std::string name = "s" + std::to_string(i) + ".bin";
        // The key is the path below the extraction folder, as the comparison at the end needs it.
        // The seed differs from file to file, so that files with swapped contents are noticed.
        written["sub/" + name] = patternBytes(300 + 97 * i, uint8_t(i));
        std::string host = scratch.file(name);
        writeHostFile(host, written["sub/" + name]);
        ASSERT_TRUE(injectFile(image, host)) << name;
    }
    ASSERT_TRUE(image.goToRoot());
    // Fixed once, before the loop: every file but the last takes more than a 24th of the free
    // space, so at most 24 files are needed. With 1457664 bytes free the chunk is 60736 + 123 =
    // 60859 bytes, or 119 clusters of 512; 23 such files leave 110 of the 2847 clusters for the
    // 24th. The odd 123 bytes leave most files ending inside a cluster.
    uint32_t chunk = image.freeBytes() / 24 + 123;
    for (int i = 0; image.freeBytes() > 0; ++i) {
        // Ends the loop should the free space stop shrinking. It must stay above the 24 rounds
        // that the chunk size allows for.
        ASSERT_LT(i, 40) << "the disk never fills";
        // The last file gets exactly what is free, which is whole clusters, so nothing remains
        // after it.
        uint32_t size = std::min(chunk, image.freeBytes());
        std::string name = "f" + std::to_string(i) + ".bin";
        written[name] = patternBytes(size, uint8_t(100 + i));
        std::string host = scratch.file(name);
        writeHostFile(host, written[name]);
        ASSERT_TRUE(injectFile(image, host)) << name << " of " << size << " bytes";
    }
    // Full now: one byte more is refused.
    std::string extra = scratch.file("extra.bin");
    writeHostFile(extra, patternBytes(1));
    EXPECT_FALSE(injectFile(image, extra));
    // The last data cluster holds data.
    EXPECT_NE(image.fat().entry(uint16_t(image.geometry().dataClusters + 1)).value_or(0), 0);

    std::string saved = scratch.file("filled.img");
    ASSERT_TRUE(saveImageFile(image, saved, 0));
    std::string report;
    // With -n fsck.fat only checks and writes nothing; a status of 0 means that it found no error
    // in the filled image.
    EXPECT_EQ(runCommand("fsck.fat -n " + q(saved) + " 2>&1", &report), 0) << report;
    std::string out = scratch.file("out");
    fs::create_directory(out);
    // The pattern '::*' is quoted so that mcopy matches it against the image's root, not the shell
    // against host files. -s takes the subdirectory along, and -n keeps mcopy from stopping to ask
    // about overwriting.
    ASSERT_EQ(runCommand("mcopy -s -n -i " + q(saved) + " '::*' " + q(out) + " 2>&1", &report), 0)
        << report;
    // mcopy may write the 8.3 names in either case, so the name is tried as it was given and then
    // in capitals, the "sub/" part included.
    for (const auto& [name, bytes] : written) {
        std::string upper = name;
        for (char& ch : upper)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        std::string path = fs::exists(out + "/" + name) ? out + "/" + name : out + "/" + upper;
        EXPECT_EQ(readHostFile(path), bytes) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, FilledLayouts, testing::ValuesIn(fillCases()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// Foreign boot sectors.

// One small 1.44 MB image with a file README.TXT in cluster 2, changed by a fault.
std::vector<uint8_t> imageWithReadme(const std::function<void(TestImage&)>& change) {
    TestImage test;
    test.putRootEntry(0, "README  TXT", 0x20, 2, 5);
    test.setFat(2, 0xFFF);
    std::memcpy(&test.bytes[test.clusterOffset(2)], "hello", 5);
    // Runs last, over a complete image, so that a change can overwrite whatever was set up before
    // it.
    change(test);
    return test.bytes;
}

void noSignature(TestImage& t) { t.bytes[510] = t.bytes[511] = 0; }
// E9 takes a 16-bit distance, low byte first, so the three bytes are one jump by 0x003C. The usual
// form is EB with an 8-bit distance, followed by a NOP (0x90).
void nearJump(TestImage& t) {
    t.bytes[0] = 0xE9;
    t.bytes[1] = 0x3C;
    t.bytes[2] = 0x00;
}
// Offset 24 holds the sectors per track and offset 26 the heads. A cylinder then has 32 * 64 =
// 2048 sectors, so the 2880 sectors of the disk are no whole number of cylinders; the image must
// load all the same.
void sixtyFourHeads(TestImage& t) {
    writeLe16(&t.bytes[24], 32);
    writeLe16(&t.bytes[26], 64);
}
// A zero in the 16-bit total at offset 19 says that the 32-bit total at offset 32 counts, even for
// a number such as 2880 that would fit into 16 bits.
void totalInThirtyTwoBits(TestImage& t) {
    writeLe16(&t.bytes[19], 0);
    writeLe32(&t.bytes[32], 2880);
}
// A disk of the first DOS: the jump and boot code, but no parameter block; the layout is
// the media byte's. README.TXT lies in cluster 2, the first of the data area.
std::vector<uint8_t> firstDosDisk(uint8_t media, uint32_t sectors, uint32_t sectorsPerFat,
                                  uint32_t rootEntries) {
    std::vector<uint8_t> bytes(sectors * 512, 0);
    // A short jump and a NOP. The rest of the sector stays zero, so every field of a parameter
    // block would read as 0.
    bytes[0] = 0xEB;
    bytes[1] = 0x27;
    bytes[2] = 0x90;
    // One boot sector, two FAT copies, the root, then the data. For 160 KB the root is at 512 + 2
    // * 512 = 1536 and the data at 1536 + 64 * 32 = 3584; for 360 KB they are at 2560 and 6144.
    uint32_t fat = 512, root = 512 + 2 * sectorsPerFat * 512;
    uint32_t data = root + rootEntries * 32;
    for (uint32_t copy = 0; copy < 2; ++copy) {
        uint8_t* f = &bytes[fat + copy * sectorsPerFat * 512];
        // Entries 0 and 1 fill the first three bytes, with the media byte in front. It is the only
        // place on this disk that tells the layout.
        f[0] = media;
        f[1] = 0xFF;
        f[2] = 0xFF;
        f[3] = 0xFF; // cluster 2: end of chain
        // The low half of this byte completes the 12 bits of cluster 2 (0xFFF). The high half
        // belongs to cluster 3 and stays 0, which leaves that cluster free.
        f[4] = 0x0F;
    }
    std::memcpy(&bytes[root], "README  TXT", 11);
    bytes[root + 11] = 0x20;
    // The first cluster (offset 26) and the size (offset 28) are little-endian, so setting the low
    // byte is enough in a zeroed entry.
    bytes[root + 26] = 2;
    bytes[root + 28] = 5;
    std::memcpy(&bytes[data], "hello", 5);
    return bytes;
}

TEST(ForeignBootSectors, ConsistentFormsLoadListAndReadAsMtoolsReadsThem) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"no 55 AA signature", imageWithReadme(noSignature)},
        {"near jump E9", imageWithReadme(nearJump)},
        {"64 heads of 32 sectors", imageWithReadme(sixtyFourHeads)},
        {"total sectors in 32 bits only", imageWithReadme(totalInThirtyTwoBits)},
        {"first DOS 160 KB (FE)", firstDosDisk(0xFE, 320, 1, 64)},
        {"first DOS 180 KB (FC)", firstDosDisk(0xFC, 360, 2, 64)},
        {"first DOS 320 KB (FF)", firstDosDisk(0xFF, 640, 1, 112)},
        {"first DOS 360 KB (FD)", firstDosDisk(0xFD, 720, 2, 112)},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        std::string path = scratch.file("foreign.img");
        writeHostFile(path, c.bytes);
        MemoryImage image;
        Result loaded = readImageFile(image, path);
        ASSERT_TRUE(loaded) << c.what << ": " << failureText(loaded);
        ASSERT_TRUE(image.mount()) << c.what;
        EXPECT_EQ(image.size(), c.bytes.size()) << c.what;
        // The folder is made anew for each case; otherwise readme.txt from the case before could
        // pass for this one's.
        fs::remove_all(scratch.file("out"));
        fs::create_directory(scratch.file("out"));
        std::string output;
        ASSERT_EQ(runCli("extract -d " + q(scratch.file("out")) + " " + q(path) + " 2>&1", &output),
                  0)
            << c.what << ": " << output;
        EXPECT_EQ(readHostFile(scratch.file("out/readme.txt")),
                  std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o'}))
            << c.what;
        // Without the tools the case still counts with the checks above; only the comparison with
        // mtype is left out.
        if (peersPresent()) {
            std::string contents;
            EXPECT_EQ(runCommand("mtype -i " + q(path) + " ::README.TXT 2>&1", &contents), 0)
                << c.what;
            EXPECT_EQ(contents, "hello") << c.what;
        }
    }
}

TEST(ForeignBootSectors, EachBadFieldIsRefusedWithItsOwnReason) {
    struct Case {
        const char* what;
        std::function<void(TestImage&)> damage;
        const char* reason;
    };
    // Each reason is a fragment looked for in the whole message. The 339 of the last case: one FAT
    // sector has room for 512 * 2 / 3 = 341 entries of 12 bits, and the first two stand for no
    // cluster. 1024 is a power of two in the permitted range, so it has a refusal of its own,
    // apart from 1000 and 65535.
    const Case cases[] = {
        {"sector size not a power of two", [](TestImage& t) { writeLe16(&t.bytes[11], 1000); },
         "bytes per sector 1000 is not a power of two from 512 to 4096"},
        {"65535-byte sectors", [](TestImage& t) { writeLe16(&t.bytes[11], 65535); },
         "bytes per sector 65535"},
        {"1024-byte sectors", [](TestImage& t) { writeLe16(&t.bytes[11], 1024); },
         "only 512-byte sectors can be held"},
        {"three sectors a cluster", [](TestImage& t) { t.bytes[13] = 3; },
         "sectors per cluster 3 is not a power of two"},
        {"no reserved sector", [](TestImage& t) { writeLe16(&t.bytes[14], 0); },
         "no reserved sector"},
        {"no FAT", [](TestImage& t) { t.bytes[16] = 0; }, "the number of FATs is 0"},
        {"no root entries", [](TestImage& t) { writeLe16(&t.bytes[17], 0); }, "no entries"},
        {"media byte", [](TestImage& t) { t.bytes[21] = 0x12; }, "media byte 0x12"},
        {"no sectors per FAT", [](TestImage& t) { writeLe16(&t.bytes[22], 0); },
         "sectors per FAT is 0"},
        {"no total sectors", [](TestImage& t) { writeLe16(&t.bytes[19], 0); },
         "total number of sectors is 0"},
        {"system area past the disk", [](TestImage& t) { writeLe16(&t.bytes[19], 30); },
         "end past the disk's 30 sectors"},
        {"FAT too small for the clusters", [](TestImage& t) { writeLe16(&t.bytes[22], 1); },
         "the FAT has entries for 339 clusters"},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        std::string path = scratch.file("bad.img");
        writeHostFile(path, imageWithReadme(c.damage));
        MemoryImage image;
        Result loaded = readImageFile(image, path);
        ASSERT_FALSE(loaded) << c.what;
        EXPECT_NE(failureText(loaded).find(c.reason), std::string::npos)
            << c.what << ": " << failureText(loaded);
        // A refused file must not leave a half-loaded image behind.
        EXPECT_FALSE(image.isPresent()) << c.what;
        // The command line names the same reason.
        std::string output;
        EXPECT_EQ(runCli("ls " + q(path) + " 2>&1", &output), 1);
        EXPECT_NE(output.find(c.reason), std::string::npos) << output;
    }
}

TEST(ForeignBootSectors, ADataAreaPastTheImageFailsTheMount) {
    TestImage test;
    MemoryImage image;
    test.loadInto(image);
    // Cuts the image to 512000 bytes while its boot sector still describes the full disk. The data
    // area begins inside the image but ends past it, which only a new mount can notice.
    image.setSize(1000 * 512);
    Result mounted = image.mount();
    EXPECT_EQ(mounted.failure, Failure::outsideImage) << failureText(mounted);
}

// ---------------------------------------------------------------------------------------
// A legal tree nine levels deep: its path passes 80 characters.

TEST(DeepTree, NineLevelsListExtractAndReadBackLikeMtools) {
    ScratchFolder scratch;
    MemoryImage image;
    ASSERT_TRUE(newImage(image, defaultFormatRow));
    std::string host = scratch.file("deep.txt");
    writeHostFile(host, std::string("at the bottom"));
    std::string imagePath;
    // Each directory is made in the current one and then entered, so the next goes inside it. One
    // level adds 13 characters to the path, a backslash and "level001.dir", which makes 117 after
    // nine levels.
    for (int level = 1; level <= 9; ++level) {
        std::string name = "LEVEL00" + std::to_string(level) + ".DIR";
        ASSERT_TRUE(makeDirectory(image, name)) << level;
        ASSERT_TRUE(enter(image, "level00" + std::to_string(level) + ".dir")) << level;
        imagePath += "\\level00" + std::to_string(level) + ".dir";
    }
    ASSERT_TRUE(injectFile(image, host));
    std::string path = image.currentPath().value_or("");
    EXPECT_EQ(path, imagePath);
    EXPECT_GT(path.size(), 80u);
    std::string saved = scratch.file("deep.img");
    ASSERT_TRUE(saveImageFile(image, saved, 0));

    std::string output;
    ASSERT_EQ(runCli("ls -R " + q(saved), &output), 0) << output;
    // The line break in the searched text makes sure that the path ends the line and isn't just
    // the start of a longer one.
    EXPECT_NE(output.find(imagePath + "\\deep.txt\n"), std::string::npos) << output;
    std::string out = scratch.file("out");
    fs::create_directory(out);
    ASSERT_EQ(runCli("extract -m create -d " + q(out) + " " + q(saved) + " 2>&1", &output), 0)
        << output;
    std::string hostPath = out;
    for (int level = 1; level <= 9; ++level)
        hostPath += "/level00" + std::to_string(level) + ".dir";
    // 13 is the length of "at the bottom". The file must lie below all nine folders, which the
    // extraction had to create, since only the outermost one existed.
    EXPECT_EQ(readHostFile(hostPath + "/deep.txt").size(), 13u);
    if (peersPresent()) {
        std::string report, contents;
        EXPECT_EQ(runCommand("fsck.fat -n " + q(saved) + " 2>&1", &report), 0) << report;
        std::string mpath = "::";
        for (int level = 1; level <= 9; ++level)
            mpath += "/LEVEL00" + std::to_string(level) + ".DIR";
        EXPECT_EQ(runCommand("mtype -i " + q(saved) + " " + q(mpath + "/DEEP.TXT"), &contents), 0);
        EXPECT_EQ(contents, "at the bottom");
    }
}

TEST(DeepTree, AHostPathPastTheHostsLimitIsNamedAndTheRestGoesOn) {
    TestImage test;
    test.putRootEntry(0, "README  TXT", 0x20, 2, 5);
    test.putRootEntry(1, "OTHER   TXT", 0x20, 3, 5);
    test.setFat(2, 0xFFF);
    test.setFat(3, 0xFFF);
    MemoryImage image;
    test.loadInto(image);
    ScriptedQuestions questions;
    // The folder alone is already longer than PATH_MAX, so the path is too long whatever file name
    // is added.
    std::string tooLong = "/tmp/" + std::string(PATH_MAX, 'x');
    EXPECT_FALSE(extractEntry(image, questions, recordNamed(image, "readme.txt"),
                              ExtractOptions{tooLong, ExtractMethod::NONE}));
    ASSERT_EQ(questions.texts.size(), 1u);
    EXPECT_NE(questions.texts[0].find(": the host path would be longer than the host allows"),
              std::string::npos);
    ScratchFolder scratch;
    // Uses the same image and the same questions object as the failed extraction, to show that the
    // failure carries nothing over to the next file.
    EXPECT_TRUE(extractEntry(image, questions, recordNamed(image, "other.txt"),
                             ExtractOptions{scratch.path(), ExtractMethod::NONE}));
}

// ---------------------------------------------------------------------------------------
// Writes that fail at a chosen point: every change is undone byte for byte.

class FailingImage : public MemoryImage {
  public:
    bool writeBytes(uint32_t offset, uint32_t length, const void* buffer) override {
        // The comparison is for equality, so exactly one write fails and later ones go through,
        // including any that put the old bytes back. With "greater or equal" such an undo could
        // not succeed. The count is raised first, so it is at least 1 here and a failAt of 0 never
        // matches.
        if (++writes == failAt) return false;
        return MemoryImage::writeBytes(offset, length, buffer);
    }
    int writes = 0;
    int failAt = 0; // the write that fails (counted from 1); 0: none
};

// Runs the operation with its first, second, ... write failing until it runs through;
// every failed run must leave the image's bytes and its list as they were.
void failEachWriteInTurn(const std::function<void(FatVolume&)>& prepare,
                         const std::function<bool(FatVolume&)>& operation) {
    // An operation of five writes fails in rounds 1 to 5 and runs through in round 6, which ends
    // the loop. The limit of 100 therefore leaves room for operations of up to 98 writes.
    for (int failAt = 1;; ++failAt) {
        ASSERT_LT(failAt, 100) << "the operation never succeeds";
        // A new image for every round, so that changes left by one failed run can't disturb the
        // next.
        FailingImage image;
        prepare(image);
        std::vector<uint8_t> before = imageBytes(image);
        uint32_t listed = image.listEntryCount();
        // prepare may have written through the same counter, with failAt still 0 so that none of
        // it failed. Starting again from 0 makes failAt count the operation's own writes.
        image.writes = 0;
        image.failAt = failAt;
        bool done = operation(image);
        // The count never reached failAt, so no write was refused: every write of the operation
        // has had its turn in earlier rounds, and this run must succeed.
        if (image.writes < failAt) {
            EXPECT_TRUE(done) << "no write failed, yet the operation did";
            return;
        }
        EXPECT_FALSE(done) << "write " << failAt << " failed, yet the operation succeeded";
        EXPECT_EQ(imageBytes(image), before) << "write " << failAt << " left changes";
        // The list is kept in memory beside the image's bytes, so comparing the bytes alone would
        // not show an entry left in it.
        EXPECT_EQ(image.listEntryCount(), listed) << "write " << failAt;
    }
}

TEST(FailingWrites, InjectionIntoTheRootIsUndoneWhole) {
    ScratchFolder scratch;
    std::string host = scratch.file("big.bin");
    // 5000 bytes need ten clusters of 512, so the chain has several links to undo.
    writeHostFile(host, patternBytes(5000));
    failEachWriteInTurn([](FatVolume& image) { TestImage().loadInto(image); },
                        [&](FatVolume& image) { return bool(injectFile(image, host)); });
}

TEST(FailingWrites, InjectionThatGrowsASubdirectoryIsUndoneWhole) {
    ScratchFolder scratch;
    std::string host = scratch.file("more.bin");
    // 700 bytes need two clusters, and the directory takes one more as it grows.
    writeHostFile(host, patternBytes(700));
    // DOCS holds 16 entries in its one cluster: the new one needs a second cluster.
    auto prepare = [](FatVolume& image) {
        TestImage test;
        test.putRootEntry(0, "DOCS       ", 0x10, 2);
        test.makeDirectoryCluster(2, 0);
        // Slots 2 to 15, after "." and "..". Adding 10 gives every number two digits, so that each
        // name has exactly 11 characters, as in "FILE12  TXT".
        for (uint32_t i = 2; i < 16; ++i)
            test.putEntry(test.clusterOffset(2) + i * 32, "FILE" + std::to_string(i + 10) + "  TXT",
                          0x20, 0, 0);
        test.loadInto(image);
        ASSERT_TRUE(enter(image, "docs"));
    };
    failEachWriteInTurn(prepare, [&](FatVolume& image) { return bool(injectFile(image, host)); });
}

// The harness asks only whether the operation succeeded, so the Result is reduced to a bool and
// the cause of the failure is not checked here.
TEST(FailingWrites, DirectoryCreationIsUndoneWhole) {
    failEachWriteInTurn([](FatVolume& image) { TestImage().loadInto(image); },
                        [](FatVolume& image) { return bool(makeDirectory(image, "newdir")); });
}

} // namespace
