// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux back end against the kernel's own floppy driver: quorvane-cli runs in a small
// virtual machine (QEMU, software emulation) whose drives A: and B: are image files here,
// set up by the project's harness tests/vm/run-in-vm.sh. Skipped where QEMU, a kernel or
// busybox is missing. QEMU's controller cannot do everything a real one does: formatting
// writes nothing, and it has no 360 KB drive.

#include "floppy_test_support.h"
#include "platform/host_file.h"
#include "vm_test_support.h"

#include <gtest/gtest.h>

namespace {

class LinuxFloppyTest : public testing::Test {
  protected:
    // Runs the shell commands in the machine, with "cli" standing for quorvane-cli and
    // this test's folder shared at /host; returns the machine's output.
    std::string runInMachine(const std::string& driveOptions, const std::string& commands) {
        std::string output;
        int status = runInVirtualMachine(folder.path(), driveOptions, commands, output);
        EXPECT_EQ(status, 0) << output;
        return output;
    }
    std::string file(const std::string& name) { return folder.file(name); }
    ScratchFolder folder;
};

TEST_F(LinuxFloppyTest, ProbesDriveTypesAndMissingDrives) {
    SKIP_WITHOUT_VIRTUAL_MACHINE();
    ASSERT_TRUE(makeFloppyFile(file("a.img"), "-f 1440", 0, folder));
    std::string output =
        runInMachine("--fda " + file("a.img") + " --fdb-empty --fdb-type 720", "cli drives");
    EXPECT_NE(output.find("A:  3.5-inch 1.44 MB   /dev/fd0"), std::string::npos) << output;
    EXPECT_NE(output.find("B:  3.5-inch 720 KB    /dev/fd1"), std::string::npos) << output;

    // A 2.88 MB drive also takes 1.44 MB disks; it is listed as what the driver says.
    output = runInMachine("--fda " + file("a.img") + " --fda-type 288",
                          "cli drives; cli read --drive b /host/b.out 2>&1; echo status=$?");
    EXPECT_NE(output.find("A:  3.5-inch 2.88 MB   /dev/fd0"), std::string::npos) << output;
    EXPECT_NE(output.find("B:  none"), std::string::npos) << output;
    EXPECT_NE(output.find("drive B: (/dev/fd1) cannot be opened"), std::string::npos) << output;
    EXPECT_NE(output.find("status=1"), std::string::npos) << output;
}

TEST_F(LinuxFloppyTest, ReadsWholeDisksOfStandardAndExtendedLayouts) {
    SKIP_WITHOUT_VIRTUAL_MACHINE();
    // 820 KB needs its geometry set on the driver: detection takes it for 720 KB.
    ASSERT_TRUE(makeFloppyFile(file("a.img"), "-f 1440", 400000, folder, 11));
    ASSERT_TRUE(makeFloppyFile(file("b.img"), "-t 82 -h 2 -s 10", 400000, folder, 12));
    std::string output =
        runInMachine("--fda " + file("a.img") + " --fdb " + file("b.img"),
                     "cli read --drive a /host/a.out 2>/dev/null; echo a=$?;"
                     "cli read --drive b --used-tracks /host/b.out 2>/dev/null; echo b=$?;"
                     "cli compare --drive b --used-tracks /host/b.out 2>&1 | tail -1");
    EXPECT_NE(output.find("a=0"), std::string::npos) << output;
    EXPECT_NE(output.find("b=0"), std::string::npos) << output;
    EXPECT_EQ(readHostFile(file("a.out")), readHostFile(file("a.img")));
    // Only the tracks in use were read, and the last one, which shows the disk is as long
    // as its layout; the rest of the 820 KB image is 0xF6.
    std::vector<uint8_t> disk = readHostFile(file("b.img"));
    std::vector<uint8_t> read = readHostFile(file("b.out"));
    ASSERT_EQ(read.size(), 839680u);
    uint32_t usedEnd = 79 * 5120; // the file's last cluster is on track 79
    uint32_t lastTrack = 839680 - 5120;
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + usedEnd, disk.begin()));
    EXPECT_EQ(read[lastTrack - 1], 0xF6);
    EXPECT_TRUE(std::equal(read.begin() + lastTrack, read.end(), disk.begin() + lastTrack));
    EXPECT_NE(output.find("no difference"), std::string::npos) << output;
}

TEST_F(LinuxFloppyTest, LargestLayoutReadsAndWritesWithItsOwnGeometry) {
    SKIP_WITHOUT_VIRTUAL_MACHINE();
    // 82 cylinders of 21 sectors: the longest track the transfers take.
    ASSERT_TRUE(makeFloppyFile(file("a.img"), "-t 82 -h 2 -s 21", 900000, folder, 41));
    ASSERT_TRUE(makeFloppyFile(file("b.img"), "-t 82 -h 2 -s 21", 0, folder));
    std::string output = runInMachine(
        "--fda " + file("a.img") + " --fdb " + file("b.img"),
        "cli read --drive a /host/a.out 2>&1; echo read=$?;"
        "cli write --drive b --verify /host/a.out 2>&1; echo written=$?;"
        "cli format-write --drive b --yes --verify /host/a.out 2>&1; echo formatted=$?");
    EXPECT_NE(output.find("read=0"), std::string::npos) << output;
    EXPECT_NE(output.find("written=0"), std::string::npos) << output;
    // QEMU's format fills nothing, but the driver takes the track layout and formats.
    EXPECT_NE(output.find("formatted=0"), std::string::npos) << output;
    EXPECT_EQ(readHostFile(file("a.out")), readHostFile(file("a.img")));
    EXPECT_EQ(readHostFile(file("b.img")), readHostFile(file("a.img")));
}

TEST_F(LinuxFloppyTest, WritesAndVerifiesAndRefusesWhatItMustNotWrite) {
    SKIP_WITHOUT_VIRTUAL_MACHINE();
    ASSERT_TRUE(makeFloppyFile(file("image.img"), "-f 1440", 300000, folder, 21));
    ASSERT_TRUE(makeFloppyFile(file("image720.img"), "-f 720", 3000, folder, 22));
    ASSERT_TRUE(makeFloppyFile(file("a.img"), "-f 1440", 0, folder));
    std::vector<uint8_t> blank = readHostFile(file("a.img"));
    std::string output = runInMachine(
        "--fda " + file("a.img"),
        "cli write --drive a --verify /host/image720.img 2>&1 | grep -v %; echo refused=$?;"
        "cli write --drive a --verify /host/image.img 2>/dev/null; echo written=$?;"
        "cli format-write --drive a --no --verify /host/image.img 2>&1 | grep -v %;"
        "echo kept=$?");
    EXPECT_NE(output.find("The disk has different format from image"), std::string::npos) << output;
    EXPECT_NE(output.find("written=0"), std::string::npos) << output;
    EXPECT_NE(output.find("The disk isn't empty. Do you want continue? no"), std::string::npos)
        << output;
    EXPECT_EQ(readHostFile(file("a.img")), readHostFile(file("image.img")));
    EXPECT_NE(readHostFile(file("a.img")), blank);
}

TEST_F(LinuxFloppyTest, ProtectedAndMissingDisksSayWhyAndExitWithTheirStatus) {
    SKIP_WITHOUT_VIRTUAL_MACHINE();
    ASSERT_TRUE(makeFloppyFile(file("image.img"), "-f 1440", 30000, folder, 31));
    ASSERT_TRUE(makeFloppyFile(file("a.img"), "-f 1440", 0, folder));
    std::vector<uint8_t> before = readHostFile(file("a.img"));
    std::string output =
        runInMachine("--fda " + file("a.img") + " --fda-ro --fdb-empty",
                     "cli write --drive a /host/image.img 2>&1; echo write=$?;"
                     "cli format-write --drive a --yes /host/image.img 2>&1; echo format=$?;"
                     "cli read --drive a /host/a.out 2>/dev/null; echo protected-read=$?;"
                     "cli read --drive b /host/b.out 2>&1; echo empty-read=$?;"
                     "cli write --drive b /host/image.img 2>&1; echo empty-write=$?");
    // The write is refused on its first track (after the silent second try), the format
    // on its first format; the disk is still readable.
    EXPECT_NE(output.find("Disk error n.3 on track 0, head 0 (the disk is write-protected): "
                          "Abort, Retry, Ignore? abort\n"
                          "The write was stopped: nothing was written, the disk holds its old "
                          "data.\n"
                          "quorvane-cli: the disk in drive A: (/dev/fd0) was not written: the "
                          "disk is write-protected\nwrite=3"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Disk error n.4 on track 0, head 0 (the disk is write-protected)"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("format=3"), std::string::npos) << output;
    EXPECT_NE(output.find("protected-read=0"), std::string::npos) << output;
    // The empty drive fails on its boot sector; the write takes it for unformatted and
    // fails on its first format.
    EXPECT_NE(output.find("Disk error n.3 on track 0, head 0 (there is no disk in the drive): "
                          "Abort, Retry, Ignore? abort\n"
                          "quorvane-cli: the disk in drive B: (/dev/fd1) was not read: there is "
                          "no disk in the drive; nothing was written\nempty-read=4"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Disk error n.4 on track 0, head 0 (there is no disk in the drive)"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("empty-write=4"), std::string::npos) << output;
    EXPECT_EQ(readHostFile(file("a.img")), before);
    EXPECT_EQ(readHostFile(file("a.out")), before);
}

// The floppy driver refuses to open both an empty drive and a disk it finds no layout on
// (ENXIO); only the empty one is "no disk". A 2.88 MB disk in a 1.44 MB drive stands for
// a disk of a density the drive can't read.
TEST_F(LinuxFloppyTest, ADiskOfNoLayoutTheDriveReadsIsNotAnEmptyDrive) {
    SKIP_WITHOUT_VIRTUAL_MACHINE();
    ASSERT_TRUE(makeFloppyFile(file("a.img"), "-f 2880", 0, folder));
    ASSERT_TRUE(makeFloppyFile(file("image.img"), "-f 1440", 3000, folder, 61));
    std::string output =
        runInMachine("--fda " + file("a.img") + " --fdb-empty",
                     "cli read --answer abort --drive a /host/a.out 2>&1; echo read=$?;"
                     "cli compare --answer ignore --drive a /host/image.img 2>&1; echo compare=$?;"
                     "cli compare --answer ignore --drive b /host/image.img 2>&1; echo empty=$?");
    EXPECT_NE(output.find("quorvane-cli: the disk in drive A: (/dev/fd0) was not read: the disk "
                          "is not formatted or not of this layout: the drive finds no layout it "
                          "knows on the disk in it; nothing was written\nread=5"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("did not finish: the disk is not formatted or not of this layout: the "
                          "drive finds no layout it knows on the disk in it\ncompare=5"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("quorvane-cli: the compare with drive B: (/dev/fd1) did not finish: "
                          "there is no disk in the drive\nempty=4"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("unreadable: "), std::string::npos) << output;
    EXPECT_FALSE(hostFileExists(file("a.out")));
}

TEST_F(LinuxFloppyTest, VerifyFindsADiskThatLostTheWrite) {
    SKIP_WITHOUT_VIRTUAL_MACHINE();
    if (runCommand("command -v qemu-img >/dev/null") != 0) GTEST_SKIP() << "no qemu-img";
    // B: reads as a freshly formatted disk, takes every write and keeps none of it: the
    // driver still holds the written track, so only a read from the disk finds the loss.
    ASSERT_TRUE(makeFloppyFile(file("image.img"), "-f 1440", 30000, folder, 51));
    ASSERT_TRUE(makeFloppyFile(file("a.img"), "-f 1440", 0, folder));
    ASSERT_TRUE(makeFloppyFile(file("blank.img"), "-f 1440", 0, folder));
    std::vector<uint8_t> blank = readHostFile(file("blank.img"));
    std::string output =
        runInMachine("--fda " + file("a.img") + " --fdb-lossy " + file("blank.img"),
                     "cli write --drive b --verify /host/image.img 2>&1; echo lossy=$?;"
                     "cli write --drive a --verify /host/image.img 2>&1; echo normal=$?");
    EXPECT_NE(output.find("Disk error n.7 on track 0, head 0 (the disk does not hold the bytes "
                          "of the image): Abort, Retry, Ignore? abort"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("lossy=1"), std::string::npos) << output;
    EXPECT_NE(output.find("normal=0"), std::string::npos) << output;
    EXPECT_EQ(readHostFile(file("a.img")), readHostFile(file("image.img")));
    EXPECT_EQ(readHostFile(file("blank.img")), blank) << "the lossy disk's image is never changed";
}

} // namespace
