// quorvane-cli reading a damaged simulated disk the way an archivist would: the image
// keeps every good sector, the map is one the map tools read, the record's checksums are
// the image's, a resume completes the image, and compare names what differs.

#include "floppy_test_support.h"

#include <gtest/gtest.h>

namespace {

bool hostHas(const char* tool) {
    return runCommand(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

class ArchiveCliTest : public testing::Test {
  protected:
    void SetUp() override {
        disk = folder.file("disk.img");
        out = folder.file("out.img");
        ASSERT_TRUE(makeFloppyFile(disk, "-f 1440", 300000, folder));
    }
    int cli(const std::string& arguments, std::string* output) {
        output->clear();
        return runCommand("XDG_CONFIG_HOME=" + shellQuote(folder.path()) + " " + QUORVANE_CLI_PATH +
                              " " + arguments + " 2>&1 </dev/null",
                          output);
    }
    std::string drive(const std::string& options = "") {
        return "--drive " + shellQuote("sim:" + disk + (options.empty() ? "" : "," + options));
    }
    std::string text(const std::string& path) {
        std::vector<uint8_t> bytes = readHostFile(path);
        return std::string(bytes.begin(), bytes.end());
    }
    std::string hostSum(const char* tool, const std::string& path) {
        std::string output;
        runCommand(std::string(tool) + " " + shellQuote(path), &output);
        return output.substr(0, output.find(' '));
    }
    ScratchFolder folder;
    std::string disk, out;
};

TEST_F(ArchiveCliTest, DamagedDiskGivesGoodSectorsAMapAndARecordThenResumeCompletesIt) {
    std::string output;
    // Sectors 3 and 4 of cylinder 10, head 0 (362 and 363) and sector 7 of cylinder 50,
    // head 1 (1824) never read.
    EXPECT_EQ(cli("read --all-tracks --answer ignore " +
                      drive("badread=10/0/3,badread=10/0/4,badread=50/1/7") + " " + shellQuote(out),
                  &output),
              1)
        << output;
    EXPECT_NE(output.find("read with 2 ignored disk errors; saved as"), std::string::npos)
        << output;
    EXPECT_NE(output.find("unreadable: cylinder 10, head 0, sectors 3-4: \\DATA.BIN"),
              std::string::npos)
        << output;

    std::vector<uint8_t> source = readHostFile(disk), image = readHostFile(out);
    ASSERT_EQ(image.size(), source.size());
    for (uint32_t s = 0; s < 2880; ++s) {
        bool bad = s == 362 || s == 363 || s == 1824;
        bool same = std::equal(image.begin() + s * 512, image.begin() + (s + 1) * 512,
                               source.begin() + s * 512);
        ASSERT_EQ(same, !bad) << "sector " << s;
    }

    std::string log = text(out + ".log");
    EXPECT_NE(log.find("sha256: " + hostSum("sha256sum", out) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("md5: " + hostSum("md5sum", out) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("layout: 80 cylinders, 2 heads, 18 sectors"), std::string::npos) << log;
    EXPECT_NE(log.find("question: Disk error n.3 on track 50, head 1"), std::string::npos) << log;
    EXPECT_NE(log.find("cylinder 50, head 1: unreadable whole, ignored"), std::string::npos) << log;
    EXPECT_NE(output.find("sha256: " + hostSum("sha256sum", out)), std::string::npos) << output;

    if (hostHas("ddrescuelog")) {
        std::string listed;
        ASSERT_EQ(runCommand("ddrescuelog -b512 -l- " + shellQuote(out + ".map"), &listed), 0);
        EXPECT_EQ(listed, "362\n363\n1824\n");
        EXPECT_NE(runCommand("ddrescuelog -D " + shellQuote(out + ".map")), 0);
    }

    // The faults gone, a resume reads what is missing and nothing else.
    EXPECT_EQ(
        cli("read " + drive() + " --resume " + shellQuote(out + ".map") + " " + shellQuote(out),
            &output),
        0)
        << output;
    EXPECT_TRUE(readHostFile(out) == source);
    EXPECT_NE(text(out + ".log").find("3 of 3 sectors read; the image is complete"),
              std::string::npos);
    if (hostHas("ddrescuelog")) {
        EXPECT_EQ(runCommand("ddrescuelog -D " + shellQuote(out + ".map")), 0);
    }
}

TEST_F(ArchiveCliTest, ResumeRefusesAMissingOrDamagedMap) {
    std::string output;
    ASSERT_EQ(cli("read " + drive() + " " + shellQuote(out), &output), 0) << output;
    std::vector<uint8_t> before = readHostFile(out);
    EXPECT_EQ(cli("read " + drive() + " --resume " + shellQuote(folder.file("none.map")) + " " +
                      shellQuote(out),
                  &output),
              1);
    EXPECT_NE(output.find("cannot use the sector map"), std::string::npos) << output;
    writeHostFile(folder.file("bad.map"), std::string("0 + 1\n0 0x200 +\n0x400 0x200 -\n"));
    EXPECT_EQ(cli("read " + drive() + " --resume " + shellQuote(folder.file("bad.map")) + " " +
                      shellQuote(out),
                  &output),
              1);
    EXPECT_NE(output.find("line 3"), std::string::npos) << output;
    EXPECT_TRUE(readHostFile(out) == before);
}

TEST_F(ArchiveCliTest, InfoPrintsTheChecksumsOfTheImage) {
    std::string output;
    ASSERT_EQ(cli("info " + shellQuote(disk), &output), 0) << output;
    EXPECT_NE(output.find("sha256:             " + hostSum("sha256sum", disk) + "\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("md5:                " + hostSum("md5sum", disk) + "\n"),
              std::string::npos)
        << output;
}

TEST_F(ArchiveCliTest, CompareNamesTheFileAndTheSystemAreaThatDiffer) {
    std::string output;
    std::string image = folder.file("image.img");
    std::vector<uint8_t> bytes = readHostFile(disk);
    // DATA.BIN starts at cluster 2 (sector 33); FAT 2 starts at sector 10.
    bytes[40 * 512 + 7] ^= 0x55;
    bytes[10 * 512 + 100] ^= 0x55;
    writeHostFile(image, bytes);
    EXPECT_EQ(cli("compare --answer ignore " + drive() + " " + shellQuote(image), &output), 1)
        << output;
    EXPECT_NE(output.find("damaged: cylinder 1, head 0, sector 5: \\DATA.BIN"), std::string::npos)
        << output;
    EXPECT_NE(output.find("damaged: cylinder 0, head 0, sector 11: FAT 2"), std::string::npos)
        << output;
}

TEST_F(ArchiveCliTest, CompareNamesTheDamageByLongNamesWhenAsked) {
    // The disk holds one file of a long name, from cluster 2 (sector 33: cylinder 0,
    // head 1, sector 16) on.
    writeHostFile(folder.file("data"), std::vector<uint8_t>(3000, 0x5A));
    ASSERT_EQ(runCommand("mformat -C -f 1440 -i " + shellQuote(disk) + " :: && mcopy -i " +
                         shellQuote(disk) + " " + shellQuote(folder.file("data")) +
                         " '::Long Data File.bin'"),
              0);
    std::vector<uint8_t> bytes = readHostFile(disk);
    bytes[33 * 512 + 9] ^= 0x55;
    std::string image = folder.file("image.img");
    writeHostFile(image, bytes);
    const struct {
        const char* option;
        const char* named;
    } cases[] = {{"", "\\LONGDA~1.BIN"}, {"--long-names ", "\\Long Data File.bin"}};
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(cli(std::string("compare --answer ignore ") + c.option + drive() + " " +
                          shellQuote(image),
                      &output),
                  1)
            << output;
        EXPECT_NE(
            output.find(std::string("damaged: cylinder 0, head 1, sector 16: ") + c.named + "\n"),
            std::string::npos)
            << output;
    }
}

} // namespace
