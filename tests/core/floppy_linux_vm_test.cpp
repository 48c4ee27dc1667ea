// The Linux back end against the kernel's own floppy driver: quorvane-cli runs in a small
// virtual machine (QEMU, software emulation) whose drives A: and B: are image files here.
// Skipped where QEMU, a kernel or the harness is missing. QEMU's controller cannot do
// everything a real one does: formatting writes nothing, and it has no 360 KB drive.

#include "floppy_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

const std::string harness =
    std::string(QUORVANE_SOURCE_DIR) + "/../shared/tools/floppyvm/run-in-vm.sh";

bool virtualMachineAvailable(std::string& missing) {
    if (!std::filesystem::exists(harness)) missing = "the floppyvm harness";
    else if (runCommand("command -v qemu-system-x86_64 >/dev/null") != 0) missing = "QEMU";
    else if (runCommand("ls /boot/vmlinuz-* >/dev/null 2>&1") != 0) missing = "a kernel";
    else if (!std::filesystem::exists("/bin/busybox")) missing = "busybox";
    else if (runCommand("command -v cpio >/dev/null") != 0) missing = "cpio";
    return missing.empty();
}

#define SKIP_WITHOUT_VIRTUAL_MACHINE()                                   \
    do {                                                                 \
        std::string missing;                                             \
        if (!virtualMachineAvailable(missing)) GTEST_SKIP() << "no " << missing; \
    } while (0)

class LinuxFloppyTest : public testing::Test {
protected:
    // Runs the shell commands in the machine, with "cli" standing for quorvane-cli and
    // this test's folder shared at /host; returns the machine's output.
    std::string runInMachine(const std::string& driveOptions, const std::string& commands) {
        std::string cli = QUORVANE_CLI_PATH;
        std::string script = "cli() { " + cli + " \"$@\"; }; " + commands;
        std::string output;
        int status = runCommand(harness + " --timeout 100 --share " + shellQuote(folder.path()) +
                                    " --file " + shellQuote(cli) + " " + driveOptions +
                                    " --guest-cmd " + shellQuote(script) + " 2>&1",
                                &output);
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
        runInMachine("--fda " + file("a.img") + " --fdb-empty --fdb-type 720",
                     "cli drives");
    EXPECT_NE(output.find("A:  3.5-inch 1.44 MB   /dev/fd0"), std::string::npos) << output;
    EXPECT_NE(output.find("B:  3.5-inch 720 KB    /dev/fd1"), std::string::npos) << output;

    output = runInMachine("--fda " + file("a.img"),
                          "cli drives; cli read --drive b /host/b.out 2>&1; echo status=$?");
    EXPECT_NE(output.find("B:  none"), std::string::npos) << output;
    EXPECT_NE(output.find("drive B: (/dev/fd1) cannot be opened"), std::string::npos) << output;
    EXPECT_NE(output.find("status=1"), std::string::npos) << output;
}

TEST_F(LinuxFloppyTest, ReadsWholeDisksOfStandardAndExtendedLayouts) {
    SKIP_WITHOUT_VIRTUAL_MACHINE();
    // 820 KB needs its geometry set on the driver: detection takes it for 720 KB.
    ASSERT_TRUE(makeFloppyFile(file("a.img"), "-f 1440", 400000, folder, 11));
    ASSERT_TRUE(makeFloppyFile(file("b.img"), "-t 82 -h 2 -s 10", 400000, folder, 12));
    std::string output = runInMachine(
        "--fda " + file("a.img") + " --fdb " + file("b.img"),
        "cli read --drive a /host/a.out 2>/dev/null; echo a=$?;"
        "cli read --drive b --used-tracks /host/b.out 2>/dev/null; echo b=$?;"
        "cli compare --drive b --used-tracks /host/b.out 2>&1 | tail -1");
    EXPECT_NE(output.find("a=0"), std::string::npos) << output;
    EXPECT_NE(output.find("b=0"), std::string::npos) << output;
    EXPECT_EQ(readHostFile(file("a.out")), readHostFile(file("a.img")));
    // Only the tracks in use were read; the rest of the 820 KB image is 0xF6.
    std::vector<uint8_t> disk = readHostFile(file("b.img"));
    std::vector<uint8_t> read = readHostFile(file("b.out"));
    ASSERT_EQ(read.size(), 839680u);
    uint32_t usedEnd = 79 * 5120;  // the file's last cluster is on track 79
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + usedEnd, disk.begin()));
    EXPECT_EQ(read.back(), 0xF6);
    EXPECT_NE(output.find("no difference"), std::string::npos) << output;
}

TEST_F(LinuxFloppyTest, LargestLayoutReadsAndWritesWithItsOwnGeometry) {
    SKIP_WITHOUT_VIRTUAL_MACHINE();
    // 82 cylinders of 21 sectors: the longest track the transfers take.
    ASSERT_TRUE(makeFloppyFile(file("a.img"), "-t 82 -h 2 -s 21", 900000, folder, 41));
    ASSERT_TRUE(makeFloppyFile(file("b.img"), "-t 82 -h 2 -s 21", 0, folder));
    std::string output = runInMachine(
        "--fda " + file("a.img") + " --fdb " + file("b.img"),
        "cli read --drive a /host/a.out 2>/dev/null; echo read=$?;"
        "cli write --drive b --verify /host/a.out 2>/dev/null; echo written=$?;"
        "cli format-write --drive b --yes --verify /host/a.out 2>/dev/null; echo formatted=$?");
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
    EXPECT_NE(output.find("The disk has different format from image"), std::string::npos)
        << output;
    EXPECT_NE(output.find("written=0"), std::string::npos) << output;
    EXPECT_NE(output.find("The disk isn't empty. Do you want continue? no"), std::string::npos)
        << output;
    EXPECT_EQ(readHostFile(file("a.img")), readHostFile(file("image.img")));
    EXPECT_NE(readHostFile(file("a.img")), blank);
}

TEST_F(LinuxFloppyTest, ProtectedAndMissingDisksFailTheirFirstStep) {
    SKIP_WITHOUT_VIRTUAL_MACHINE();
    ASSERT_TRUE(makeFloppyFile(file("image.img"), "-f 1440", 30000, folder, 31));
    ASSERT_TRUE(makeFloppyFile(file("a.img"), "-f 1440", 0, folder));
    std::vector<uint8_t> before = readHostFile(file("a.img"));
    std::string output = runInMachine(
        "--fda " + file("a.img") + " --fda-ro --fdb-empty",
        "cli write --drive a /host/image.img 2>&1 | grep -v %;"
        "cli read --drive a /host/a.out 2>/dev/null; echo protected-read=$?;"
        "cli read --drive b /host/b.out 2>&1 | grep -v %");
    // The write is refused on its first track (after the silent second try), the disk is
    // still readable, and the empty drive fails on its boot sector.
    EXPECT_NE(output.find("Disk error n.3 on track 0, head 0: Abort, Retry, Ignore? abort\n"
                          "quorvane-cli: the disk in drive A: (/dev/fd0) was not written"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("protected-read=0"), std::string::npos) << output;
    EXPECT_NE(output.find("Disk error n.3 on track 0, head 0: Abort, Retry, Ignore? abort\n"
                          "quorvane-cli: the disk in drive B: (/dev/fd1) was not read"),
              std::string::npos)
        << output;
    EXPECT_EQ(readHostFile(file("a.img")), before);
    EXPECT_EQ(readHostFile(file("a.out")), before);
}

}  // namespace
