// SPDX-License-Identifier: GPL-3.0-or-later
// Extraction: host names, data and times, the three methods, the overwrite question,
// and what the destination may hold (links, executables).

#include "fs_test_support.h"
#include "image_builder.h"
#include "test_support.h"

#include "image/extract.h"
#include "image/memory_image.h"
#include "platform/dos_time.h"
#include "platform/extract_target.h"
#include "platform/host_file_time.h"
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// A DOS date packs the year since 1980 into bits 9-15, the month into bits 5-8 and the day into
// bits 0-4. Here that is 16 * 512 + 3 * 32 + 14 = 8302.
constexpr uint16_t entryDate = (1996 - 1980) << 9 | 3 << 5 | 14; // 1996-03-14
// DOS times count seconds in steps of two, so 54 is stored as 27 in the low five bits. An even
// second is chosen because an odd one could not be represented and compared exactly.
constexpr uint16_t entryTime = 9 << 11 | 26 << 5 | 54 / 2;       // 09:26:54

class ExtractTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Root: README (600 bytes, clusters 2-3), COMMAND.COM (10 bytes, cluster 4),
        // EMPTY (0 bytes), DOCS\SUB\A.TXT (5 bytes, cluster 7).
        readme = patternBytes(600, 1);
        command = patternBytes(10, 2);
        text = {'h', 'e', 'l', 'l', 'o'};
        test.putRootEntry(0, "README     ", 0x20, 2, 600, entryDate, entryTime);
        test.setFat(2, 3);
        test.setFat(3, 0xFFF);
        std::memcpy(&test.bytes[test.clusterOffset(2)], readme.data(), 600);
        test.putRootEntry(1, "COMMAND COM", 0x20, 4, 10, entryDate, entryTime);
        test.setFat(4, 0xFFF);
        std::memcpy(&test.bytes[test.clusterOffset(4)], command.data(), 10);
        test.putRootEntry(2, "EMPTY      ", 0x20, 0, 0, entryDate, entryTime);
        test.putRootEntry(3, "DOCS       ", 0x10, 5, 0);
        test.makeDirectoryCluster(5, 0);
        test.putEntry(test.clusterOffset(5) + 64, "SUB        ", 0x10, 6, 0);
        test.makeDirectoryCluster(6, 5);
        test.putEntry(test.clusterOffset(6) + 64, "A       TXT", 0x20, 7, 5, entryDate, entryTime);
        test.setFat(7, 0xFFF);
        std::memcpy(&test.bytes[test.clusterOffset(7)], text.data(), 5);
        test.loadInto(image);
        out = scratch.file("out");
        std::filesystem::create_directory(out);
    }

    uint32_t extractAll(ExtractMethod method, const std::string& folder) {
        uint32_t extracted = 0;
        for (const FileEntry& record : listOf(image))
            extracted += extractEntry(image, questions, record, ExtractOptions{folder, method});
        return extracted;
    }

    TestImage test;
    MemoryImage image;
    ScratchFolder scratch;
    ScriptedQuestions questions;
    std::string out;
    std::vector<uint8_t> readme, command, text;
};

TEST_F(ExtractTest, FilesKeepBytesTimeAndDisplayName) {
    // New files get their mode through the process umask. Pinning it to 022 makes the expected
    // 0644 independent of the shell that started the tests, and the old mask is put back straight
    // after the extraction.
    mode_t mask = umask(022);
    EXPECT_EQ(extractAll(ExtractMethod::NONE, out), 3u); // DOCS is skipped
    umask(mask);
    EXPECT_EQ(readHostFile(out + "/readme"), readme);
    EXPECT_EQ(readHostFile(out + "/command.com"), command);
    // Empty content alone says little about whether the file was created; the stat in the loop
    // below settles that.
    EXPECT_TRUE(readHostFile(out + "/empty").empty());
    EXPECT_FALSE(std::filesystem::exists(out + "/docs"));
    for (const char* name : {"readme", "command.com", "empty"}) {
        struct stat info;
        ASSERT_EQ(::stat((out + "/" + name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, dosDateTimeToTime(entryDate, entryTime)) << name;
        EXPECT_EQ(info.st_mode & 07777, 0644u) << name;
    }
    // The recorder also takes error messages, so an empty list means neither a question nor a
    // failure was reported.
    EXPECT_TRUE(questions.ids.empty());
}

TEST_F(ExtractTest, FolderWithOrWithoutSlashGivesOnePath) {
    std::string path;
    // extractFile works one level below extractEntry: it takes a node index, not a record, has no
    // one to ask, and hands back the host path it used.
    uint32_t index = recordNamed(image, "readme").nodeIndex;
    ASSERT_TRUE(extractFile(image, index, out + "/", &path));
    EXPECT_EQ(path, out + "/readme");
    // The second call finds the file of the first one in place and must still succeed, since this
    // level replaces without asking.
    ASSERT_TRUE(extractFile(image, index, out, &path));
    EXPECT_EQ(path, out + "/readme");
}

TEST_F(ExtractTest, MethodsForDirectories) {
    FileEntry docs = recordNamed(image, "docs");
    std::string created = scratch.file("created"), flat = scratch.file("flat");
    std::filesystem::create_directory(created);
    std::filesystem::create_directory(flat);
    DirectoryTree::Position before = image.tree().position();

    EXPECT_TRUE(
        extractEntry(image, questions, docs, ExtractOptions{created, ExtractMethod::CREATE}));
    EXPECT_EQ(readHostFile(created + "/docs/sub/a.txt"), text);
    EXPECT_TRUE(extractEntry(image, questions, docs, ExtractOptions{flat, ExtractMethod::FLAT}));
    EXPECT_EQ(readHostFile(flat + "/a.txt"), text);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(flat), {}), 1);
    EXPECT_FALSE(extractEntry(image, questions, docs, ExtractOptions{out, ExtractMethod::NONE}));
    EXPECT_TRUE(std::filesystem::is_empty(out));

    // The walk leaves the current directory as it was, inside a subdirectory too.
    EXPECT_EQ(image.tree().position().levels, before.levels);
    EXPECT_EQ(image.tree().path(), before.path);
    ASSERT_TRUE(enter(image, "docs"));
    std::optional<std::string> path = image.currentPath();
    EXPECT_TRUE(extractEntry(image, questions, recordNamed(image, "sub"),
                             ExtractOptions{out, ExtractMethod::FLAT}));
    EXPECT_FALSE(extractEntry(image, questions, recordNamed(image, ".."),
                              ExtractOptions{out, ExtractMethod::FLAT}));
    EXPECT_EQ(image.currentPath(), path);
    EXPECT_EQ(listOf(image).size(), 2u);
}

TEST_F(ExtractTest, OverwriteQuestion) {
    writeHostFile(out + "/readme", std::string("mine"));
    FileEntry record = recordNamed(image, "readme");

    questions.yesNoAnswer = MessageAnswer::No;
    EXPECT_FALSE(extractEntry(image, questions, record, ExtractOptions{out, ExtractMethod::NONE}));
    EXPECT_EQ(readHostFile(out + "/readme"), std::vector<uint8_t>({'m', 'i', 'n', 'e'}));
    ASSERT_EQ(questions.ids, std::vector<uint32_t>{1024});
    EXPECT_EQ(questions.texts[0], out + "/readme already exist\nReplace existing file");

    questions.yesNoAnswer = MessageAnswer::Yes;
    EXPECT_TRUE(extractEntry(image, questions, record, ExtractOptions{out, ExtractMethod::NONE}));
    EXPECT_EQ(readHostFile(out + "/readme"), readme);
    // A file that is not there yet is not asked about.
    EXPECT_TRUE(extractEntry(image, questions, recordNamed(image, "empty"),
                             ExtractOptions{out, ExtractMethod::NONE}));
    EXPECT_EQ(questions.ids.size(), 2u);
}

TEST_F(ExtractTest, LinkAtTheDestinationIsNeverFollowed) {
    std::string victim = scratch.file("victim");
    writeHostFile(victim, std::string("precious"));
    ASSERT_EQ(::symlink(victim.c_str(), (out + "/readme").c_str()), 0);
    ASSERT_EQ(::symlink(scratch.file("nowhere").c_str(), (out + "/command.com").c_str()), 0);
    EXPECT_FALSE(extractEntry(image, questions, recordNamed(image, "readme"),
                              ExtractOptions{out, ExtractMethod::NONE}));
    EXPECT_FALSE(extractEntry(image, questions, recordNamed(image, "command.com"),
                              ExtractOptions{out, ExtractMethod::NONE}));
    EXPECT_EQ(questions.ids, std::vector<uint32_t>({1041, 1041}));
    EXPECT_EQ(questions.texts[0].rfind(
                  "Error writing file " + out + "/readme: the host file can't be written", 0),
              0u)
        << questions.texts[0];
    EXPECT_EQ(readHostFile(victim).size(), 8u);
    EXPECT_FALSE(std::filesystem::exists(scratch.file("nowhere")));

    // A link where CREATE wants a folder: nothing goes through it.
    std::string elsewhere = scratch.file("elsewhere");
    std::filesystem::create_directory(elsewhere);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (out + "/docs").c_str()), 0);
    extractEntry(image, questions, recordNamed(image, "docs"),
                 ExtractOptions{out, ExtractMethod::CREATE});
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

// Sets the hook between the steps of an extraction for one test.
class StepHook {
  public:
    explicit StepHook(std::function<void(ExtractStep, const std::string&)> hook) {
        setExtractStepHook(std::move(hook));
    }
    ~StepHook() { setExtractStepHook(nullptr); }
};

// Another user swaps a folder of the target for a link to a folder of theirs in the
// window between two steps: once right after the folder was made, once after it was
// opened and before the file inside is created. The file is refused or lands in the
// folder that was made, never behind the link.
TEST_F(ExtractTest, FolderSwappedForALinkSendsNothingOutside) {
    struct Case {
        const char* name;
        ExtractStep step;
        const char* stepName;
        bool lands; // in the folder that was made (now moved aside)
    };
    for (const Case& c : {Case{"after mkdir", ExtractStep::openFolder, "sub", false},
                          Case{"before create", ExtractStep::createFile, "a.txt", true}}) {
        ScratchFolder folder;
        std::string target = folder.file("out"), victim = folder.file("victim");
        std::filesystem::create_directory(target);
        std::filesystem::create_directory(victim);
        std::string sub = target + "/docs/sub";
        StepHook swap([&](ExtractStep step, const std::string& name) {
            if (step != c.step || name != c.stepName) return;
            ASSERT_EQ(::rename(sub.c_str(), (sub + ".moved").c_str()), 0);
            ASSERT_EQ(::symlink(victim.c_str(), sub.c_str()), 0);
        });
        ScriptedQuestions told;
        extractEntry(image, told, recordNamed(image, "docs"),
                     ExtractOptions{target, ExtractMethod::CREATE});
        EXPECT_TRUE(std::filesystem::is_empty(victim)) << c.name;
        if (c.lands) {
            EXPECT_EQ(readHostFile(sub + ".moved/a.txt"), text) << c.name;
            EXPECT_TRUE(told.ids.empty()) << c.name;
        } else {
            EXPECT_TRUE(std::filesystem::is_empty(sub + ".moved")) << c.name;
            ASSERT_EQ(told.ids, std::vector<uint32_t>{1041}) << c.name;
            EXPECT_EQ(told.texts[0], "Error writing file " + sub +
                                         "/a.txt: the host file can't be written: the folder " +
                                         sub + " can't be made")
                << c.name;
        }
    }
}

// A file that appears after the check, before the file is created, is not replaced
// either: only a yes replaces a file.
TEST_F(ExtractTest, FileAppearingMeanwhileIsKept) {
    std::string planted = out + "/readme";
    StepHook plant([&](ExtractStep step, const std::string& name) {
        if (step == ExtractStep::createFile && name == "readme")
            writeHostFile(planted, std::string("theirs"));
    });
    EXPECT_FALSE(extractEntry(image, questions, recordNamed(image, "readme"),
                              ExtractOptions{out, ExtractMethod::NONE}));
    EXPECT_EQ(readHostFile(planted).size(), 6u);
    EXPECT_EQ(questions.texts, std::vector<std::string>{"Error writing file " + planted +
                                                        ": the host file can't be written: "
                                                        "File exists"});
}

TEST_F(ExtractTest, ReplacedExecutableLosesItsExecuteBits) {
    writeHostFile(out + "/command.com", std::string("old"));
    ::chmod((out + "/command.com").c_str(), 0755);
    ASSERT_TRUE(extractEntry(image, questions, recordNamed(image, "command.com"),
                             ExtractOptions{out, ExtractMethod::NONE}));
    struct stat info;
    ASSERT_EQ(::stat((out + "/command.com").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0u);
    EXPECT_EQ(readHostFile(out + "/command.com"), command);
}

// Runs the extraction with writes past 100 bytes failing, as on a full disk.
template <typename Extraction> auto withFullDisk(Extraction extraction) {
    // The limit makes the write fail with the system's "File too large", where a really full disk
    // would give another text. Both README at 600 bytes and any copy of it made under another name
    // exceed 100 bytes.
    return withFileSizeLimit(100, extraction);
}

TEST_F(ExtractTest, FailedWriteLeavesTheHostAsItWas) {
    std::string existing = out + "/readme";
    writeHostFile(existing, std::string("mine"));
    ::chmod(existing.c_str(), 0640);
    EXPECT_FALSE(withFullDisk([&] {
        return extractEntry(image, questions, recordNamed(image, "readme"),
                            ExtractOptions{out, ExtractMethod::NONE});
    }));
    EXPECT_EQ(readHostFile(existing), std::vector<uint8_t>({'m', 'i', 'n', 'e'}));
    std::filesystem::remove(existing);
    EXPECT_FALSE(withFullDisk([&] {
        return extractEntry(image, questions, recordNamed(image, "readme"),
                            ExtractOptions{out, ExtractMethod::NONE});
    }));
    std::string failed =
        "Error writing file " + existing + ": the host file can't be written: File too large";
    EXPECT_EQ(questions.texts,
              (std::vector<std::string>{existing + " already exist\nReplace existing file", failed,
                                        failed}));
    // Neither a partial file nor a temporary one is left.
    EXPECT_TRUE(std::filesystem::is_empty(out));

    // Replacing for real keeps the old file's permissions.
    writeHostFile(existing, std::string("mine"));
    ::chmod(existing.c_str(), 0640);
    ASSERT_TRUE(extractEntry(image, questions, recordNamed(image, "readme"),
                             ExtractOptions{out, ExtractMethod::NONE}));
    EXPECT_EQ(readHostFile(existing), readme);
    struct stat info;
    ASSERT_EQ(::stat(existing.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_mtime, dosDateTimeToTime(entryDate, entryTime));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 1);

    // A file we may not write is not replaced either.
    if (geteuid() != 0) {
        writeHostFile(out + "/command.com", std::string("locked"));
        ::chmod((out + "/command.com").c_str(), 0444);
        EXPECT_FALSE(extractEntry(image, questions, recordNamed(image, "command.com"),
                                  ExtractOptions{out, ExtractMethod::NONE}));
        EXPECT_EQ(readHostFile(out + "/command.com").size(), 6u);
    }
}

TEST_F(ExtractTest, BrokenChainWritesNoHostFile) {
    // README claims 600 bytes, but its chain now ends after one cluster; COMMAND.COM's
    // cluster loops onto itself.
    test.setFat(2, 0xFFF);
    test.setFat(4, 4);
    test.loadInto(image);
    EXPECT_FALSE(extractEntry(image, questions, recordNamed(image, "readme"),
                              ExtractOptions{out, ExtractMethod::NONE}));
    EXPECT_FALSE(extractEntry(image, questions, recordNamed(image, "command.com"),
                              ExtractOptions{out, ExtractMethod::NONE}));
    EXPECT_EQ(questions.ids, std::vector<uint32_t>({1041, 1041}));
    // The message names the image's fault, not a host write.
    EXPECT_EQ(questions.texts[0],
              "Error writing file " + out + "/readme: the file's cluster chain is broken");
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

TEST_F(ExtractTest, MissingFolderFailsEachFile) {
    EXPECT_FALSE(extractEntry(image, questions, recordNamed(image, "readme"),
                              ExtractOptions{scratch.file("absent"), ExtractMethod::NONE}));
    EXPECT_EQ(questions.texts,
              std::vector<std::string>{
                  "Error writing file " + scratch.file("absent") +
                  "/readme: the host file can't be written: No such file or directory"});
}

// Host files are written on worker threads, in batches, while the image is read; what
// the user is told must still come file by file in the image's order.
TEST(ExtractMany, EachFileIsToldInItsTurn) {
    TestImage test;
    constexpr uint32_t files = 70;
    // MANY\ holds F00 ... F69 in clusters 20 on; its own entries take clusters 10-14.
    test.putRootEntry(0, "MANY       ", 0x10, 10, 0);
    test.makeDirectoryCluster(10, 0);
    for (uint16_t c = 10; c < 14; ++c)
        test.setFat(c, uint16_t(c + 1));
    test.setFat(14, 0xFFF);
    std::vector<std::vector<uint8_t>> contents;
    for (uint32_t i = 0; i < files; ++i) {
        char name[12];
        std::snprintf(name, sizeof name, "F%02u     TXT", i);
        uint16_t cluster = uint16_t(20 + i);
        contents.push_back(patternBytes(100 + i, uint8_t(i)));
        test.putEntry(test.clusterOffset(10) + 64 + 32 * i, name, 0x20, cluster,
                      uint32_t(contents[i].size()), entryDate, uint16_t(entryTime + i));
        std::memcpy(&test.bytes[test.clusterOffset(cluster)], contents[i].data(),
                    contents[i].size());
        // Files 5 and 61 have no chain: they fail, at their own places in the walk.
        test.setFat(cluster, (i == 5 || i == 61) ? 0 : 0xFFF);
    }
    MemoryImage image;
    test.loadInto(image);
    ScratchFolder scratch;
    ScriptedQuestions questions;
    std::vector<bool> done = extractEntries(image, questions, {recordNamed(image, "many")},
                                            ExtractOptions{scratch.path(), ExtractMethod::CREATE});
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_EQ(questions.texts,
              (std::vector<std::string>{"Error writing file " + scratch.path() +
                                            "/many/f05.txt: the file's cluster chain is broken",
                                        "Error writing file " + scratch.path() +
                                            "/many/f61.txt: the file's cluster chain is broken"}));
    for (uint32_t i = 0; i < files; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "/many/f%02u.txt", i);
        std::string path = scratch.path() + name;
        if (i == 5 || i == 61) {
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
            continue;
        }
        EXPECT_EQ(readHostFile(path), contents[i]) << path;
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, dosDateTimeToTime(entryDate, uint16_t(entryTime + i)));
    }

    // Of several records, each gets its own answer: a file declined, a file extracted,
    // a directory walked.
    ASSERT_TRUE(enter(image, "many"));
    ScriptedQuestions declining(MessageAnswer::No);
    done = extractEntries(image, declining,
                          {recordNamed(image, "f00.txt"), recordNamed(image, "f05.txt")},
                          ExtractOptions{scratch.path() + "/many", ExtractMethod::NONE});
    EXPECT_EQ(done, (std::vector<bool>{false, false}));
    EXPECT_EQ(declining.ids, (std::vector<uint32_t>{1024, 1041}));
}

// In the flat method two directories may hold one host name: the second file never
// lands on the first but takes a numbered name, and is told. A file that was in the
// folder before is replaced only after a yes, the numbered one too.
TEST(ExtractMany, SameHostNameFromTwoDirectoriesIsNumbered) {
    TestImage test;
    test.putRootEntry(0, "ONE        ", 0x10, 2, 0);
    test.putRootEntry(1, "TWO        ", 0x10, 3, 0);
    test.makeDirectoryCluster(2, 0);
    test.makeDirectoryCluster(3, 0);
    std::vector<uint8_t> first = patternBytes(300, 1), second = patternBytes(200, 2);
    test.putEntry(test.clusterOffset(2) + 64, "SAME    TXT", 0x20, 4, 300, entryDate, entryTime);
    test.putEntry(test.clusterOffset(3) + 64, "SAME    TXT", 0x20, 5, 200, entryDate, entryTime);
    test.setFat(4, 0xFFF);
    test.setFat(5, 0xFFF);
    std::memcpy(&test.bytes[test.clusterOffset(4)], first.data(), first.size());
    std::memcpy(&test.bytes[test.clusterOffset(5)], second.data(), second.size());
    MemoryImage image;
    test.loadInto(image);
    const std::vector<FileEntry> both = {recordNamed(image, "one"), recordNamed(image, "two")};

    ScratchFolder scratch;
    ScriptedQuestions questions;
    EXPECT_EQ(
        extractEntries(image, questions, both, ExtractOptions{scratch.path(), ExtractMethod::FLAT}),
        (std::vector<bool>{true, true}));
    EXPECT_EQ(readHostFile(scratch.path() + "/same.txt"), first);
    EXPECT_EQ(readHostFile(scratch.path() + "/same~1.txt"), second);
    EXPECT_EQ(questions.ids, std::vector<uint32_t>{1153});
    EXPECT_EQ(questions.texts[0], "SAME.TXT was extracted under a numbered name, since a file of "
                                  "another directory took its name on the host: " +
                                      scratch.path() + "/same~1.txt");

    // Again into the same folder: the same two names, each asked about.
    std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
    for (MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        writeHostFile(scratch.path() + "/same.txt", mine);
        writeHostFile(scratch.path() + "/same~1.txt", mine);
        ScriptedQuestions asked(answer);
        extractEntries(image, asked, both, ExtractOptions{scratch.path(), ExtractMethod::FLAT});
        bool yes = answer == MessageAnswer::Yes;
        EXPECT_EQ(asked.ids, yes ? (std::vector<uint32_t>{1024, 1024, 1153})
                                 : (std::vector<uint32_t>{1024, 1024}));
        EXPECT_EQ(readHostFile(scratch.path() + "/same.txt"), yes ? first : mine);
        EXPECT_EQ(readHostFile(scratch.path() + "/same~1.txt"), yes ? second : mine);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 2);
    }
}

// A file larger than what is held of a file at a time keeps every guarantee of a small
// one: its bytes and time whole, outcomes told in the files' order, nothing left behind
// when the host refuses a write or the chain is broken, and a file it would replace
// kept as it was.
TEST(ExtractLarge, FileOfManyPiecesIsWrittenWholeOrNotAtAll) {
    TestImage test;
    // BIG.BIN: 300000 bytes in two runs of clusters, 2-300 and 400-686; around it, A.TXT
    // and C.TXT, whose chains are broken.
    std::vector<uint8_t> big = patternBytes(300000, 7);
    test.putRootEntry(0, "A       TXT", 0x20, 350, 10, entryDate, entryTime);
    test.putRootEntry(1, "BIG     BIN", 0x20, 2, uint32_t(big.size()), entryDate, entryTime);
    test.putRootEntry(2, "C       TXT", 0x20, 351, 10, entryDate, entryTime);
    std::vector<uint16_t> clusters;
    for (uint16_t c = 2; c <= 300; ++c)
        clusters.push_back(c);
    for (uint16_t c = 400; c <= 686; ++c)
        clusters.push_back(c);
    for (size_t i = 0; i < clusters.size(); ++i) {
        test.setFat(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : 0xFFF);
        size_t at = i * 512, length = std::min<size_t>(512, big.size() - at);
        std::memcpy(&test.bytes[test.clusterOffset(clusters[i])], &big[at], length);
    }
    MemoryImage image;
    test.loadInto(image);
    ScratchFolder scratch;
    std::string path = scratch.file("big.bin");
    auto extract = [&](ScriptedQuestions& questions) {
        return extractEntries(image, questions, listOf(image),
                              ExtractOptions{scratch.path(), ExtractMethod::NONE});
    };
    auto broken = [&](const char* name) {
        return "Error writing file " + scratch.file(name) + ": the file's cluster chain is broken";
    };

    ScriptedQuestions questions;
    EXPECT_EQ(extract(questions), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(questions.texts, (std::vector<std::string>{broken("a.txt"), broken("c.txt")}));
    EXPECT_EQ(readHostFile(path), big);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, dosDateTimeToTime(entryDate, entryTime));

    // Replaced after a yes, on a disk that takes no more than 100000 bytes of a file.
    writeHostFile(path, std::string("mine"));
    ScriptedQuestions full;
    EXPECT_EQ(withFileSizeLimit(100000, [&] { return extract(full); }),
              (std::vector<bool>{false, false, false}));
    // The question comes as the walk meets the file; the outcomes follow in order.
    EXPECT_EQ(full.texts,
              (std::vector<std::string>{
                  path + " already exist\nReplace existing file", broken("a.txt"),
                  "Error writing file " + path + ": the host file can't be written: File too large",
                  broken("c.txt")}));
    EXPECT_EQ(readHostFile(path), std::vector<uint8_t>({'m', 'i', 'n', 'e'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);

    // A chain that ends before the size: no host file at all.
    std::filesystem::remove(path);
    test.setFat(500, 0xFFF);
    test.loadInto(image);
    ScriptedQuestions cut;
    EXPECT_EQ(extract(cut), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(cut.texts,
              (std::vector<std::string>{broken("a.txt"), broken("big.bin"), broken("c.txt")}));
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST(HostFileTime, SetsTheWriteTimeAndKeepsTheAccessTime) {
    ScratchFolder scratch;
    std::string path = scratch.file("file");
    writeHostFile(path, std::string("x"));
    // Both times start at one known value far from the entry's date, so a changed access time
    // can't be mistaken for an untouched one.
    struct utimbuf times = {900000000, 900000000};
    utime(path.c_str(), &times);
    EXPECT_EQ(setHostFileTime(path, entryDate, entryTime), 1u);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_atime, 900000000);
    EXPECT_EQ(info.st_mtime, dosDateTimeToTime(entryDate, entryTime));

    // Through a link, only the link itself could change; its target keeps its time.
    ASSERT_EQ(::symlink(path.c_str(), scratch.file("link").c_str()), 0);
    // Read by the layout used for entryDate, 0x2A21 is year 21, month 1, day 1: 2001-01-01. It
    // differs from the target's date, and stat follows the link, so a change that went through
    // would be seen.
    EXPECT_EQ(setHostFileTime(scratch.file("link"), 0x2A21, 0), 1u);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, dosDateTimeToTime(entryDate, entryTime));
    // A date that stands for no day leaves the time alone.
    EXPECT_EQ(setHostFileTime(path, 0, 0), 1u);
    // Date 0 has month 0 and day 0. The call still returns 1, so the caller can't tell from the
    // result that nothing was set.
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, dosDateTimeToTime(entryDate, entryTime));
}

} // namespace
