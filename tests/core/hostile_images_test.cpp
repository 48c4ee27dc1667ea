// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged and hostile images must fail to load or to list cleanly: no crash, no hang,
// no sanitizer report, and a clear message from the command-line tool. A damaged
// directory hides only itself: the rest of the tree is listed.

#include "image/image_file.h"
#include "image/memory_image.h"

#include "image/cluster_chain.h"
#include "image_builder.h"
#include "test_support.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

// ListsInPart: the tree mounts, but the directory damagedPath can't be read.
enum class Outcome { LoadFails, Lists, ListsInPart };

struct Damage {
    const char* name;
    std::function<void(TestImage&)> apply;
    Outcome outcome;
    std::function<void(std::vector<uint8_t>&)> cut = nullptr; // change the file bytes
    const char* damagedPath = nullptr;
    const char* reason = nullptr;
};

void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

// A root with one subdirectory SUB (cluster 2) that holds a file of two clusters.
TestImage withSubdirectory() {
    TestImage test;
    test.putRootEntry(0, "SUB        ", 0x10, 2);
    test.makeDirectoryCluster(2, 0);
    test.putEntry(test.clusterOffset(2) + 64, "FILE    TXT", 0x20, 3, 700);
    test.setFat(3, 4);
    test.setFat(4, 0xFFF);
    return test;
}

const Damage damages[] = {
    {"directoryChainLoops", [](TestImage& t) { t.setFat(2, 2); }, Outcome::ListsInPart, nullptr,
     "\\sub", "its cluster chain is broken"},
    {"directoryChainReachesFreeCluster", [](TestImage& t) { t.setFat(2, 9); }, Outcome::ListsInPart,
     nullptr, "\\sub", "its cluster chain is broken"},
    {"subdirectoryPointsBackToItsAncestor",
     [](TestImage& t) {
         // SUB\LOOP is SUB itself again.
         t.putEntry(t.clusterOffset(2) + 96, "LOOP       ", 0x10, 2, 0);
     },
     Outcome::ListsInPart, nullptr, "\\sub\\loop",
     "its clusters belong to another directory of the tree"},
    {"twoDirectoriesShareAChain", [](TestImage& t) { t.putRootEntry(1, "TWIN       ", 0x10, 2); },
     Outcome::ListsInPart, nullptr, "\\twin",
     "its clusters belong to another directory of the tree"},
    {"directoryStartsPastTheEnd",
     [](TestImage& t) { t.putRootEntry(1, "FAR        ", 0x10, 4000); }, Outcome::ListsInPart,
     nullptr, "\\far", "its first cluster 4000 lies outside the data area"},
    {"directoryStartsAtClusterZero",
     [](TestImage& t) { t.putRootEntry(1, "ZERO       ", 0x10, 0); }, Outcome::ListsInPart, nullptr,
     "\\zero", "its first cluster is 0"},
    {"directoryClusterZeroed",
     [](TestImage& t) { std::fill_n(t.bytes.begin() + t.clusterOffset(2), 512, 0); },
     Outcome::ListsInPart, nullptr, "\\sub", "it holds no entry"},
    {"fatEntryPastTheEnd", [](TestImage& t) { t.setFat(2, 0xFEF); }, Outcome::ListsInPart, nullptr,
     "\\sub", "its cluster chain is broken"},
    {"zeroSectorsPerCluster", [](TestImage& t) { t.bytes[13] = 0; }, Outcome::LoadFails},
    {"zeroRootEntriesAndFats", [](TestImage& t) { t.bytes[16] = 0; }, Outcome::LoadFails},
    {"hugeSectorsPerFat", [](TestImage& t) { t.bytes[23] = 0xFF; }, Outcome::LoadFails},
    {"zeroHeads", [](TestImage& t) { t.bytes[26] = 0; }, Outcome::Lists},
    {"zeroSectorsPerTrack", [](TestImage& t) { t.bytes[24] = 0; }, Outcome::Lists},
    {"fileEndsInsideItsLastCluster", [](TestImage&) {}, Outcome::LoadFails,
     [](std::vector<uint8_t>& bytes) {
         TestImage layout;
         bytes.resize(layout.clusterOffset(4) + 100);
     }},
    {"fileSizeBeyondItsChain",
     [](TestImage& t) { t.putEntry(t.clusterOffset(2) + 64, "FILE    TXT", 0x20, 3, 0xFFFFFFF0); },
     Outcome::Lists},
    {"randomBytesAfterABootSector", [](TestImage&) {}, Outcome::ListsInPart,
     [](std::vector<uint8_t>& bytes) {
         std::mt19937 random(1234);
         for (size_t i = 512; i < bytes.size(); ++i)
             bytes[i] = uint8_t(random());
     }},
    {"randomBytes", [](TestImage&) {}, Outcome::LoadFails,
     [](std::vector<uint8_t>& bytes) {
         std::mt19937 random(99);
         for (uint8_t& b : bytes)
             b = uint8_t(random());
     }},
};

class HostileImages : public testing::TestWithParam<Damage> {};

TEST_P(HostileImages, FailCleanly) {
    const Damage& damage = GetParam();
    TestImage test = withSubdirectory();
    damage.apply(test);
    std::vector<uint8_t> bytes = test.bytes;
    if (damage.cut) damage.cut(bytes);
    ScratchFolder folder;
    std::string path = folder.file("hostile.img");
    writeHostFile(path, bytes);

    MemoryImage image;
    uint32_t loaded = loadImageFile(image, path);
    EXPECT_EQ(loaded, damage.outcome == Outcome::LoadFails ? 0u : 1u);
    bool lists = damage.outcome == Outcome::Lists || damage.outcome == Outcome::ListsInPart;
    if (loaded) {
        EXPECT_EQ(bool(image.mount()), lists);
        EXPECT_EQ(image.tree().damaged().empty(), damage.outcome != Outcome::ListsInPart);
        if (damage.damagedPath) {
            ASSERT_EQ(image.tree().damaged().size(), 1u);
            EXPECT_EQ(image.tree().damaged()[0].path, damage.damagedPath);
            EXPECT_EQ(image.tree().damaged()[0].reason, damage.reason);
        }
        // Whatever the damage, the rest of the volume's answers stay sane.
        image.freeBytes();
        image.usedDataEnd();
        truncatedImageLength(image);
        image.isRangeInUse(20000, 20000, 9216);
        std::vector<FileEntry> entries = image.fileList(sortBySize);
        readChain(image, 3);
    }

    std::string output;
    int status = runCli("ls -R " + shellQuote(path) + " 2>&1", &output);
    if (damage.outcome == Outcome::Lists) {
        EXPECT_EQ(status, 0) << output;
    } else if (damage.outcome == Outcome::ListsInPart) {
        // The rest is listed, each damaged directory is told with its cause, and the last
        // line counts them.
        EXPECT_EQ(status, 6) << output;
        if (damage.damagedPath) {
            EXPECT_NE(output.find(std::string("The directory ") + damage.damagedPath +
                                  " can't be read: " + damage.reason + ".\n"),
                      std::string::npos)
                << output;
            EXPECT_NE(output.find("<DIR>  \\sub\n"), std::string::npos) << output;
            if (std::string(damage.damagedPath) != "\\sub") {
                EXPECT_NE(output.find("700  \\sub\\file.txt\n"), std::string::npos) << output;
            }
        }
        EXPECT_TRUE(output.ends_with(" could not be read.\n")) << output;
    } else {
        EXPECT_EQ(status, 1) << output;
        EXPECT_NE(output.find(path), std::string::npos) << output;
        EXPECT_EQ(output.find('\n'), output.size() - 1) << "one sentence: " << output;
    }
    // info shows the geometry of an image whose directories are damaged, and which of
    // them can't be read.
    if (damage.outcome == Outcome::ListsInPart) {
        output.clear();
        EXPECT_EQ(runCli("info " + shellQuote(path) + " 2>&1", &output), 0) << output;
        EXPECT_NE(output.find("sectors per track:  18\n"), std::string::npos) << output;
        EXPECT_NE(output.find("unread directories: "), std::string::npos) << output;
        // What changes the image is refused with the reason, and the file stays as it was.
        for (const char* change : {"mkdir ", "label "}) {
            output.clear();
            EXPECT_EQ(runCli(change + shellQuote(path) + " NEW 2>&1", &output), 1) << output;
            EXPECT_NE(output.find("an image whose directories can't all be read is not changed"),
                      std::string::npos)
                << output;
        }
        EXPECT_EQ(readHostFile(path), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Damaged, HostileImages, testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineListing, ExtractTakesEveryFileOutsideADamagedDirectory) {
    TestImage test = withSubdirectory();
    test.putRootEntry(1, "GOOD       ", 0x10, 5);
    test.makeDirectoryCluster(5, 0);
    test.putEntry(test.clusterOffset(5) + 64, "KEEP    TXT", 0x20, 6, 5);
    test.setFat(6, 0xFFF);
    std::copy_n("kept!", 5, test.bytes.begin() + test.clusterOffset(6));
    test.putRootEntry(2, "TOP     TXT", 0x20, 0, 0);
    // SUB's only cluster, with its dot entries and FILE.TXT, is zeros.
    std::fill_n(test.bytes.begin() + test.clusterOffset(2), 512, 0);
    ScratchFolder folder;
    test.save(folder.file("part.img"));
    const std::string out = folder.file("out");
    ASSERT_TRUE(std::filesystem::create_directory(out));

    std::string output;
    EXPECT_EQ(runCli("extract -m create -d " + shellQuote(out) + " " +
                         shellQuote(folder.file("part.img")) + " 2>&1",
                     &output),
              6);
    EXPECT_EQ(output, "quorvane-cli: The directory \\sub can't be read: it holds no entry.\n"
                      "quorvane-cli: 1 directory could not be read.\n");
    EXPECT_EQ(readHostFile(out + "/good/keep.txt"),
              std::vector<uint8_t>({'k', 'e', 'p', 't', '!'}));
    EXPECT_TRUE(readHostFile(out + "/top.txt").empty());
    // Files alone, or a directory that could be read, come out as always.
    output.clear();
    EXPECT_EQ(runCli("extract -y -m create -d " + shellQuote(out) + " " +
                         shellQuote(folder.file("part.img")) + " GOOD TOP.TXT 2>&1",
                     &output),
              0)
        << output;
}

TEST(CommandLineListing, FatCopiesThatDisagreeAreToldOnce) {
    TestImage test = withSubdirectory();
    ScratchFolder folder;
    const std::string agree = folder.file("agree.img");
    test.save(agree);
    // Entries 4 and 5 of the second copy (bytes 6 to 8 of a 12-bit FAT) say other things.
    const uint32_t secondCopy = test.fatOffset() + test.layout.sectorsPerFat * 512u;
    test.bytes[secondCopy + 6] = 0x12;
    test.bytes[secondCopy + 8] = 0x34;
    const std::string differ = folder.file("differ.img");
    test.save(differ);

    std::string output;
    ASSERT_EQ(runCli("info " + shellQuote(agree), &output), 0);
    EXPECT_NE(output.find("FAT copies:         2, they agree\n"), std::string::npos) << output;
    output.clear();
    ASSERT_EQ(runCli("info " + shellQuote(differ), &output), 0);
    EXPECT_NE(output.find("FAT copies:         2, 2 entries differ; copy 1 is used\n"),
              std::string::npos)
        << output;
    // ls lists by the first copy and says so once, before the listing.
    output.clear();
    ASSERT_EQ(runCli("ls -R " + shellQuote(differ) + " 2>&1", &output), 0);
    const std::string told = "quorvane-cli: The FAT copies of the image " + differ +
                             " differ in 2 entries; copy 1 is used.\n";
    EXPECT_EQ(output.find(told), 0u) << output;
    EXPECT_EQ(output.find(told, 1), std::string::npos) << output;
    EXPECT_NE(output.find("700  \\sub\\file.txt\n"), std::string::npos) << output;
    output.clear();
    ASSERT_EQ(runCli("ls " + shellQuote(agree) + " 2>&1", &output), 0);
    EXPECT_EQ(output.find("FAT copies"), std::string::npos) << output;
}

TEST(CommandLineErrors, MissingFilesAndNonImagesAreNamed) {
    ScratchFolder folder;
    writeHostFile(folder.file("notes.txt"), std::string(4000, 'n'));
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"info " + folder.file("missing.img"), "does not exist"},
        {"ls " + folder.file("notes.txt"), "is not a floppy image"},
        {"ls " + folder.path(), "is a folder"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(runCli(c.arguments + " 2>&1", &output), 1) << c.arguments;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
    std::string output;
    EXPECT_EQ(runCli("ls --sort colour x.img 2>&1", &output), 2);
    EXPECT_NE(output.find("usage:"), std::string::npos);
}

// A file that holds no boot sector says what was looked at; one whose boot sector is
// there but damaged says so, and why, and never that there is none.
TEST(CommandLineErrors, ABootSectorIsToldMissingOrDamagedByWhatWasFound) {
    ScratchFolder folder;
    TestImage good;
    auto withHeader = [&](size_t header, const std::vector<uint8_t>& image) {
        std::vector<uint8_t> bytes(header, 0);
        bytes.insert(bytes.end(), image.begin(), image.end());
        return bytes;
    };
    TestImage damaged;
    damaged.bytes[13] = 0; // sectors per cluster
    TestImage unsignedImage;
    unsignedImage.bytes[510] = unsignedImage.bytes[511] = 0;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"text", std::vector<uint8_t>(4000, 'M'),
         "is not a floppy image: no boot sector in its first 1024 bytes (its first byte, 0x4D, "
         "is no jump, and no boot sector ending in 55 AA follows a header of up to 1023 bytes)."},
        {"short", std::vector<uint8_t>(1000, 0),
         "is not a floppy image: no boot sector in its first 1024 bytes (the file is shorter "
         "than 1536 bytes)."},
        {"damaged", damaged.bytes,
         "has a damaged boot sector: sectors per cluster 0 is not a power of two."},
        {"damaged behind a header", withHeader(512, damaged.bytes),
         "has a damaged boot sector: behind a header of 512 bytes, sectors per cluster 0 is not "
         "a power of two."},
        {"unsigned behind a header", withHeader(200, unsignedImage.bytes),
         "no boot sector in its first 1024 bytes (the boot sector behind a header of 200 bytes "
         "lacks the 55 AA signature that one behind a header must end in)."},
    };
    for (const auto& c : cases) {
        std::string path = folder.file("candidate.img");
        writeHostFile(path, c.bytes);
        std::string output;
        EXPECT_EQ(runCli("ls " + shellQuote(path) + " 2>&1", &output), 1) << c.what;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.what << "\n" << output;
    }
    writeHostFile(folder.file("good.img"), withHeader(300, good.bytes));
    EXPECT_EQ(runCli("ls " + shellQuote(folder.file("good.img"))), 0);
}

TEST(CommandLineListing, DamagedNamesAndDirectoriesListUnderTheirOwnPaths) {
    TestImage test;
    // AAA has no dot entries, so there is no ".." to climb back through.
    test.putRootEntry(0, "AAA        ", 0x10, 2);
    test.setFat(2, 0xFFF);
    test.putEntry(test.clusterOffset(2), "ONE     TXT", 0x20, 0, 1);
    // BBB holds a damaged ".X" directory entry, which leads back into BBB itself.
    test.putRootEntry(1, "BBB        ", 0x10, 3);
    test.makeDirectoryCluster(3, 0);
    test.putEntry(test.clusterOffset(3) + 64, ".X         ", 0x10, 3, 0);
    test.putEntry(test.clusterOffset(3) + 96, "TWO     TXT", 0x20, 0, 2);
    // Names that would forge a line or drive the terminal, and a first byte held as 0x05.
    test.putRootEntry(2, "NL\nHACK   ", 0x20, 0, 3);
    test.putRootEntry(3, "X\x1B[31mY  ", 0x20, 0, 4);
    test.putRootEntry(4, "\x05LEF     ", 0x20, 0, 5);
    ScratchFolder folder;
    test.save(folder.file("names.img"));

    std::string output;
    ASSERT_EQ(runCli("ls -R " + shellQuote(folder.file("names.img")), &output), 0);
    const std::string day = "2001-01-01 00:00:00 ";
    EXPECT_EQ(output, day + "     <DIR>  \\aaa\n" + day + "         1  \\aaa\\one.txt\n" + day +
                          "     <DIR>  \\bbb\n" + day + "     <DIR>  \\bbb\\.x\n" + day +
                          "         2  \\bbb\\two.txt\n" + day +
                          "         5  \\\xC3\x95lef\n" + // O tilde, 0xE5 in CP850
                          day + "         3  \\nl_hack\n" + day + "         4  \\x_[31my\n");
}

TEST(CommandLineErrors, UnknownDirectoryInsideAnImage) {
    ScratchFolder folder;
    withSubdirectory().save(folder.file("sub.img"));
    std::string output;
    EXPECT_EQ(runCli("ls " + shellQuote(folder.file("sub.img")) + " '\\nowhere' 2>&1", &output), 1);
    EXPECT_NE(output.find("has no directory"), std::string::npos) << output;
    output.clear();
    EXPECT_EQ(runCli("ls --sort size " + shellQuote(folder.file("sub.img")) + " /SUB", &output), 0);
    EXPECT_NE(output.find("700  \\sub\\file.txt"), std::string::npos) << output;
}

} // namespace

namespace {

// Walks everything a user could reach of a mounted tree and checks what mounting
// promises: each directory starts in the data area, its chain stays inside the image
// and shares no cluster with another directory, the list matches the directory, and
// going in and back up returns to the same place.
void checkTree(FatVolume& image, int depth, std::set<uint16_t>& directoryClusters) {
    std::vector<FileEntry> entries = image.fileList(sortByDate);
    ASSERT_EQ(entries.size(), image.listEntryCount());
    const std::string path = image.tree().path();
    for (const FileEntry& e : entries) {
        ASSERT_LT(e.nodeIndex, image.tree().current().size()) << path;
        const DirNode& node = image.tree().current()[e.nodeIndex];
        if (!e.isDirectory) {
            // A file's size may promise more than its chain holds; then the read fails.
            auto bytes = readChain(image, node.startCluster, e.size);
            if (bytes) {
                EXPECT_EQ(bytes->size(), e.size) << path;
            }
            continue;
        }
        if (e.displayName[0] == '.') continue;
        // A directory that can't be read is kept out of the tree and can't be entered.
        if (!e.damage.empty()) {
            EXPECT_FALSE(image.enterDirectory(e.nodeIndex)) << path << " " << e.displayName;
            continue;
        }
        ASSERT_LT(depth, 64) << path;
        ASSERT_TRUE(image.fat().isDataCluster(node.startCluster)) << path << " " << e.displayName;
        const uint32_t clusters = image.fat().chainLength(node.startCluster);
        ASSERT_NE(clusters, 0u) << path << " " << e.displayName;
        uint16_t cluster = node.startCluster;
        for (uint32_t i = 0; i < clusters; ++i, cluster = image.fat().entry(cluster).value_or(0)) {
            ASSERT_TRUE(image.fat().isDataCluster(cluster));
            EXPECT_LE(image.geometry().dataOffset +
                          (cluster - 2u + 1u) * image.geometry().clusterBytes,
                      image.size())
                << "directory cluster " << cluster << " past the end of the image";
            EXPECT_TRUE(directoryClusters.insert(cluster).second)
                << "cluster " << cluster << " in two directories";
        }
        if (!image.enterDirectory(e.nodeIndex)) continue;
        checkTree(image, depth + 1, directoryClusters);
        if (!image.goUp()) {
            // A directory without "..": back to the root, as a user would.
            ASSERT_TRUE(image.goToRoot());
            return;
        }
        EXPECT_EQ(image.tree().path(), path);
    }
}

TEST(HostileImages, RandomDamageToTheSystemAreaFailsOrLeavesASoundTree) {
    TestImage base = withSubdirectory();
    base.putRootEntry(1, "OTHER      ", 0x10, 5);
    base.makeDirectoryCluster(5, 0);
    base.putEntry(base.clusterOffset(5) + 64, "INNER      ", 0x10, 6, 0);
    base.makeDirectoryCluster(6, 5);
    ScratchFolder folder;
    const std::string path = folder.file("damaged.img");
    std::mt19937 random(20261220);
    int mounted = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TestImage test = base;
        int changes = 1 + int(random() % 40);
        for (int i = 0; i < changes; ++i) {
            // Mostly the FAT, the root and the first directory clusters.
            size_t at = 11 + random() % (test.clusterOffset(8) - 11);
            test.bytes[at] = uint8_t(random());
        }
        test.save(path);
        MemoryImage image;
        if (!loadImageFile(image, path)) {
            EXPECT_EQ(image.isPresent(), 0u);
            continue;
        }
        EXPECT_LE(image.freeBytes(), image.size());
        EXPECT_LE(image.usedDataEnd(), image.size());
        EXPECT_LE(truncatedImageLength(image), image.size());
        if (!image.mount()) {
            EXPECT_EQ(image.listEntryCount(), 0u);
            continue;
        }
        ++mounted;
        std::set<uint16_t> directoryClusters;
        checkTree(image, 0, directoryClusters);
        if (HasFatalFailure()) return;
    }
    // The damage is light enough that many images still mount and get checked.
    EXPECT_GT(mounted, 30);
}

} // namespace
