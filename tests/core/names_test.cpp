// SPDX-License-Identifier: GPL-3.0-or-later
// Names as other systems write them and as we write them: blanks inside 8.3 names,
// host names that never collide on extraction, short names with '_' and numeric tails,
// the label's rule, and the reports of failures that were once taken for success.

#include "fs_test_support.h"
#include "image_builder.h"
#include "test_support.h"

#include "image/directory_create.h"
#include "image/extract.h"
#include "image/image_file.h"
#include "image/inject.h"
#include "image/memory_image.h"
#include "image/new_image.h"
#include "image/volume_label.h"
#include "platform/host_file_time.h"
#include "platform/host_names.h"
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

// Follows file names and labels between FAT images and the host, in both directions. Small images
// are built by hand or with newImage, then pushed through listing, extraction, injection and
// labelling, partly by direct calls and partly through the command line program. The results are
// compared as stored 11-byte fields, as host files, and with what fsck.fat and mtools report. The
// closing tests make writes fail on purpose and expect both an error and, for labels, an unchanged
// image.
std::string q(const std::string& text) { return shellQuote(text); }

// Looks at the folder's own items only, not below them. The set makes the result independent of
// the order in which the host lists them.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.insert(item.path().filename().string());
    return names;
}

std::string text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A root with "WITH SPA.TXT" beside a real "WITH.TXT", and directories "MY DOCS" and
// "MY", each holding a file of its own.
TestImage blanksImage() {
    TestImage test;
    test.putRootEntry(0, "WITH SPATXT", 0, 2, 5);
    // 0xFFF ends a FAT12 chain, so the file is the single cluster 2.
    test.setFat(2, 0xFFF);
    test.putRootEntry(1, "WITH    TXT", 0, 3, 4);
    test.setFat(3, 0xFFF);
    test.putRootEntry(2, "MY DOCS    ", 0x10, 4, 0);
    test.makeDirectoryCluster(4, 0);
    // Entries are 32 bytes each, so offset 64 is the third slot, after the places of "." and "..".
    test.putEntry(test.clusterOffset(4) + 64, "INNER   TXT", 0, 6, 5);
    test.setFat(6, 0xFFF);
    test.putRootEntry(3, "MY         ", 0x10, 5, 0);
    test.makeDirectoryCluster(5, 0);
    test.putEntry(test.clusterOffset(5) + 64, "OUTER   TXT", 0, 7, 5);
    test.setFat(7, 0xFFF);
    // Copies content to the start of a cluster. It doesn't touch the directory entry, so the text
    // must be as long as the size given there: 4 for "real" and 5 for the other three.
    auto put = [&test](uint16_t cluster, const std::string& content) {
        std::copy(content.begin(), content.end(), test.bytes.begin() + test.clusterOffset(cluster));
    };
    put(2, "space");
    put(3, "real");
    put(6, "inner");
    put(7, "outer");
    return test;
}

TEST(InnerBlanks, ListExtractAndLookUpKeepThem) {
    MemoryImage image;
    blanksImage().loadInto(image);
    ASSERT_TRUE(image.mount());
    std::vector<std::string> shown;
    for (const FileEntry& record : listOf(image))
        shown.push_back(record.displayName);
    // The blank inside a name stays, while the padding at the end of each field goes: "WITH SPA"
    // keeps its blank and "WITH    " becomes "with".
    EXPECT_EQ(shown, (std::vector<std::string>{"with spa.txt", "with.txt", "my docs", "my"}));

    ScratchFolder scratch;
    ScriptedQuestions questions;
    // This setting is shared by the whole process. With confirmation off, a file that landed on
    // another's name would replace it, and the contents checked below would show that.
    settings.confirmOverwrite = false;
    for (const FileEntry& record : listOf(image))
        extractEntry(image, questions, record,
                     ExtractOptions{scratch.path(), ExtractMethod::CREATE});
    EXPECT_TRUE(questions.texts.empty());
    EXPECT_EQ(text(readHostFile(scratch.file("with spa.txt"))), "space");
    EXPECT_EQ(text(readHostFile(scratch.file("with.txt"))), "real");
    EXPECT_EQ(text(readHostFile(scratch.file("my docs/inner.txt"))), "inner");
    EXPECT_EQ(text(readHostFile(scratch.file("my/outer.txt"))), "outer");
}

TEST(InnerBlanks, CommandLineListsAndExtractsByTheWholeName) {
    ScratchFolder scratch;
    std::string path = scratch.file("blanks.img");
    blanksImage().save(path);
    std::string listing;
    ASSERT_EQ(runCli("ls " + q(path) + " " + q("my docs"), &listing), 0);
    EXPECT_NE(listing.find("\\my docs\\inner.txt"), std::string::npos) << listing;
    // "outer" lies in the directory "my". Seeing it here would mean the argument had been cut at
    // its blank.
    EXPECT_EQ(listing.find("outer"), std::string::npos) << listing;
    ASSERT_EQ(runCli("ls -R " + q(path), &listing), 0);
    EXPECT_NE(listing.find("\\with spa.txt"), std::string::npos) << listing;

    std::string out = scratch.file("out");
    std::filesystem::create_directory(out);
    // A file already standing under the shorter name shows whether extracting "with spa.txt"
    // touches it. Input comes from /dev/null, so no question could be answered.
    writeHostFile(out + "/with.txt", std::string("keep"));
    ASSERT_EQ(runCli("extract -d " + q(out) + " -n " + q(path) + " " + q("with spa.txt") +
                     " 2>/dev/null </dev/null"),
              0);
    EXPECT_EQ(text(readHostFile(out + "/with spa.txt")), "space");
    EXPECT_EQ(text(readHostFile(out + "/with.txt")), "keep");
    ASSERT_EQ(runCli("extract -d " + q(out) + " --dir " + q("MY DOCS") + " " + q(path) +
                     " 2>/dev/null </dev/null"),
              0);
    // With --dir the directory's contents land straight in the target folder, without a "my docs"
    // folder around them. The name was given in capitals and is still found.
    EXPECT_EQ(text(readHostFile(out + "/inner.txt")), "inner");
}

// One directory and the host names expected for it, index by index.
struct CollisionCase {
    const char* rowName;
    std::vector<std::string> names; // 11 bytes each
    std::vector<std::string> hostNames;
};

class HostNameCollision : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(HostNameCollision, EveryEntryGetsItsOwnHostName) {
    const CollisionCase& c = GetParam();
    std::vector<ImageName> directory;
    for (const std::string& name : c.names)
        directory.push_back({name.data(), name.data() + 8});
    EXPECT_EQ(hostNamesInDirectory(directory), c.hostNames);
}

// In "tail_taken" the first entry would become "x_", which the second entry holds unchanged. The
// next choice, "x_~1", belongs to the third entry, so the first gets "x_~2". In "three_controls"
// no entry has "a_.txt" as its plain name, so the first one in the directory keeps it and the
// others count up from ~1.
INSTANTIATE_TEST_SUITE_P(
    Names, HostNameCollision,
    ::testing::Values(
        CollisionCase{"distinct", {"WITH SPATXT", "WITH    TXT"}, {"with spa.txt", "with.txt"}},
        // The name that needed no change keeps it, wherever it stands.
        CollisionCase{"control_first", {"AB\x01     TXT", "AB_     TXT"}, {"ab_~1.txt", "ab_.txt"}},
        CollisionCase{"small_letters", {"abc        ", "ABC        "}, {"abc~1", "abc"}},
        CollisionCase{"three_controls",
                      {"A\x01      TXT", "A\x02      TXT", "A\x03      TXT"},
                      {"a_.txt", "a_~1.txt", "a_~2.txt"}},
        // A tail never takes the name of another entry.
        CollisionCase{
            "tail_taken", {"X\x01         ", "X_         ", "X_~1       "}, {"x_~2", "x_", "x_~1"}},
        CollisionCase{"dot_in_name", {"A.B        ", "A       B  "}, {"a~1.b", "a.b"}},
        // A blank name and a lone dot both come out as "_", as the name "_" does.
        CollisionCase{
            "blank_and_dot", {"           ", ".          ", "_          "}, {"_~1", "_~2", "_"}}),
    [](const ::testing::TestParamInfo<CollisionCase>& info) { return info.param.rowName; });

TEST(HostNameCollision, ExtractionKeepsBothFiles) {
    TestImage test;
    test.putRootEntry(0, "AB\x01     TXT", 0, 2, 3);
    test.setFat(2, 0xFFF);
    test.putRootEntry(1, "AB_     TXT", 0, 3, 3);
    test.setFat(3, 0xFFF);
    std::copy_n("one", 3, test.bytes.begin() + test.clusterOffset(2));
    std::copy_n("two", 3, test.bytes.begin() + test.clusterOffset(3));
    MemoryImage image;
    test.loadInto(image);
    ScratchFolder scratch;
    ScriptedQuestions questions;
    settings.confirmOverwrite = false;
    for (const FileEntry& record : listOf(image))
        EXPECT_TRUE(extractEntry(image, questions, record,
                                 ExtractOptions{scratch.path(), ExtractMethod::NONE}));
    // The contents tell which entry got which name. The second entry keeps "ab_.txt" although the
    // first is extracted before it.
    EXPECT_EQ(text(readHostFile(scratch.file("ab_.txt"))), "two");
    EXPECT_EQ(text(readHostFile(scratch.file("ab_~1.txt"))), "one");
}

TEST(HostNameCollision, KeptNamesFollowTheDirectoryAndTheKindOfName) {
    TestImage test;
    test.putRootEntry(0, "AB\x01     TXT", 0);
    MemoryImage image;
    test.loadInto(image);
    ASSERT_TRUE(image.mount());
    // Alone in the directory, the changed name needs no tail.
    EXPECT_EQ(image.tree().hostNameOf(0), "ab_.txt");
    // A new entry that takes the name moves the first one to a tail.
    ScratchFolder scratch;
    writeHostFile(scratch.file("ab_.txt"), std::string("new"));
    ASSERT_TRUE(injectFile(image, scratch.file("ab_.txt")));
    // The same index now answers with another name, so a host name obtained before a directory
    // change can't be relied on after it.
    EXPECT_EQ(image.tree().hostNameOf(0), "ab_~1.txt");
    EXPECT_EQ(image.tree().hostNameOf(1), "ab_.txt");
    // Given names are shown with the control character as '_' already: both are plain,
    // and the first in the directory keeps the name.
    bool numbered = true;
    // The flag starts out true, so the false expected below has to be written by the call.
    EXPECT_EQ(image.tree().hostNameOf(0, true, &numbered), "AB_.TXT");
    EXPECT_FALSE(numbered);
    EXPECT_EQ(image.tree().hostNameOf(1, true, &numbered), "AB_~1.TXT");
    EXPECT_TRUE(numbered);
    // Asking for the given form leaves the ordinary host names as they were: here entry 1 is the
    // plain one, there it was the one with a tail.
    EXPECT_EQ(image.tree().hostNameOf(1), "ab_.txt");
}

// Starts each test with a blank image and a scratch folder, and reads the root back as raw 11-byte
// names.
class ShortNames : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(newImage(image, 13)); }
    bool inject(const std::string& name, const std::string& content) {
        // Each file gets a numbered folder of its own, so the same name can be injected twice and
        // "README.TXT" can exist beside "readme.txt" on any host. The injected name is then
        // exactly the one passed in.
        std::string folder = scratch.file(std::to_string(++count));
        std::filesystem::create_directory(folder);
        writeHostFile(folder + "/" + name, content);
        return bool(injectFile(image, folder + "/" + name));
    }
    std::vector<std::string> rootNames() {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < image.geometry().rootEntries; ++i) {
            std::string name = rootEntryName(image, i);
            // A zero first byte marks the end of a FAT directory, and no used entry follows it.
            if (name[0] == 0) break;
            names.push_back(name);
        }
        return names;
    }
    MemoryImage image;
    ScratchFolder scratch;
    int count = 0;
};

TEST_F(ShortNames, TailsOnlyWhereAMadeNameIsTaken) {
    // The last dot splits name and extension, and the earlier one becomes '_', which gives "A_B"
    // and "C".
    ASSERT_TRUE(inject("a.b.c", "abc"));
    ASSERT_TRUE(inject("my file+1.txt", "plus"));
    ASSERT_TRUE(inject("x+y.txt", "first"));
    // '+', ',' and ';' all turn into '_', so three different host names lead to X_Y. The first
    // gets it and the next two get ~1 and ~2.
    ASSERT_TRUE(inject("x,y.txt", "second"));
    ASSERT_TRUE(inject("x;y.txt", "third"));
    ASSERT_TRUE(inject("longfilename.txt", "long"));
    // Cut to 8 letters this is LONGFILE, which the file before it holds. The tail has to fit into
    // the 8, so the name shrinks to LONGFI plus ~1.
    ASSERT_TRUE(inject("longfilezz.txt", "longer"));
    ASSERT_TRUE(inject("readme.txt", "readme"));
    // A valid 8.3 name that is taken is refused: the user asked for that very name.
    EXPECT_FALSE(inject("README.TXT", "again"));
    EXPECT_FALSE(inject("readme.txt", "again"));
    ASSERT_TRUE(makeDirectory(image, "my docs.2024"));
    // This is a valid 8.3 name, so it is refused even though the entry in its way got its name by
    // shortening.
    EXPECT_FALSE(makeDirectory(image, "MYDOCS.202"));
    // A dash is allowed and stays, so this doesn't meet MYDOCS and needs no tail.
    ASSERT_TRUE(makeDirectory(image, "my-docs.2024x"));
    EXPECT_EQ(rootNames(),
              (std::vector<std::string>{"A_B     C  ", "MYFILE_1TXT", "X_Y     TXT", "X_Y~1   TXT",
                                        "X_Y~2   TXT", "LONGFILETXT", "LONGFI~1TXT", "README  TXT",
                                        "MYDOCS  202", "MY-DOCS 202"}));

    // fsck.fat finds nothing to mend, and mtools reads every file back.
    std::string path = scratch.file("names.img");
    // The outside tools work on a file, so the image has to be saved first.
    ASSERT_TRUE(saveImageFile(image, path, 0));
    std::string report;
    EXPECT_EQ(runCommand("fsck.fat -n " + q(path) + " 2>&1", &report), 0) << report;
    std::string listing;
    ASSERT_EQ(runCommand("mdir -i " + q(path) + " ::", &listing), 0);
    for (const char* shown : {"A_B      C", "X_Y~2    TXT", "LONGFI~1 TXT", "MYDOCS   202"})
        EXPECT_NE(listing.find(shown), std::string::npos) << shown << "\n" << listing;
    std::string content;
    ASSERT_EQ(runCommand("mcopy -n -i " + q(path) + " ::X_Y~1.TXT -", &content), 0);
    EXPECT_EQ(content, "second");
    content.clear();
    ASSERT_EQ(runCommand("mcopy -n -i " + q(path) + " ::A_B.C -", &content), 0);
    EXPECT_EQ(content, "abc");
}

// One label as typed and the 11 bytes it should be stored as.
struct LabelCase {
    const char* rowName;
    const char* text;
    const char* stored; // null: refused
};

class LabelRule : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelRule, StoresCapitalsAndRefusesWhatNoLabelHolds) {
    const LabelCase& c = GetParam();
    // Exactly 11 bytes with no room for a terminating zero, which is why the comparison below
    // passes the length.
    char stored[11];
    Result result = labelFromText(c.text, stored);
    if (!c.stored) {
        EXPECT_EQ(result.failure, Failure::badName) << failureText(result);
        EXPECT_FALSE(result.detail.empty());
        return;
    }
    ASSERT_TRUE(result) << failureText(result);
    EXPECT_EQ(std::string(stored, 11), c.stored);
}

// The "accent" row goes from two UTF-8 bytes to one: "é" is raised to "É", which is 0x90 in code
// page 850, and seven blanks fill the rest. Blanks at the end vanish into that padding, while one
// at the start is refused. Eleven characters fit and twelve are refused, not cut.
INSTANTIATE_TEST_SUITE_P(
    Labels, LabelRule,
    ::testing::Values(LabelCase{"capitals", "Backup", "BACKUP     "},
                      LabelCase{"inner_blank", "my disk 1", "MY DISK 1  "},
                      LabelCase{"trailing_blanks", "DISK    ", "DISK       "},
                      LabelCase{"eleven", "ABCDEFGHIJK", "ABCDEFGHIJK"},
                      LabelCase{"accent", "caf\xC3\xA9", "CAF\x90       "},
                      LabelCase{"dash_and_tilde", "-A~B_C-", "-A~B_C-    "},
                      LabelCase{"twelve", "ABCDEFGHIJKL", nullptr},
                      LabelCase{"leading_blank", " DISK", nullptr},
                      LabelCase{"no_mapping", "\xE2\x82\xAC", nullptr},
                      LabelCase{"control", "A\tB", nullptr}, LabelCase{"star", "A*", nullptr},
                      LabelCase{"question", "A?", nullptr}, LabelCase{"dot", "DISK.1", nullptr},
                      LabelCase{"slash", "A/B", nullptr}, LabelCase{"backslash", "A\\B", nullptr},
                      LabelCase{"quote", "A\"B", nullptr}, LabelCase{"plus", "A+B", nullptr},
                      LabelCase{"comma", "A,B", nullptr}, LabelCase{"semicolon", "A;B", nullptr},
                      LabelCase{"equals", "A=B", nullptr}, LabelCase{"brackets", "[A]", nullptr},
                      LabelCase{"angles", "<A>", nullptr}, LabelCase{"bar", "A|B", nullptr},
                      LabelCase{"colon", "A:B", nullptr}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return info.param.rowName; });

// A memory image whose writes at one offset fail.
class FailingWrites : public MemoryImage {
  public:
    bool writeBytes(uint32_t offset, uint32_t length, const void* buffer) override {
        // Only a write that starts exactly at this offset fails. A longer one that merely passes
        // over it goes through.
        if (offset == failingOffset) return false;
        return MemoryImage::writeBytes(offset, length, buffer);
    }
    // No write to these small images starts this high, so everything succeeds until a test picks
    // an offset.
    uint32_t failingOffset = 0xFFFFFFFF;
};

TEST(LabelFailures, ARefusedOrUnwrittenLabelChangesNothing) {
    FailingWrites image;
    ASSERT_TRUE(newImage(image, 13));
    ASSERT_TRUE(setLabel(image, "old"));
    // Taken after a label is in place, so a failed change has something to destroy.
    std::vector<uint8_t> before = imageBytes(image);

    EXPECT_EQ(setLabel(image, "a*b").failure, Failure::badName);
    EXPECT_EQ(imageBytes(image), before);

    // The boot sector's copy of the label can't be written: the root goes back too.
    image.failingOffset = 43;
    Result result = setLabel(image, "NEW");
    EXPECT_EQ(result.failure, Failure::imageWriteFailed) << failureText(result);
    // Comparing the whole image also catches a root entry that was changed first and not put back.
    EXPECT_EQ(imageBytes(image), before);
    ASSERT_TRUE(image.label());
    EXPECT_EQ(*image.label(), "OLD        ");

    // The label is the first root entry on this image, so its write starts at the root's offset.
    // Offset 43 can be written again from here on.
    image.failingOffset = image.geometry().rootOffset;
    EXPECT_EQ(setLabel(image, std::string()).failure, Failure::imageWriteFailed);
    EXPECT_EQ(imageBytes(image), before);
}

TEST(CommandHelp, EverySubcommandAnswersHelpOnStandardOutput) {
    for (const char* command : {"info", "ls", "extract", "inject", "mkdir", "label", "new",
                                "convert", "read", "write", "format-write", "compare", "drives"}) {
        for (const char* option : {"--help", "-h"}) {
            // A new empty folder for each run, and the command runs inside it. If a command took
            // the option for a file name, the file would show up there.
            ScratchFolder scratch;
            std::string output;
            int status = runCommand("cd " + q(scratch.path()) + " && " + QUORVANE_CLI_PATH + " " +
                                        command + " " + option + " 2>/dev/null",
                                    &output);
            EXPECT_EQ(status, 0) << command << " " << option;
            // rfind with position 0 looks only at the start, so the usage line must come first in
            // the output. Standard error is thrown away, so help printed there would not count.
            EXPECT_EQ(output.rfind(std::string("usage: quorvane-cli ") + command + " ", 0), 0u)
                << command << " " << option << ": " << output;
            EXPECT_TRUE(namesIn(scratch.path()).empty()) << command << " made a file";
        }
    }
    // After "--" a dash starts a label, not an option.
    ScratchFolder scratch;
    std::string path = scratch.file("disk.img");
    ASSERT_EQ(runCli("new " + q(path)), 0);
    ASSERT_EQ(runCli("label " + q(path) + " -- -h"), 0);
    std::string info;
    runCli("info " + q(path), &info);
    // The label is stored in capitals, so "-h" comes back as "-H".
    EXPECT_NE(info.find("label:              -H\n"), std::string::npos) << info;
}

TEST(FailureReports, SettingsThatCantBeWrittenSaySo) {
    // A parent that is a regular file stops the write even for root.
    ScratchFolder scratch;
    writeHostFile(scratch.file("plain"), std::string("x"));
    // The environment belongs to the whole process, so the variable is removed again before the
    // checks, and later tests don't see it.
    setenv("XDG_CONFIG_HOME", scratch.file("plain").c_str(), 1);
    Result result = saveSettings(defaultSettings());
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(result.failure, Failure::hostWriteFailed);
    EXPECT_NE(result.detail.find("QUORVANE.INI"), std::string::npos) << result.detail;
}

TEST(FailureReports, AHostFileTimeThatCantBeSetSaysSo) {
    ScratchFolder scratch;
    // Zero reports a failure and 1 a success. The same missing file gives 1 in the last call, so
    // an empty date is settled without needing the file.
    EXPECT_EQ(setHostFileTime(scratch.file("missing"), 0x2A21, 0), 0u);
    EXPECT_EQ(setHostFileTime(-1, 0x2A21, 0), 0u);
    // A date that stands for no day has nothing to set.
    EXPECT_EQ(setHostFileTime(scratch.file("missing"), 0, 0), 1u);
}

} // namespace
