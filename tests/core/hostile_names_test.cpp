// SPDX-License-Identifier: GPL-3.0-or-later
// Names inside an image are untrusted bytes: whatever they hold, extraction writes only
// plain names inside the folder the user chose.

#include "fs_test_support.h"
#include "image_builder.h"
#include "test_support.h"

#include "image/extract.h"
#include "image/long_name.h"
#include "image/memory_image.h"
#include "platform/host_names.h"
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

struct HostNameCase {
    const char* rowName;
    const char* name; // 8 bytes
    const char* ext;  // 3 bytes
    const char* host;
};

class HostNameTest : public ::testing::TestWithParam<HostNameCase> {};

TEST_P(HostNameTest, IsOnePlainName) {
    const HostNameCase& c = GetParam();
    EXPECT_EQ(hostNameFromImageName(c.name, c.ext), c.host);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostNameTest,
    ::testing::Values(HostNameCase{"plain", "COMMAND ", "COM", "command.com"},
                      HostNameCase{"no_ext", "README  ", "   ", "readme"},
                      HostNameCase{"climbing", "../../x ", "   ", ".._.._x"},
                      HostNameCase{"slash", "A/B     ", "TXT", "a_b.txt"},
                      HostNameCase{"dot", ".       ", "   ", "_"},
                      HostNameCase{"dot_dot", "..      ", "   ", "__"},
                      HostNameCase{"blank", "        ", "   ", "_"},
                      HostNameCase{"control",
                                   "\x01"
                                   "BAD\x1B   ",
                                   "\x7F  ", "_bad_._"},
                      HostNameCase{"nul", "A\0B     ", "   ", "a_b"},
                      // CP850 0x82 is e acute: two UTF-8 bytes, never cut.
                      HostNameCase{"accent", "CAF\x82    ", "TXT", "caf\xC3\xA9.txt"},
                      // 0x05 first stands for 0xE5, O tilde in CP850.
                      HostNameCase{"held_e5", "\x05X      ", "   ", "\xC3\x95x"}),
    [](const ::testing::TestParamInfo<HostNameCase>& info) { return info.param.rowName; });

TEST(HostileNames, ExtractionStaysInsideTheChosenFolder) {
    TestImage test;
    test.putRootEntry(0, "../../x    ", 0, 2, 3);
    test.setFat(2, 0xFFF);
    test.putRootEntry(1, "A/B     TXT", 0, 3, 3);
    test.setFat(3, 0xFFF);
    test.putRootEntry(2, "..         ", 0, 4, 3); // a file calling itself ".."
    test.setFat(4, 0xFFF);
    // A directory named ".." in the root and one named "." (its children would be the
    // root itself): neither may be walked.
    test.putRootEntry(3, "..         ", 0x10, 5, 0);
    test.makeDirectoryCluster(5, 0);
    test.putRootEntry(4, "/ETC       ", 0x10, 6, 0);
    test.makeDirectoryCluster(6, 0);
    test.putEntry(test.clusterOffset(6) + 64, "PASSWD     ", 0, 7, 3);
    test.setFat(7, 0xFFF);
    MemoryImage image;
    test.loadInto(image);
    ASSERT_TRUE(image.mount());

    ScratchFolder scratch;
    std::string inside = scratch.file("a/b/target");
    std::filesystem::create_directories(inside);
    ScriptedQuestions questions;
    settings.confirmOverwrite = false;
    for (ExtractMethod method : {ExtractMethod::CREATE, ExtractMethod::FLAT}) {
        for (const FileEntry& record : listOf(image))
            extractEntry(image, questions, record, ExtractOptions{inside, method});
    }
    EXPECT_EQ(pathsBelow(scratch.path()),
              (std::set<std::string>{"a", "a/b", "a/b/target", "a/b/target/.._.._x",
                                     "a/b/target/a_b.txt", "a/b/target/__",
                                     // the root's ".." directory has nothing to lead
                                     // to, so it is a file, and its name is taken
                                     "a/b/target/__~1", "a/b/target/_etc", "a/b/target/_etc/passwd",
                                     "a/b/target/passwd"}));
}

TEST(HostileNames, CommandLineExtractStaysInside) {
    TestImage test;
    test.putRootEntry(0, "../../x    ", 0, 2, 3);
    test.setFat(2, 0xFFF);
    test.putRootEntry(1, "A/B     TXT", 0, 3, 3);
    test.setFat(3, 0xFFF);
    ScratchFolder scratch;
    test.save(scratch.file("hostile.img"));
    std::string inside = scratch.file("x/y");
    std::filesystem::create_directories(inside);
    EXPECT_EQ(runCli("extract -m create -d " + shellQuote(inside) + " " +
                     shellQuote(scratch.file("hostile.img"))),
              0);
    EXPECT_EQ(pathsBelow(scratch.path()),
              (std::set<std::string>{"hostile.img", "x", "x/y", "x/y/.._.._x", "x/y/a_b.txt"}));
}

// Terminal controls in an image's names (ESC, C1 controls such as CSI, the right-to-left
// override) reach neither the terminal nor a host name: listings, messages and host
// names show '_' for them, as ls always did for ASCII controls.
TEST(HostileNames, ControlsAndBidirectionalOverridesAreShownAsUnderscores) {
    TestImage test;
    uint32_t slot = 0;
    auto putLongName = [&](const std::u16string& name, const std::string& name11,
                           uint8_t attributes, uint16_t cluster, uint32_t size) {
        std::vector<uint8_t> pieces =
            longNamePieces(name, reinterpret_cast<const uint8_t*>(name11.data()));
        std::copy(pieces.begin(), pieces.end(), test.bytes.begin() + test.rootOffset() + slot * 32);
        slot += uint32_t(pieces.size() / 32);
        test.putRootEntry(slot++, name11, attributes, cluster, size);
    };
    putLongName(u"evil\u202Etxt.exe", "EVILTX~1EXE", 0x20, 0, 0);
    putLongName(u"c1\u009B2J.txt", "C12J~1  TXT", 0x20, 0, 0);
    // Directories that can't be read (first cluster 0), named with controls.
    test.putRootEntry(slot++, "D\x1B[2J   ", 0x10, 0, 0);
    putLongName(u"dir\u202Eexe", "DIREXE~1   ", 0x10, 0, 0);
    ScratchFolder scratch;
    const std::string image = scratch.file("controls.img");
    test.save(image);

    auto expectNoControls = [](const std::string& output) {
        EXPECT_EQ(output.find('\x1B'), std::string::npos) << output;
        EXPECT_EQ(output.find("\xE2\x80\xAE"), std::string::npos) << output; // U+202E
        EXPECT_EQ(output.find("\xC2\x9B"), std::string::npos) << output;     // U+009B
    };
    std::string output;
    EXPECT_EQ(runCli("ls " + shellQuote(image) + " 2>&1", &output), 6);
    expectNoControls(output);
    EXPECT_NE(output.find("The directory \\d_[2j can't be read: its first cluster is 0.\n"),
              std::string::npos)
        << output;
    output.clear();
    EXPECT_EQ(runCli("ls --long-names " + shellQuote(image) + " 2>&1", &output), 6);
    expectNoControls(output);
    EXPECT_NE(output.find("  \\evil_txt.exe\n"), std::string::npos) << output;
    EXPECT_NE(output.find("  \\c1_2J.txt\n"), std::string::npos) << output;
    EXPECT_NE(output.find("The directory \\dir_exe can't be read: its first cluster is 0.\n"),
              std::string::npos)
        << output;

    const std::string out = scratch.file("out");
    std::filesystem::create_directory(out);
    output.clear();
    EXPECT_EQ(runCli("extract --long-names -m none -d " + shellQuote(out) + " " +
                         shellQuote(image) + " 2>&1",
                     &output),
              0)
        << output;
    expectNoControls(output);
    EXPECT_EQ(pathsBelow(out), (std::set<std::string>{"evil_txt.exe", "c1_2J.txt"}));
}

} // namespace
