// SPDX-License-Identifier: GPL-3.0-or-later
// Our changes against the real FAT tools: images we make and change pass fsck.fat and
// read back in mtools with every name, byte and date; what we extract from an mtools
// image equals what mtools extracts.

#include "image_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <utime.h>

namespace {

namespace fs = std::filesystem;

struct HostTreeItem {
    bool isDirectory;
    std::vector<uint8_t> bytes;
    time_t modified;
    bool operator==(const HostTreeItem&) const = default;
};

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Files (bytes, modification time) and folders below root, by lower-case relative path.
std::map<std::string, HostTreeItem> hostTree(const std::string& root) {
    std::map<std::string, HostTreeItem> items;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        std::string name = lowerCase(fs::relative(item.path(), root).string());
        struct stat info;
        ::stat(item.path().c_str(), &info);
        if (item.is_directory())
            items[name] = {true, {}, 0};
        else
            items[name] = {false, readHostFile(item.path()), info.st_mtime};
    }
    return items;
}

void makeHostFile(const std::string& path, size_t length, time_t modified, uint8_t seed) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(i * 7 + seed + i / 251);
    writeHostFile(path, bytes);
    struct utimbuf times = {modified, modified};
    utime(path.c_str(), &times);
}

std::string q(const std::string& text) { return shellQuote(text); }

bool fsckClean(const std::string& image, std::string* report = nullptr) {
    std::string output;
    int status = runCommand("fsck.fat -n " + q(image) + " 2>&1", &output);
    if (report) *report = output;
    return status == 0;
}

class FsPeers : public ::testing::Test {
  protected:
    void SetUp() override {
        source = scratch.file("source");
        fs::create_directories(source + "/docs/many");
        // Even seconds: DOS times have two-second steps.
        makeHostFile(source + "/readme.txt", 1300, 830000000, 1);
        makeHostFile(source + "/empty.dat", 0, 840000000, 2);
        makeHostFile(source + "/exact.bin", 2048, 850000000, 3);
        makeHostFile(source + "/docs/big.bin", 200000, 860000000, 4);
        for (int i = 0; i < 20; ++i) // more than one cluster of entries: the directory grows
            makeHostFile(source + "/docs/many/f" + std::to_string(i) + ".txt", 100 + i,
                         870000000 + 2 * i, uint8_t(i));
        for (int i = 0; i < 11; ++i) // and past the next cluster, by directory creation
            fs::create_directory(source + "/docs/many/d" + std::to_string(i));
    }

    // Puts the source tree into the image with our commands.
    void fillWithOurCommands(const std::string& image) {
        ASSERT_EQ(runCli("inject " + q(image) + " " + q(source + "/readme.txt") + " " +
                         q(source + "/empty.dat") + " " + q(source + "/exact.bin")),
                  0);
        ASSERT_EQ(runCli("mkdir " + q(image) + " docs"), 0);
        ASSERT_EQ(runCli("mkdir " + q(image) + " docs/many"), 0);
        ASSERT_EQ(runCli("inject --dir docs " + q(image) + " " + q(source + "/docs/big.bin")), 0);
        std::string files;
        for (int i = 0; i < 20; ++i)
            files += " " + q(source + "/docs/many/f" + std::to_string(i) + ".txt");
        ASSERT_EQ(runCli("inject --dir /docs/many " + q(image) + files), 0);
        for (int i = 0; i < 11; ++i)
            ASSERT_EQ(runCli("mkdir " + q(image) + " docs/many/d" + std::to_string(i)), 0);
        ASSERT_EQ(runCli("label " + q(image) + " OURDISK"), 0);
    }

    // What mtools reads back from the image.
    std::map<std::string, HostTreeItem> readBackWithMtools(const std::string& image) {
        std::string out = scratch.file("mtools-out-" + std::to_string(++readBacks));
        fs::create_directory(out);
        EXPECT_EQ(runCommand("mcopy -s -m -n -i " + q(image) + " '::*' " + q(out) + " 2>&1"), 0);
        return hostTree(out);
    }

    // The source tree with directories' times left out (neither side keeps them).
    static void dropDirectoryTimes(std::map<std::string, HostTreeItem>& tree) {
        for (auto& [name, item] : tree)
            if (item.isDirectory) item.modified = 0;
    }

    ScratchFolder scratch;
    std::string source;
    int readBacks = 0;
};

TEST_F(FsPeers, OurNewImageFilledAndLabelledReadsBackInMtools) {
    std::string image = scratch.file("ours.img");
    ASSERT_EQ(runCli("new " + q(image)), 0);
    fillWithOurCommands(image);
    std::string report;
    EXPECT_TRUE(fsckClean(image, &report)) << report;
    EXPECT_EQ(readBackWithMtools(image), hostTree(source));
    std::string label;
    runCommand("mlabel -s -i " + q(image) + " ::", &label);
    EXPECT_NE(label.find("OURDISK"), std::string::npos) << label;
}

TEST_F(FsPeers, ChangesToAnMtoolsImageReadBack) {
    // mtools writes long names (and their 0x0F pieces) for mixed-case names.
    std::string image = scratch.file("mtools.img");
    ASSERT_EQ(runCommand("mformat -C -f 720 -v THEIRS -i " + q(image) + " ::"), 0);
    makeHostFile(scratch.file("Long Name File.text"), 3000, 880000000, 9);
    ASSERT_EQ(runCommand("mcopy -m -i " + q(image) + " " + q(scratch.file("Long Name File.text")) +
                         " ::"),
              0);
    fillWithOurCommands(image);
    std::string report;
    EXPECT_TRUE(fsckClean(image, &report)) << report;
    std::map<std::string, HostTreeItem> expected = hostTree(source);
    expected["long name file.text"] = hostTree(scratch.path())["long name file.text"];
    EXPECT_EQ(readBackWithMtools(image), expected);
    // Removing the label keeps the long name.
    ASSERT_EQ(runCli("label " + q(image)), 0);
    EXPECT_TRUE(fsckClean(image, &report)) << report;
    std::string listing;
    runCommand("mdir -i " + q(image) + " ::", &listing);
    EXPECT_NE(listing.find("Long Name File.text"), std::string::npos) << listing;
    EXPECT_NE(listing.find("has no label"), std::string::npos) << listing;
}

TEST_F(FsPeers, ChangesToAMkfsImagePassFsck) {
    std::string image = scratch.file("mkfs.img");
    ASSERT_EQ(runCommand("mkfs.fat -C " + q(image) + " 1440 >/dev/null"), 0);
    fillWithOurCommands(image);
    std::string report;
    EXPECT_TRUE(fsckClean(image, &report)) << report;
    EXPECT_EQ(readBackWithMtools(image), hostTree(source));
}

// One command of a thousand files into one folder, among them long names that share
// their first letters (numbered aliases past ~9): fsck.fat finds nothing wrong and mtools
// reads every name, byte and date back.
TEST(FsPeersMany, ThousandFilesOfOneCommandReadBackInMtools) {
    ScratchFolder scratch;
    std::string source = scratch.file("source");
    fs::create_directories(source);
    std::string files;
    for (int i = 0; i < 1000; ++i) {
        std::string name = i % 2 ? "f" + std::to_string(i) + ".txt"
                                 : "Report for the year " + std::to_string(i) + ".text";
        makeHostFile(source + "/" + name, size_t(i % 5) * 300, 900000000 + 2 * i, uint8_t(i));
        files += " " + q(source + "/" + name);
    }
    std::string image = scratch.file("many.img");
    ASSERT_EQ(runCli("new " + q(image)), 0);
    ASSERT_EQ(runCli("mkdir " + q(image) + " many"), 0);
    std::string output;
    ASSERT_EQ(runCli("inject --long-names --dir many " + q(image) + files + " 2>&1", &output), 0)
        << output;
    std::string report;
    EXPECT_TRUE(fsckClean(image, &report)) << report;
    std::string out = scratch.file("out");
    fs::create_directory(out);
    ASSERT_EQ(runCommand("mcopy -s -m -n -i " + q(image) + " '::many/*' " + q(out) + " 2>&1"), 0);
    std::map<std::string, HostTreeItem> back = hostTree(out);
    EXPECT_EQ(back.size(), 1000u);
    EXPECT_EQ(back, hostTree(source));
}

TEST_F(FsPeers, OurExtractionEqualsMtools) {
    std::string image = scratch.file("mtools.img");
    ASSERT_EQ(runCommand("mformat -C -f 1440 -i " + q(image) + " ::"), 0);
    ASSERT_EQ(runCommand("mcopy -s -m -i " + q(image) + " " + q(source + "/readme.txt") + " " +
                         q(source + "/empty.dat") + " " + q(source + "/exact.bin") + " " +
                         q(source + "/docs") + " ::"),
              0);
    std::string ours = scratch.file("ours");
    fs::create_directory(ours);
    ASSERT_EQ(runCli("extract -m create -d " + q(ours) + " " + q(image)), 0);
    std::map<std::string, HostTreeItem> ourTree = hostTree(ours);
    std::map<std::string, HostTreeItem> theirs = readBackWithMtools(image);
    EXPECT_EQ(ourTree, theirs);
    EXPECT_EQ(ourTree.size(), 37u);
}

// DOS and mtools end a directory at its first zeroed entry; Linux and fsck.fat read on.
// Entries in use behind such a marker (left by a tool that "deleted" a file by zeroing
// its entry) are never hidden or uncovered by a change: a deleted slot before the marker
// is still used, and where only the marker is left, the change is refused with its cause.
TEST(FsPeersEndMarker, EntriesInUsePastTheMarkerStayAsEveryReaderSeesThem) {
    TestImage test;
    // An extended boot sector with no label, as fsck.fat wants it.
    test.bytes[38] = 0x29;
    std::copy_n("NO NAME    ", 11, test.bytes.begin() + 43);
    test.putRootEntry(0, "KEEP    TXT", 0x20, 2, 100);
    test.setFat(2, 0xFFF);
    test.putRootEntry(1, "GONE    TXT", 0x20, 0, 0);
    test.bytes[test.rootOffset() + 32] = 0xE5;
    // Entry 2 stays zeroed: the marker. Behind it a file fsck.fat counts as in use.
    test.putRootEntry(3, "HIDDEN  TXT", 0x20, 3, 50);
    test.setFat(3, 0xFFF);
    ScratchFolder scratch;
    std::string image = scratch.file("marker.img");
    test.save(image);
    std::string report;
    ASSERT_TRUE(fsckClean(image, &report)) << report;
    writeHostFile(scratch.file("one.txt"), std::string("one"));
    writeHostFile(scratch.file("two.txt"), std::string("two"));

    std::string output;
    ASSERT_EQ(runCli("inject " + q(image) + " " + q(scratch.file("one.txt")), &output), 0);
    std::vector<uint8_t> before = readHostFile(image);
    const std::string cause = "a directory of the image is damaged: entries in use follow the "
                              "end marker in its entry 3, where other systems read on";
    for (std::string change : {"inject " + q(image) + " " + q(scratch.file("two.txt")),
                               "mkdir " + q(image) + " NEWDIR", "label " + q(image) + " LABEL"}) {
        EXPECT_EQ(runCli(change + " 2>&1", &output), 1) << change;
        EXPECT_NE(output.find(cause), std::string::npos) << change << "\n" << output;
        EXPECT_EQ(readHostFile(image), before) << change;
    }
    EXPECT_TRUE(fsckClean(image, &report)) << report;
    std::string listing;
    ASSERT_EQ(runCommand("mdir -b -i " + q(image) + " ::", &listing), 0);
    EXPECT_EQ(listing, "::/KEEP.TXT\n::/ONE.TXT\n");
}

TEST(FsPeersNew, EveryOfferedCapacityPassesFsckAndMinfo) {
    struct Expected {
        const char* option;
        int cylinders, heads, sectors;
    };
    const Expected rows[] = {{"160K", 40, 1, 8},  {"180K", 40, 1, 9},   {"320K", 40, 2, 8},
                             {"360K", 40, 2, 9},  {"720K", 80, 2, 9},   {"820K", 82, 2, 10},
                             {"1.2M", 80, 2, 15}, {"1.44M", 80, 2, 18}, {"1.72M", 82, 2, 21}};
    ScratchFolder scratch;
    for (const Expected& row : rows) {
        std::string image = scratch.file(std::string(row.option) + ".img");
        ASSERT_EQ(runCli("new -f " + std::string(row.option) + " " + q(image)), 0) << row.option;
        EXPECT_EQ(fs::file_size(image), uintmax_t(row.cylinders) * row.heads * row.sectors * 512);
        std::string report;
        EXPECT_TRUE(fsckClean(image, &report)) << row.option << "\n" << report;
        std::string info;
        ASSERT_EQ(runCommand("minfo -i " + q(image) + " :: 2>&1", &info), 0) << row.option;
        EXPECT_NE(info.find("sectors per track: " + std::to_string(row.sectors)), std::string::npos)
            << info;
        EXPECT_NE(info.find("heads: " + std::to_string(row.heads)), std::string::npos) << info;
        EXPECT_NE(info.find("cylinders: " + std::to_string(row.cylinders)), std::string::npos)
            << info;
    }
    // An existing file is never replaced by a new image.
    std::string existing = scratch.file("1.44M.img");
    std::vector<uint8_t> before = readHostFile(existing);
    EXPECT_NE(runCli("new " + q(existing) + " 2>/dev/null"), 0);
    EXPECT_EQ(readHostFile(existing), before);
}

} // namespace
