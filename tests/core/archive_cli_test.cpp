// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli reading a damaged simulated disk the way an archivist would: the image
// keeps every good sector, the map is one the map tools read, the record's checksums are
// the image's, a resume completes the image, and compare names what differs.

#include "floppy/sector_map.h"
#include "floppy_test_support.h"
#include "platform/host_file.h"

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

namespace {

// Runs the shell's "command -v", which exits with 0 when the tool is found, and discards its
// output. Checks that need such a tool sit behind this test, so on a host without it they are
// passed over and the test can still succeed.
bool hostHas(const char* tool) {
    return runCommand(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

// Gives each test a scratch folder of its own with a simulated disk, disk.img, and a name for the
// image read from it, out.img. GoogleTest builds a new fixture object for each test, so no test
// sees the image, map or log of another.
class ArchiveCliTest : public testing::Test {
  protected:
    // The ASSERT matters here: a fatal failure in SetUp keeps the test body from running, so a
    // disk that couldn't be made isn't taken for an error of the program.
    void SetUp() override {
        disk = folder.file("disk.img");
        out = folder.file("out.img");
        ASSERT_TRUE(makeFloppyFile(disk, "-f 1440", 300000, folder));
    }
    // Runs the program through the shell and returns its exit status. Standard error is merged
    // into the output, so messages and results are searched together. Standard input is /dev/null,
    // so a question without an --answer finds end of file instead of waiting. XDG_CONFIG_HOME
    // points into the scratch folder to keep the user's own configuration out of the run.
    // Arguments are pasted in as they are: callers quote the paths.
    int cli(const std::string& arguments, std::string* output) {
        // The tests use one string for several runs; emptied here, it can't let text of an earlier
        // run satisfy a later check.
        output->clear();
        return runCommand("XDG_CONFIG_HOME=" + shellQuote(folder.path()) + " " + QUORVANE_CLI_PATH +
                              " " + arguments + " 2>&1 </dev/null",
                          output);
    }
    // Builds the drive argument for the fixture's disk, with the simulated faults joined to the
    // path by a comma and the whole quoted as one word: "badread=10/0/3" gives
    // sim:PATH,badread=10/0/3, counted as cylinder, head, sector. Without options the same disk
    // reads without faults, which is how the tests model a later, better read.
    std::string drive(const std::string& options = "") {
        return "--drive " + shellQuote("sim:" + disk + (options.empty() ? "" : "," + options));
    }
    ScratchFolder folder;
    std::string disk, out;
};

TEST_F(ArchiveCliTest, DamagedDiskGivesGoodSectorsAMapAndARecordThenResumeCompletesIt) {
    // Sector numbers here are (cylinder * 2 + head) * 18 + sector - 1, as sectors count from 1 on
    // a track: 10/0/3 is 20 * 18 + 2 = 362, and 50/1/7 is 101 * 18 + 6 = 1824.
    std::string output;
    // Sectors 3 and 4 of cylinder 10, head 0 (362 and 363) and sector 7 of cylinder 50,
    // head 1 (1824) never read.
    EXPECT_EQ(cli("read --all-tracks --answer ignore " +
                      drive("badread=10/0/3,badread=10/0/4,badread=50/1/7") + " " + shellQuote(out),
                  &output),
              1)
        << output;
    // Three bad sectors make two ignored errors, since sectors 3 and 4 lie on the same track.
    EXPECT_NE(output.find("read with 2 ignored disk errors; saved as"), std::string::npos)
        << output;
    EXPECT_NE(output.find("unreadable: cylinder 10, head 0, sectors 3-4: \\DATA.BIN"),
              std::string::npos)
        << output;

    std::vector<uint8_t> source = readHostFile(disk), image = readHostFile(out);
    // The sizes must agree before the loop below, which indexes both vectors up to sector 2879
    // without a check of its own.
    ASSERT_EQ(image.size(), source.size());
    for (uint32_t s = 0; s < 2880; ++s) {
        bool bad = s == 362 || s == 363 || s == 1824;
        // The comparison works both ways: good sectors must equal the disk's, and the three bad
        // ones must differ from it, so content that was never read can't turn up in the image as
        // if it had been.
        bool same = std::equal(image.begin() + s * 512, image.begin() + (s + 1) * 512,
                               source.begin() + s * 512);
        ASSERT_EQ(same, !bad) << "sector " << s;
    }

    std::string log = readHostText(out + ".log");
    // The expected digests come from the host's sha256sum and md5sum run on the saved file, so the
    // record is held against an independent calculation and against the bytes that reached the
    // disk. The line break in the pattern makes sure the digest ends there.
    EXPECT_NE(log.find("sha256: " + hostDigest("sha256sum", out) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("md5: " + hostDigest("md5sum", out) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("layout: 80 cylinders, 2 heads, 18 sectors"), std::string::npos) << log;
    EXPECT_NE(log.find("question: Disk error n.3 on track 50, head 1"), std::string::npos) << log;
    EXPECT_NE(log.find("cylinder 50, head 1: unreadable whole, ignored"), std::string::npos) << log;
    EXPECT_NE(output.find("sha256: " + hostDigest("sha256sum", out)), std::string::npos) << output;

    if (hostHas("ddrescuelog")) {
        std::string listed;
        // With -b512 the blocks listed are disk sectors, and "-l-" picks those marked "-", the bad
        // ones. The list must hold the three failed sectors and no good neighbour from their
        // tracks.
        ASSERT_EQ(runCommand("ddrescuelog -b512 -l- " + shellQuote(out + ".map"), &listed), 0);
        EXPECT_EQ(listed, "362\n363\n1824\n");
        // With -D, ddrescuelog exits with 0 only for a finished map, so a nonzero status is
        // expected now and 0 after the resume.
        EXPECT_NE(runCommand("ddrescuelog -D " + shellQuote(out + ".map")), 0);
    }

    // The faults gone, a resume reads what is missing and nothing else.
    EXPECT_EQ(
        cli("read " + drive() + " --resume " + shellQuote(out + ".map") + " " + shellQuote(out),
            &output),
        0)
        << output;
    EXPECT_TRUE(readHostFile(out) == source);
    // "3 of 3" shows that the resume took its work from the map: it counts the three missing
    // sectors, not the 2880 of the disk.
    EXPECT_NE(readHostText(out + ".log").find("3 of 3 sectors read; the image is complete"),
              std::string::npos);
    if (hostHas("ddrescuelog")) {
        EXPECT_EQ(runCommand("ddrescuelog -D " + shellQuote(out + ".map")), 0);
    }
}

TEST_F(ArchiveCliTest, ResumeRefusesAMissingOrDamagedMap) {
    std::string output;
    // A whole read first, so that the image and its map are valid and each refusal below comes
    // from the one argument that is wrong.
    ASSERT_EQ(cli("read " + drive() + " " + shellQuote(out), &output), 0) << output;
    std::vector<uint8_t> before = readHostFile(out);
    EXPECT_EQ(cli("read " + drive() + " --resume " + shellQuote(folder.file("none.map")) + " " +
                      shellQuote(out),
                  &output),
              1);
    EXPECT_NE(output.find("cannot use the sector map"), std::string::npos) << output;
    // The first block covers bytes 0 to 0x1FF and the next starts at 0x400, which leaves 0x200 to
    // 0x3FF described by no line. The gap shows at the third line, the one the message must name.
    writeHostFile(folder.file("bad.map"), std::string("0 + 1\n0 0x200 +\n0x400 0x200 -\n"));
    EXPECT_EQ(cli("read " + drive() + " --resume " + shellQuote(folder.file("bad.map")) + " " +
                      shellQuote(out),
                  &output),
              1);
    EXPECT_NE(output.find("line 3"), std::string::npos) << output;
    // An image that can't be read is named with the cause.
    EXPECT_EQ(cli("read " + drive() + " --resume " + shellQuote(out + ".map") + " " +
                      shellQuote(folder.file("none.img")),
                  &output),
              1);
    EXPECT_NE(output.find("cannot read the image file " + folder.file("none.img") +
                          ": it does not exist"),
              std::string::npos)
        << output;
    // A refused resume must not leave a new image behind at the name it was given.
    EXPECT_FALSE(hostFileExists(folder.file("none.img")));
    EXPECT_TRUE(readHostFile(out) == before);
}

// A read never replaces an earlier one's image, map or log unless told to, and what it
// writes is always one set: image, map and log of the same read.
TEST_F(ArchiveCliTest, AReadNeverReplacesAnEarlierRescue) {
    std::string output;
    ASSERT_EQ(
        cli("read " + drive("badread=10/0/3") + " --answer ignore " + shellQuote(out), &output), 1)
        << output;
    // The three files are kept as bytes, so a rewrite with other contents shows even where the
    // names and sizes stay the same.
    const std::vector<uint8_t> image = readHostFile(out), map = readHostFile(out + ".map"),
                               log = readHostFile(out + ".log");
    // Called after each attempt that must leave the earlier set alone; the argument names the
    // attempt in a failure message.
    auto expectEarlierSetKept = [&](const char* what) {
        EXPECT_TRUE(readHostFile(out) == image) << what;
        EXPECT_TRUE(readHostFile(out + ".map") == map) << what;
        EXPECT_TRUE(readHostFile(out + ".log") == log) << what;
    };

    EXPECT_EQ(cli("read " + drive() + " " + shellQuote(out), &output), 1);
    EXPECT_NE(output.find("already exist; the read replaces none of them without --force; to go "
                          "on with the read they hold, give --resume " +
                          out + ".map " + out),
              std::string::npos)
        << output;
    expectEarlierSetKept("without --force");

    // A re-read that reads nothing leaves the earlier set whole, even with --force: one
    // whose boot sector fails, and one stopped on the first track after it.
    for (const char* fault : {"badread=0/0/1", "badread=0/0/5"}) {
        EXPECT_NE(
            cli("read --force --answer abort " + drive(fault) + " " + shellQuote(out), &output), 0)
            << fault;
        EXPECT_NE(output.find("was not read: the track is damaged or not formatted in this "
                              "layout; nothing was written"),
                  std::string::npos)
            << fault << "\n"
            << output;
        expectEarlierSetKept(fault);
    }

    // A set that can't be written whole replaces nothing.
    ASSERT_EQ(runCommand("mv " + shellQuote(out + ".log") + " " + shellQuote(out + ".old") +
                         " && mkdir " + shellQuote(out + ".log")),
              0);
    // A directory now stands at the log's name, so the log can't be written while the image and
    // the map could be. Both must still be those of the earlier read, although --force was given.
    EXPECT_EQ(cli("read --force " + drive() + " " + shellQuote(out), &output), 1);
    EXPECT_NE(output.find("cannot write " + out + ".log"), std::string::npos) << output;
    EXPECT_TRUE(readHostFile(out) == image);
    EXPECT_TRUE(readHostFile(out + ".map") == map);
    // Puts the earlier log back for the steps below. As rmdir takes only an empty directory, this
    // also fails if the refused read left something inside it.
    ASSERT_EQ(runCommand("rmdir " + shellQuote(out + ".log") + " && mv " +
                         shellQuote(out + ".old") + " " + shellQuote(out + ".log")),
              0);

    // Only a log: refused as well, without a resume to offer.
    std::string other = folder.file("other.img");
    writeHostFile(other + ".log", std::string("an earlier record\n"));
    EXPECT_EQ(cli("read " + drive() + " " + shellQuote(other), &output), 1);
    EXPECT_NE(output.find(other + ".log already exists"), std::string::npos) << output;
    // With no image and no map there is nothing to go on from, so the message must not suggest a
    // resume.
    EXPECT_EQ(output.find("--resume"), std::string::npos) << output;
    EXPECT_FALSE(hostFileExists(other));

    // --force replaces all three with the new read; with --no-record the earlier map and
    // log go, since they describe another read.
    EXPECT_EQ(cli("read --force " + drive() + " " + shellQuote(out), &output), 0) << output;
    // This read has no faults, so the image equals the disk in full, unlike the earlier one with
    // sector 362 missing.
    EXPECT_TRUE(readHostFile(out) == readHostFile(disk));
    EXPECT_NE(readHostText(out + ".log").find("outcome: read whole"), std::string::npos);
    EXPECT_EQ(cli("read --force --no-record " + drive() + " " + shellQuote(out), &output), 0)
        << output;
    EXPECT_FALSE(hostFileExists(out + ".map"));
    EXPECT_FALSE(hostFileExists(out + ".log"));
}

// A name of the set that can't be written is refused before the drive is read: found
// after the read, it would cost every sector read.
TEST_F(ArchiveCliTest, ALinkAtANameOfTheSetIsRefusedBeforeTheDiskIsRead) {
    std::string output;
    ASSERT_EQ(
        cli("read " + drive("badread=10/0/3") + " --answer ignore " + shellQuote(out), &output), 1)
        << output;
    const std::vector<uint8_t> image = readHostFile(out);
    const std::string map = readHostText(out + ".map");
    // A resume whose map is a link, and a new read with a dangling link where its image goes.
    ASSERT_EQ(runCommand("mv " + shellQuote(out + ".map") + " " + shellQuote(out + ".real") +
                         " && ln -s out.img.real " + shellQuote(out + ".map") +
                         " && ln -s missing.img " + shellQuote(folder.file("new.img"))),
              0);
    // In the first case the link leads to the real map, which could be read through it but must
    // not be written through it. In the second the link leads nowhere, and writing through it
    // would create missing.img.
    struct Case {
        const char* what;
        std::string arguments;
        std::string refused;
    } cases[] = {
        {"resume", "--resume " + shellQuote(out + ".map") + " " + shellQuote(out), out + ".map"},
        {"new read", "--force " + shellQuote(folder.file("new.img")), folder.file("new.img")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            cli("read " + drive("badread=10/0/3") + " --answer ignore " + c.arguments, &output), 1)
            << c.what;
        EXPECT_NE(output.find("cannot write " + c.refused + " (it is a symbolic link"),
                  std::string::npos)
            << c.what << "\n"
            << output;
        // The simulated disk has a bad sector, so reading it would have brought up a disk error.
        // Its absence from the output shows that the refusal came before the read.
        EXPECT_EQ(output.find("Disk error"), std::string::npos) << c.what << "\n" << output;
    }
    EXPECT_TRUE(readHostFile(out) == image);
    // The map behind the link must be untouched as well, since writing through a link changes its
    // target and not the link.
    EXPECT_EQ(readHostText(out + ".real"), map);
    EXPECT_FALSE(hostFileExists(folder.file("missing.img")));
}

// However a read is stopped, it keeps what it read as an image with its map, says how
// much on its last line, and a resume goes on from there.
TEST_F(ArchiveCliTest, AStoppedReadKeepsWhatItReadForAResume) {
    struct Case {
        const char* what;
        const char* signal; // sent while the read waits at a question; null: none
        std::string arguments;
        uint32_t keptSectors;
        int status;
    };
    // Whole tracks are counted: a stop at 30/1/4 keeps the 30 * 2 + 1 = 61 tracks before it, 61 *
    // 18 = 1098 sectors, and nothing of the track that failed. A stop at cylinder 5, head 0 keeps
    // 10 tracks, 180 sectors. Only the disk taken out ends with status 4.
    const Case cases[] = {
        {"--answer abort", nullptr, "--answer abort " + drive("badread=30/1/4"), 61 * 18, 1},
        {"the disk taken out", nullptr, "--answer abort " + drive("removeafter=9"), 10 * 18, 4},
        {"SIGTERM", "TERM", drive("badread=5/0/1"), 10 * 18, 1},
        {"SIGHUP", "HUP", drive("badread=5/0/1"), 10 * 18, 1},
        {"SIGINT", "INT", drive("badread=5/0/1"), 10 * 18, 1},
    };
    const std::vector<uint8_t> source = readHostFile(disk);
    for (const Case& c : cases) {
        // The files of the case before must go, as a read without --force refuses to replace them.
        for (const std::string& path : {out, out + ".map", out + ".log"})
            std::remove(path.c_str());
        std::string output;
        int status;
        if (!c.signal) {
            status = cli("read " + c.arguments + " " + shellQuote(out), &output);
        } else {
            // The read waits for the answer to its question, on a pipe held open, when
            // the signal comes.
            std::string answers = folder.file("answers"), said = folder.file("said");
            // The program's open of the pipe and the shell's "exec 3>" wait for each other;
            // descriptor 3 then stays open, so the program sees no end of file and waits at its
            // question. The loop looks for that question up to 1200 times, 0.05 seconds apart,
            // about a minute, before the signal is sent. The script exits with the program's own
            // status: 1 means it handled the signal, where a process killed by SIGTERM would give
            // 128 + 15 = 143.
            std::string script =
                "rm -f " + shellQuote(answers) + "; mkfifo " + shellQuote(answers) +
                " && { XDG_CONFIG_HOME=" + shellQuote(folder.path()) + " " + QUORVANE_CLI_PATH +
                " read " + c.arguments + " " + shellQuote(out) + " <" + shellQuote(answers) + " >" +
                shellQuote(said) + " 2>&1 & pid=$!; exec 3>" + shellQuote(answers) +
                "; for i in $(seq 1200); do grep -q 'Abort, Retry, Ignore?' " + shellQuote(said) +
                " && break; sleep 0.05; done; kill -" + c.signal +
                " $pid; wait $pid; status=$?; cat " + shellQuote(said) + "; exit $status; }";
            status = runCommand("bash -c " + shellQuote(script), &output);
        }
        EXPECT_EQ(status, c.status) << c.what << "\n" << output;
        std::string lastLine = output.substr(output.rfind("quorvane-cli: "));
        EXPECT_NE(lastLine.find(std::to_string(c.keptSectors) +
                                " of 2880 sectors read are kept "
                                "in " +
                                out + " (" + out + ".map marks the rest); --resume " + out +
                                ".map " + out + " goes on from there"),
                  std::string::npos)
            << c.what << "\n"
            << output;
        std::vector<uint8_t> image = readHostFile(out);
        // A stopped read still gives an image of full size, 2880 sectors, so each sector has its
        // place and a resume can fill in the rest.
        ASSERT_EQ(image.size(), source.size()) << c.what;
        // Only the part said to be kept is compared, 1098 * 512 = 562176 bytes in the first case;
        // the rest is for the map to mark.
        EXPECT_TRUE(std::equal(image.begin(), image.begin() + c.keptSectors * 512, source.begin()))
            << c.what;
        EXPECT_NE(readHostText(out + ".log")
                      .find("outcome: stopped: " + std::to_string(c.keptSectors) +
                            " of 2880 sectors read and kept"),
                  std::string::npos)
            << c.what;
        if (hostHas("ddrescuelog")) {
            std::string untried;
            ASSERT_EQ(runCommand("ddrescuelog -b512 -l'?' " + shellQuote(out + ".map"), &untried),
                      0)
                << c.what;
            // The rest counts as not tried ("?"), not as bad, including the track where the read
            // stopped: 2880 - 1098 = 1782 sectors in the first case.
            EXPECT_EQ(std::count(untried.begin(), untried.end(), '\n'), 2880 - c.keptSectors)
                << c.what;
        }
        EXPECT_EQ(
            cli("read " + drive() + " --resume " + shellQuote(out + ".map") + " " + shellQuote(out),
                &output),
            0)
            << c.what << "\n"
            << output;
        EXPECT_TRUE(readHostFile(out) == source) << c.what;
    }
}

// A resume reads nothing from another disk, and keeps the map up to date without a record.
TEST_F(ArchiveCliTest, ResumeTakesSectorsOnlyFromTheImagesOwnDisk) {
    std::string output;
    ASSERT_EQ(
        cli("read --answer ignore " + drive("badread=20/1/5") + " " + shellQuote(out), &output), 1)
        << output;
    std::vector<uint8_t> image = readHostFile(out);
    std::string other = folder.file("other.img");
    ASSERT_TRUE(makeFloppyFile(other, "-f 1440 -N 12345678", 300000, folder, 9));
    // The drive is written out here because drive() is tied to the fixture's own disk.
    EXPECT_EQ(cli("read --drive " + shellQuote("sim:" + other) + " --resume " +
                      shellQuote(out + ".map") + " " + shellQuote(out),
                  &output),
              1);
    EXPECT_NE(output.find("the disk in the drive is not the one the image was read from: its "
                          "volume serial is 1234-5678, the image's "),
              std::string::npos)
        << output;
    EXPECT_TRUE(readHostFile(out) == image);

    EXPECT_EQ(cli("read --no-record " + drive() + " --resume " + shellQuote(out + ".map") + " " +
                      shellQuote(out),
                  &output),
              0)
        << output;
    // The map is read back with the program's own reader, so this check runs without ddrescuelog.
    SectorMap map;
    ASSERT_TRUE(readMapfile(out + ".map", map));
    EXPECT_TRUE(map.complete());
    EXPECT_EQ(readHostText(out + ".log").find("read again"), std::string::npos)
        << "no record added";
}

// A disk whose boot sector can't be read is read in the layout given; a retried sector
// that stays bad goes on to the salvage instead of ending the read.
TEST_F(ArchiveCliTest, ABootSectorLostOrASectorThatNeverReadsStillGivesAnImage) {
    const std::vector<uint8_t> source = readHostFile(disk);
    std::string output;
    EXPECT_EQ(
        cli("read --answer ignore " + drive("badread=0/0/1") + " " + shellQuote(out), &output), 1);
    EXPECT_NE(output.find("nothing was written; a disk whose boot sector can't be read is read "
                          "with --layout CAPACITY (160K 180K"),
              std::string::npos)
        << output;
    // The first attempt gives no layout and must write no image; the loop below repeats the read
    // with one.
    EXPECT_FALSE(hostFileExists(out));

    for (const char* answer : {"ignore", "retry"}) {
        for (const std::string& path : {out, out + ".map", out + ".log"})
            std::remove(path.c_str());
        EXPECT_EQ(cli(std::string("read --layout 1.44M --answer ") + answer + " " +
                          drive("badread=0/0/1,badread=10/0/3") + " " + shellQuote(out),
                      &output),
                  1)
            << answer << "\n"
            << output;
        EXPECT_NE(output.find("saved as " + out), std::string::npos) << answer << "\n" << output;
        std::vector<uint8_t> image = readHostFile(out);
        ASSERT_EQ(image.size(), source.size()) << answer;
        // The two comparisons cover sectors 1 to 361 and 363 to 2879. They leave out just the two
        // bad sectors, 0 and 362, which the map must list.
        EXPECT_TRUE(
            std::equal(image.begin() + 512, image.begin() + 362 * 512, source.begin() + 512))
            << answer;
        EXPECT_TRUE(std::equal(image.begin() + 363 * 512, image.end(), source.begin() + 363 * 512))
            << answer;
        if (hostHas("ddrescuelog")) {
            std::string bad;
            ASSERT_EQ(runCommand("ddrescuelog -b512 -l- " + shellQuote(out + ".map"), &bad), 0);
            EXPECT_EQ(bad, "0\n362\n") << answer;
        }
    }
    // The output is still that of the loop's last run, the one answering "retry": after 10 retries
    // the answer becomes "ignore", so a sector that never reads can't hold the read up forever.
    EXPECT_NE(output.find("ignore (after 10 retries)"), std::string::npos) << output;
}

TEST_F(ArchiveCliTest, InfoPrintsTheChecksumsOfTheImage) {
    std::string output;
    ASSERT_EQ(cli("info " + shellQuote(disk), &output), 0) << output;
    // The spaces after the label belong to the expected text, so a change to the column width of
    // the listing shows up here.
    EXPECT_NE(output.find("sha256:             " + hostDigest("sha256sum", disk) + "\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("md5:                " + hostDigest("md5sum", disk) + "\n"),
              std::string::npos)
        << output;
}

TEST_F(ArchiveCliTest, CompareNamesTheFileAndTheSystemAreaThatDiffer) {
    std::string output;
    std::string image = folder.file("image.img");
    std::vector<uint8_t> bytes = readHostFile(disk);
    // DATA.BIN starts at cluster 2 (sector 33); FAT 2 starts at sector 10.
    bytes[40 * 512 + 7] ^= 0x55;
    // XOR with a nonzero value changes the byte whatever it held, so both sectors are sure to
    // differ. Sector 40 is 2 * 18 + 4, thus cylinder 1, head 0, sector 5; sector 10 is on the
    // first track, as sector 11.
    bytes[10 * 512 + 100] ^= 0x55;
    writeHostFile(image, bytes);
    EXPECT_EQ(cli("compare --answer ignore " + drive() + " " + shellQuote(image), &output), 1)
        << output;
    EXPECT_NE(output.find("differs: cylinder 1, head 0, sector 5: \\DATA.BIN"), std::string::npos)
        << output;
    EXPECT_NE(output.find("differs: cylinder 0, head 0, sector 11: FAT 2"), std::string::npos)
        << output;
}

TEST_F(ArchiveCliTest, CompareNamesTheDamageByLongNamesWhenAsked) {
    // The disk holds one file of a long name, from cluster 2 (sector 33: cylinder 0,
    // head 1, sector 16) on.
    writeHostFile(folder.file("data"), std::vector<uint8_t>(3000, 0x5A));
    // Formats disk.img anew, in place of the disk SetUp made, so that the long-named file is the
    // only one and starts at the first cluster.
    ASSERT_EQ(runCommand("mformat -C -f 1440 -i " + shellQuote(disk) + " :: && mcopy -i " +
                         shellQuote(disk) + " " + shellQuote(folder.file("data")) +
                         " '::Long Data File.bin'"),
              0);
    std::vector<uint8_t> bytes = readHostFile(disk);
    bytes[33 * 512 + 9] ^= 0x55;
    std::string image = folder.file("image.img");
    writeHostFile(image, bytes);
    // The option carries its own trailing space because drive() follows it directly in the
    // command. Without it the file goes by its 8.3 alias.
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
        // The line break ends the pattern, so the name must be complete and nothing may follow it
        // on the line.
        EXPECT_NE(
            output.find(std::string("differs: cylinder 0, head 1, sector 16: ") + c.named + "\n"),
            std::string::npos)
            << output;
    }
}

} // namespace
