// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli's disk commands against simulated drives, as a script would run them.

#include "floppy_test_support.h"
#include "platform/host_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Runs quorvane-cli with its settings in configFolder (none there: the defaults) and the
// answers fed to its standard input; returns the status, stdout and stderr together.
int runDiskCommand(const std::string& configFolder, const std::string& arguments,
                   std::string* output, const std::string& input = "") {
    // The input is printf's format string, so a % in it would be interpreted; the answers used
    // here are letters and newlines. An empty input prints nothing, and the command then meets the
    // end of its standard input at the first question. The status of a shell pipeline is that of
    // its last command, so the result is quorvane-cli's and not printf's.
    return runCommand("printf " + shellQuote(input) +
                          " | XDG_CONFIG_HOME=" + shellQuote(configFolder) + " " +
                          QUORVANE_CLI_PATH + " " + arguments + " 2>&1",
                      output);
}

// Gives each test its own scratch folder with a 1.44 MB disk image in it. A test names a simulated
// drive over an image file with drive(), passes it to cli(), and then checks the exit status, the
// printed words and the bytes left in the files. googletest builds a new fixture for each test, so
// no test sees a disk or an INI file changed by another.
class DiskCommandsTest : public testing::Test {
  protected:
    // A failed ASSERT here makes googletest skip the test body, so no test runs without its disk
    // image.
    void SetUp() override {
        disk = folder.file("disk.img");
        ASSERT_TRUE(makeFloppyFile(disk, "-f 1440", 30000, folder));
    }
    // The scratch folder is also the configuration folder, so an INI file written under it affects
    // later calls in the same test. The output is cleared first, because the checks search it for
    // words that must be absent as well as for words that must be there.
    int cli(const std::string& arguments, std::string* output, const std::string& input = "") {
        output->clear();
        return runDiskCommand(folder.path(), arguments, output, input);
    }
    // With the file /x/disk.img and the options "protect" this gives --drive
    // 'sim:/x/disk.img,protect'. The comma appears only with options. File and options are quoted
    // together, so the shell passes them on as one argument.
    std::string drive(const std::string& file, const std::string& options = "") {
        return "--drive " + shellQuote("sim:" + file + (options.empty() ? "" : "," + options));
    }
    ScratchFolder folder;
    // Path of the 1.44 MB image: 80 cylinders, 2 heads and 18 sectors of 512 bytes, so a track is
    // 9216 bytes and starts at (cylinder * 2 + head) * 9216.
    std::string disk;
};

// Reads the disk to a file and compares it back, then makes the compare fail in two ways: by a
// changed byte, and by a sector that cannot be read although the bytes are equal.
TEST_F(DiskCommandsTest, ReadThenCompareFindsNoDifference) {
    std::string out = folder.file("out.img");
    std::string output;
    // An ASSERT, since everything below needs out.img as the reference copy.
    ASSERT_EQ(cli("read " + drive(disk) + " " + shellQuote(out), &output), 0) << output;
    EXPECT_EQ(readHostFile(out), readHostFile(disk));
    EXPECT_EQ(cli("compare " + drive(disk) + " " + shellQuote(out), &output), 0) << output;
    EXPECT_NE(output.find("no difference"), std::string::npos) << output;

    // One changed byte on cylinder 30, head 1 is reported there and fails the compare.
    std::vector<uint8_t> changed = readHostFile(disk);
    // Track 61 starts at 61 * 9216 = 562176, so this changes the byte at 562181. Flipping a bit
    // makes it differ from the copy whatever value it had.
    changed[(30 * 2 + 1) * 9216 + 5] ^= 1;
    writeHostFile(disk, changed);
    // Answering ignore lets the compare run on past the difference, yet the status is still 1:
    // ignoring an error does not turn the result into a match.
    EXPECT_EQ(cli("compare --answer ignore " + drive(disk) + " " + shellQuote(out), &output), 1);
    EXPECT_NE(output.find("Disk error n.7 on track 30, head 1 (the disk does not hold the bytes of "
                          "the image): ignore"),
              std::string::npos)
        << output;
    // The compare went on to the tracks after 30, so the absence of this line shows that the
    // difference is reported for its own track only.
    EXPECT_EQ(output.find("Disk error n.7 on track 31"), std::string::npos) << output;

    // A track that could not be read is no match.
    writeHostFile(disk, readHostFile(out));
    // The fault is given as cylinder/head/sector. The disk has just been restored from out.img, so
    // the status of 1 can only come from the failed read.
    EXPECT_EQ(
        cli("compare --answer ignore " + drive(disk, "badread=10/0/1") + " " + shellQuote(out),
            &output),
        1);
    EXPECT_NE(output.find("Disk error n.3 on track 10, head 0 (the track is damaged or not "
                          "formatted in this layout): ignore"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("no difference"), std::string::npos) << output;
}

// Feeds answers through standard input to a write that meets a bad sector at cylinder 5, head 1,
// and checks the status, the question asked and what each part of the disk holds afterwards.
TEST_F(DiskCommandsTest, ScriptedAnswersToABadSector) {
    struct Case {
        const char* what;
        // Options for the simulated drive. A count after the star limits the fault:
        // badwrite=5/1/2*1 fails once and then works, while without a count a retry would meet the
        // same error again.
        std::string fault;
        // One line for each question expected. The ignore case needs two, one for the failed write
        // and one for the verify that then finds the old bytes.
        std::string input;
        int status;
        // Tells whether cylinder 5, head 1 ends with the bytes of the image or with those the disk
        // had before.
        bool trackWritten;
    };
    const Case cases[] = {
        {"retry writes the sector once it works", "badwrite=5/1/2*1", "r\n", 0, true},
        {"ignore goes on, and the verify finds the old bytes", "badwrite=5/1/2", "i\ni\n", 1,
         false},
        {"abort stops the write", "badwrite=5/1/2", "a\n", 1, false},
        {"the end of the answers is an abort", "badwrite=5/1/2", "", 1, false},
    };
    // Made with other contents than the disk, so that new and old bytes can be told apart.
    std::string image = folder.file("image.img");
    ASSERT_TRUE(makeFloppyFile(image, "-f 1440", 100000, folder, 3));
    std::vector<uint8_t> imageBytes = readHostFile(image);
    // Track 11, at byte 101376. Tracks 0 to 10 come before it and are checked separately.
    uint32_t track = (5 * 2 + 1) * 9216;
    for (const Case& c : cases) {
        // Each case writes to the disk, so it is made afresh; otherwise tracks written by one case
        // would pass as written by the next.
        ASSERT_TRUE(makeFloppyFile(disk, "-f 1440", 0, folder));
        std::vector<uint8_t> before = readHostFile(disk);
        std::string output;
        int status =
            cli("write " + drive(disk, c.fault) + " " + shellQuote(image), &output, c.input);
        EXPECT_EQ(status, c.status) << c.what << "\n" << output;
        EXPECT_NE(output.find("Disk error n.3 on track 5, head 1 (the track is damaged or not "
                              "formatted in this layout): "
                              "Abort, Retry, Ignore?"),
                  std::string::npos)
            << c.what << "\n"
            << output;
        std::vector<uint8_t> after = readHostFile(disk);
        // A failed write is expected to leave the whole track old, not just its sector 2, so the
        // comparison below covers all 9216 bytes.
        const std::vector<uint8_t>& expected = c.trackWritten ? imageBytes : before;
        EXPECT_TRUE(std::equal(after.begin() + track, after.begin() + track + 9216,
                               expected.begin() + track))
            << c.what;
        // The tracks before the bad one were written in every case.
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + track, imageBytes.begin())) << c.what;
        // A stopped write says what the disk now holds.
        if (c.status != 0 && c.input != "i\ni\n") {
            // Only the two aborted cases get here: the retry case ends with status 0, and the
            // ignore case runs to the end. With the stop at track 11, tracks 0 to 10 are new,
            // track 11 is uncertain, and track 12 (cylinder 6, head 0) is the first left
            // untouched.
            EXPECT_NE(output.find("The write was stopped: cylinder 0, head 0 to cylinder 5, head 0 "
                                  "hold the new image; cylinder 5, head 1 was being written and "
                                  "may hold part of it; from cylinder 6, head 0 on the disk holds "
                                  "its old data."),
                      std::string::npos)
                << c.what << "\n"
                << output;
        }
    }
}

// A fixed answer of retry could loop without end on a lasting fault. This checks that the write
// gives up after a set number of retries, and that retrying a compare does not inflate its count
// of differences. The write is run without cli() so that timeout can wrap it and its standard
// input can be empty.
TEST_F(DiskCommandsTest, ScriptedRetriesGiveUpOnASectorThatNeverWorks) {
    std::string image = folder.file("image.img");
    ASSERT_TRUE(makeFloppyFile(image, "-f 1440", 100000, folder, 3));
    std::string output;
    // timeout ends a run that spins for good (status 124 or 137).
    int status =
        runCommand("XDG_CONFIG_HOME=" + shellQuote(folder.path()) + " timeout -k 5 20 " +
                       QUORVANE_CLI_PATH + " write --yes --answer retry " +
                       drive(disk, "badwrite=5/1/2") + " " + shellQuote(image) + " 2>&1 </dev/null",
                   &output);
    EXPECT_EQ(status, 1) << output;
    // Counts the reports that were answered with retry. The last report ends in "abort (after 10
    // retries)" and does not match, so ten matches mean eleven reports of the error.
    size_t retries = 0;
    for (size_t at = output.find("layout): retry\n"); at != std::string::npos;
         at = output.find("layout): retry\n", at + 1))
        ++retries;
    EXPECT_EQ(retries, 10u) << output;
    EXPECT_NE(output.find("Disk error n.3 on track 5, head 1 (the track is damaged or not "
                          "formatted in this layout): abort (after 10 "
                          "retries)"),
              std::string::npos)
        << output;

    // A changed track is one difference, however often the compare retries it.
    std::vector<uint8_t> changed = readHostFile(image);
    // The first byte of cylinder 7, head 0, at 14 * 9216 = 129024. The disk is then overwritten
    // with this copy of the image, which removes what the stopped write left and makes this byte
    // the only difference.
    changed[(7 * 2) * 9216] ^= 1;
    writeHostFile(disk, changed);
    // This drive has no fault option: the retries come from the difference itself, which is still
    // there at each new read. The count must stay at one track.
    EXPECT_EQ(cli("compare --answer retry " + drive(disk) + " " + shellQuote(image), &output), 1);
    EXPECT_NE(output.find("(1 track differs)"), std::string::npos) << output;
}

// Runs a table of failing commands and checks that each cause gives its own exit status and
// wording: 3 for a write-protected disk, 4 for an empty drive, 5 for a disk without a usable
// format, and 1 for other failures. A second table does the same for resumed reads.
TEST_F(DiskCommandsTest, EachCauseHasItsOwnWordsAndExitStatus) {
    struct Case {
        const char* what;
        std::string command;
        // The complete --drive option, so that a row can also name something that is not a
        // simulated drive.
        std::string device;
        int status;
        std::string words;
    };
    // Only a path: the file is not created. The rows that use it add the option "unformatted",
    // which works without a file, whereas gone.img without that option is refused as missing.
    std::string blank = folder.file("blank.img");
    // A disk formatted without a file system: its first sector is all zeros.
    std::string noFat = folder.file("nofat.img");
    std::vector<uint8_t> zeroed = readHostFile(disk);
    // Clears the boot sector only; the rest of the image stays as it was. The copy is used again
    // below for the partly read image.
    std::fill(zeroed.begin(), zeroed.begin() + 512, 0);
    writeHostFile(noFat, zeroed);
    // One whose boot sector is there but gives no layout: no heads.
    std::string noHeads = folder.file("noheads.img");
    std::vector<uint8_t> headless = readHostFile(disk);
    // Bytes 26 and 27 of a FAT boot sector hold the number of heads. The jump at the start is
    // kept, so the sector still passes as a boot sector and is reported as damaged, not as absent.
    headless[26] = headless[27] = 0;
    writeHostFile(noHeads, headless);
    // In the bad sector row the read stops at cylinder 3, head 0, after six whole tracks: 6 * 18 =
    // 108 of the 2880 sectors. The rows with no file system show that the same disk is described
    // differently by a read, which needs its boot sector for the layout, and by a write or
    // compare, which have the image.
    const Case cases[] = {
        {"write-protected", "write --yes --answer abort", drive(disk, "protect"), 3,
         "was not written: the disk is write-protected"},
        {"format on a protected disk", "format-write --yes --answer abort", drive(disk, "protect"),
         3, "Disk error n.4 on track 0, head 0 (the disk is write-protected)"},
        {"empty drive, read", "read --answer abort", drive(disk, "nodisk"), 4,
         "was not read: there is no disk in the drive"},
        {"empty drive, write", "write --yes --answer abort", drive(disk, "nodisk"), 4,
         "was not written: there is no disk in the drive"},
        {"empty drive, compare", "compare --answer ignore", drive(disk, "nodisk"), 4,
         "quorvane-cli: the compare with drive A: (sim:" + disk +
             ",nodisk) did not finish: there is no disk in the drive"},
        {"unformatted, read", "read --answer abort", drive(blank, "unformatted"), 5,
         "was not read: the disk is not formatted or not of this layout"},
        {"unformatted, compare", "compare --answer ignore", drive(blank, "unformatted"), 5,
         "did not finish: the disk is not formatted or not of this layout"},
        {"no file system, read", "read --answer abort", drive(noFat), 5,
         "zero (the disk holds no FAT boot sector: the first byte of its first sector, 0x00, is "
         "no jump)\nquorvane-cli: the disk in drive A: (sim:" +
             noFat +
             ") was not read: the disk holds no FAT boot sector: the first byte of its first "
             "sector, 0x00, is no jump; nothing was written"},
        {"a damaged boot sector, read", "read --answer abort", drive(noHeads), 5,
         "zero (the disk's boot sector gives no layout that can be read: the boot sector is "
         "damaged: no whole cylinder of 0 heads)\nquorvane-cli: the disk in drive A: (sim:" +
             noHeads +
             ") was not read: the boot sector is damaged: no whole cylinder of 0 heads; nothing "
             "was written"},
        {"no file system, write", "write --yes --answer abort", drive(noFat), 5,
         "was not written: the disk is not formatted or not of this layout"},
        {"no file system, compare", "compare --answer abort", drive(noFat), 5,
         "did not finish: the disk is not formatted or not of this layout"},
        {"a bad sector is none of them", "read --answer abort", drive(disk, "badread=3/0/1"), 1,
         "the read was stopped (the track is damaged or not formatted in this layout): 108 of "
         "2880 sectors read are kept in"},
        {"no such device", "read", "--drive " + folder.file("fd9"), 1,
         "quorvane-cli: drive A: (" + folder.file("fd9") + ") cannot be opened: no such device"},
        {"an image file for a device", "write --yes", "--drive " + disk, 1,
         "cannot be opened: it is a file, not a device (a simulated drive over an image file "
         "is sim:"},
        {"a simulated drive without its file", "compare", drive(folder.file("gone.img")), 1,
         "cannot be opened: its file " + folder.file("gone.img") + " does not exist"},
    };
    for (const Case& c : cases) {
        std::string output;
        // The test is for a command that starts with "read". A read needs a file to create; the
        // other commands need an existing image, and the fixture's disk serves as that.
        std::string file = c.command.rfind("read", 0) == 0 ? folder.file("out.img") : disk;
        EXPECT_EQ(cli(c.command + " " + c.device + " " + shellQuote(file), &output), c.status)
            << c.what << "\n"
            << output;
        EXPECT_NE(output.find(c.words), std::string::npos) << c.what << "\n" << output;
        // An empty drive is not a disk of damaged sectors.
        EXPECT_EQ(output.find("unreadable: "), std::string::npos) << c.what << "\n" << output;
        // The image is whole in every case: only the disk can lack a boot sector.
        EXPECT_EQ(output.find("the image holds"), std::string::npos) << c.what << "\n" << output;
        // A stopped read keeps what it has read, so the image and the files beside it are removed
        // before the next row. Most rows create none of them, and the failure of unlink is then of
        // no interest.
        for (const char* suffix : {"", ".map", ".log"})
            unlink(folder.file(std::string("out.img") + suffix).c_str());
    }

    // A resume whose map fits no layout and whose image lacks the boot sector takes the
    // disk's, and says what it found there.
    const struct {
        const char* what;
        std::string options;
        int status;
        const char* words;
    } resumes[] = {
        {"no FAT boot sector on the disk", "", 5,
         "was not completed: the disk holds no FAT boot sector: the first byte of its first "
         "sector, 0x00, is no jump, and the image has none read before"},
        {"the disk's first sector unreadable", "badread=0/0/1", 1,
         "was not completed: the track is damaged or not formatted in this layout: the disk's "
         "boot sector cannot be read, and the image has none read before"},
    };
    for (const auto& r : resumes) {
        std::string part = folder.file("part.img"), map = folder.file("part.map");
        // The image is cut to 2048 * 512 = 1048576 bytes. The map covers the same range: 0x200
        // bytes marked as bad, then 0xFFE00 marked as read, which end together at 0x100000. Both
        // files are written again in each round so that the second resume starts from the same
        // state as the first.
        writeHostFile(part, std::vector<uint8_t>(zeroed.begin(), zeroed.begin() + 2048 * 512));
        // 2048 sectors, the first not read.
        writeHostFile(map, std::string("# Mapfile\n0x00000000  ?\n0x00000000  0x00000200  -\n"
                                       "0x00000200  0x000FFE00  +\n"));
        std::string output;
        // Both rows use the disk with the zeroed boot sector. When that sector can be read, the
        // disk is known to have no FAT and the status is 5; when it cannot, nothing is known about
        // the format and the status is the general 1.
        EXPECT_EQ(cli("read --resume " + shellQuote(map) + " " + drive(noFat, r.options) + " " +
                          shellQuote(part),
                      &output),
                  r.status)
            << r.what << "\n"
            << output;
        EXPECT_NE(output.find(r.words), std::string::npos) << r.what << "\n" << output;
    }
}

// Checks the summary of a compare when tracks differ, cannot be read, or both, and when the disk
// disappears part of the way through.
TEST_F(DiskCommandsTest, CompareCountsUnreadableTracksWithTheDifferingOnes) {
    std::string image = folder.file("image.img");
    std::vector<uint8_t> bytes = readHostFile(disk);
    // Counting from 0, sector 40 is 36 sectors for cylinder 0 plus 4, and sectors on a track are
    // numbered from 1, which gives sector 5.
    bytes[40 * 512 + 7] ^= 0x55; // DATA.BIN, cylinder 1, head 0, sector 5
    writeHostFile(image, bytes);
    std::string output;
    // The track of cylinder 3 can't be read; its sector 2 alone stays unreadable.
    EXPECT_EQ(
        cli("compare --answer ignore " + drive(disk, "badread=3/0/2") + " " + shellQuote(image),
            &output),
        1);
    // The compare names the file that owns the changed sector as well as its place on the disk.
    EXPECT_NE(output.find("differs: cylinder 1, head 0, sector 5: \\DATA.BIN\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("unreadable: cylinder 3, head 0, sector 2: "), std::string::npos)
        << output;
    // A track that could not be read is listed as unreadable only, so it is not counted twice in
    // the totals below.
    EXPECT_EQ(output.find("differs: cylinder 3"), std::string::npos) << output;
    EXPECT_NE(
        output.find("differs from " + image + " (1 track differs, 1 track could not be read)"),
        std::string::npos)
        << output;

    // An unreadable track alone is no match either; a track read on a retry is one.
    EXPECT_EQ(
        cli("compare --answer ignore " + drive(disk, "badread=10/1/4") + " " + shellQuote(disk),
            &output),
        1);
    // The disk is compared with its own image file, so no byte can differ and the summary leaves
    // out the part about differing tracks.
    EXPECT_NE(output.find("(1 track could not be read)"), std::string::npos) << output;
    EXPECT_EQ(
        cli("compare --answer retry " + drive(disk, "badread=10/1/4*1") + " " + shellQuote(disk),
            &output),
        0)
        << output;

    // The disk taken out on the way: what was found before, then why it ended.
    EXPECT_EQ(
        cli("compare --answer ignore " + drive(disk, "removeafter=20") + " " + shellQuote(image),
            &output),
        4);
    // The difference on cylinder 1 is met before the disk is removed and is still reported, but
    // the status is 4 and not 1, because the compare did not reach the end.
    EXPECT_NE(output.find("did not finish (1 track differs before): there is no disk in the drive"),
              std::string::npos)
        << output;
    // The tracks left when the disk went are not listed one by one as damaged.
    EXPECT_EQ(output.find("unreadable: "), std::string::npos) << output;
}

// --used-tracks leaves the other tracks as the disk had them: the read-back compares only
// what was written.
TEST_F(DiskCommandsTest, VerifyOfAUsedTracksWriteComparesTheTracksWritten) {
    // A different file from the one on the disk, so that the tracks written can be recognised.
    std::string image = folder.file("image.img");
    ASSERT_TRUE(makeFloppyFile(image, "-f 1440", 20000, folder, 4));
    std::vector<uint8_t> old = readHostFile(disk);
    const uint32_t unused = (60 * 2) * 9216; // cylinder 60: free in both
    // The pattern makes this track differ from the image's. If the verify compared it too, it
    // would find an error, and the answer abort would end the command with a status other than 0.
    std::fill(old.begin() + unused, old.begin() + unused + 9216, 0x42);
    writeHostFile(disk, old);
    std::string output;
    EXPECT_EQ(cli("write --yes --used-tracks --verify --answer abort " + drive(disk) + " " +
                      shellQuote(image),
                  &output),
              0)
        << output;
    std::vector<uint8_t> after = readHostFile(disk);
    EXPECT_EQ(after[unused], 0x42) << "an unused track is not written";
    std::vector<uint8_t> expected = readHostFile(image);
    // Cylinders 0 and 1 with both heads, 36864 bytes in all, must now hold the image.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 9216 * 4, expected.begin()));
}

// A 2.88 MB disk's tracks (36 sectors) are longer than a transfer holds: every transfer
// says so and fails, and nothing is written, to the disk or to an image.
TEST_F(DiskCommandsTest, TracksTooLongForATransferAreRefusedWithTheirCause) {
    // A track of 36 * 512 = 18432 bytes is over the limit of 10752, which is 21 sectors.
    std::string extraDensity = folder.file("2880.img");
    ASSERT_TRUE(makeFloppyFile(extraDensity, "-f 2880", 5000, folder));
    std::vector<uint8_t> before = readHostFile(extraDensity);
    std::string out = folder.file("out.img");
    const char* words = "the tracks are longer than a transfer can hold: 36 sectors (18432 "
                        "bytes) each; at most 10752 bytes";
    for (const char* command : {"read", "write --yes", "format-write --yes", "compare"}) {
        std::string output;
        // A read gets a file that does not exist yet. The other commands get the 2.88 MB file as
        // their image too, so image and disk have the same layout and only the track length stands
        // in the way.
        bool reading = std::string(command) == "read";
        EXPECT_EQ(cli(std::string(command) + " " + drive(extraDensity) + " " +
                          shellQuote(reading ? out : extraDensity),
                      &output),
                  1)
            << command << "\n"
            << output;
        EXPECT_NE(output.find(words), std::string::npos) << command << "\n" << output;
        EXPECT_EQ(readHostFile(extraDensity), before) << command;
        // The refusal comes before the output file is created, unlike a read stopped by a bad
        // sector, which keeps what it has.
        EXPECT_FALSE(hostFileExists(out)) << command;
    }
}

// Help needs no drive, image or settings, so the program is run directly. Standard error is
// dropped in the loop, which means the text must arrive on standard output.
TEST_F(DiskCommandsTest, EveryDiskCommandAnswersHelp) {
    for (const char* command : {"read", "write", "format-write", "compare", "drives"}) {
        for (const char* flag : {"--help", "-h"}) {
            std::string output;
            int status = runCommand(std::string(QUORVANE_CLI_PATH) + " " + command + " " + flag +
                                        " 2>/dev/null",
                                    &output);
            EXPECT_EQ(status, 0) << command << " " << flag;
            // A position of 0 means that the output begins with the usage line of this very
            // command, with nothing printed ahead of it.
            EXPECT_EQ(output.find(std::string("usage: quorvane-cli ") + command), 0u)
                << command << "\n"
                << output;
        }
    }
    std::string output;
    runCommand(std::string(QUORVANE_CLI_PATH) + " write --help", &output);
    EXPECT_NE(output.find("use format-write"), std::string::npos) << output;
    // The help lists the exit statuses that scripts rely on; this is the same 3 that a protected
    // disk gives in the table of causes.
    EXPECT_NE(output.find("3 the disk is write-protected"), std::string::npos) << output;
}

// Lists the drives three times: with default settings, then with two INI files that replace them
// by simulated drives.
TEST_F(DiskCommandsTest, DrivesListsTypeAndDevice) {
    std::string output;
    ASSERT_EQ(cli("drives", &output), 0);
    // Without an INI file the drives are the floppy driver's devices.
    EXPECT_NE(output.find("/dev/fd0"), std::string::npos) << output;
    EXPECT_NE(output.find("/dev/fd1"), std::string::npos) << output;

    // The settings are looked for in the folder quorvane under XDG_CONFIG_HOME, which cli() sets
    // to the scratch folder.
    std::string ini = folder.path() + "/quorvane";
    ASSERT_EQ(runCommand("mkdir -p " + shellQuote(ini)), 0);
    // Drive A gets a type that does not match its 1.44 MB image, and drive B an image file that
    // does not exist.
    writeHostFile(ini + "/QUORVANE.INI", "[QUORVANE]\nDEVICEA=sim:" + disk +
                                             ",type=720\nDEVICEB=sim:" + folder.file("none.img") +
                                             "\n");
    ASSERT_EQ(cli("drives", &output), 0);
    // The type option decides what is shown, not the size of the image file.
    EXPECT_NE(output.find("A:  3.5-inch 720 KB"), std::string::npos) << output;
    // A drive whose image file is missing is still listed, with no type.
    EXPECT_NE(output.find("B:  none"), std::string::npos) << output;

    // Replaces the whole INI file; the same image is now shown as a 2.88 MB drive.
    writeHostFile(ini + "/QUORVANE.INI", "[QUORVANE]\nDEVICEA=sim:" + disk + ",type=2880\n");
    ASSERT_EQ(cli("drives", &output), 0);
    EXPECT_NE(output.find("A:  3.5-inch 2.88 MB"), std::string::npos) << output;
}

} // namespace
