// SPDX-License-Identifier: GPL-3.0-or-later
// The USB floppy back end against the kernel's USB storage and SCSI disk drivers:
// quorvane-cli runs in the project's small virtual machine, whose USB drive (QEMU's
// usb-storage on an xHCI controller) holds an image file of this machine as its disk.
// QEMU's disk answers FORMAT UNIT and logs each one it gets, but not READ FORMAT
// CAPACITIES: the drive then formats only the layout of the disk's size.

#include "floppy_test_support.h"
#include "vm_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const std::string formatEvent = "scsi_disk_emulate_command_FORMAT_UNIT";
const std::string usbDrive = "USB floppy drive (QEMU QEMU HARDDISK, /dev/sda)";

class UsbFloppyTest : public testing::Test {
  protected:
    // Runs the commands with the USB drive as drive A: (options give its disk); returns
    // the machine's output.
    std::string runInMachine(const std::string& options, const std::string& commands) {
        std::string output;
        std::remove(file("trace.log").c_str());
        std::string setup = "mkdir -p /tmp/.config/quorvane; "
                            "printf '[QUORVANE]\\nDEVICEA=/dev/sda\\n' "
                            ">/tmp/.config/quorvane/QUORVANE.INI; ";
        int status = runInVirtualMachine(folder.path(),
                                         options + " --trace " +
                                             shellQuote(formatEvent + "=" + file("trace.log")),
                                         setup + commands, output);
        EXPECT_EQ(status, 0) << output;
        return output;
    }
    // How many FORMAT UNIT commands reached QEMU's disk.
    size_t formatsReceived() {
        const std::string text = readHostText(file("trace.log"));
        size_t count = 0;
        for (size_t at = text.find(formatEvent); at != std::string::npos;
             at = text.find(formatEvent, at + 1))
            ++count;
        return count;
    }
    std::string file(const std::string& name) { return folder.file(name); }
    ScratchFolder folder;
};

TEST_F(UsbFloppyTest, FormatWriteFormatsEachTrackOnceAndLeavesTheImageOnTheDisk) {
    SKIP_WITHOUT_VIRTUAL_MACHINE();
    struct Case {
        const char* geometry;
        uint64_t bytes;
        const char* medium;
    };
    for (const Case& c :
         {Case{"-f 1440", 1474560, "1.44 MB disk"}, Case{"-f 720", 737280, "720 KB disk"}}) {
        SCOPED_TRACE(c.geometry);
        ASSERT_TRUE(makeFloppyFile(file("image.img"), c.geometry, 200000, folder, 51));
        writeHostFile(file("disk.img"), std::vector<uint8_t>(c.bytes, 0));
        // The drive also answers to a stable name of /dev/disk/by-id (made by hand here:
        // the machine runs no device manager); messages name the device itself.
        std::string output = runInMachine(
            "--usb " + shellQuote(file("disk.img")),
            "mkdir -p /dev/disk/by-id; ln -s ../../sda /dev/disk/by-id/usb-QEMU_HARDDISK-0:0;"
            "cli drives; cli format-write --drive /dev/disk/by-id/usb-QEMU_HARDDISK-0:0 --yes "
            "--verify /host/image.img 2>&1; echo status=$?;"
            "cli compare /host/image.img 2>&1 | tail -1");
        EXPECT_NE(output.find(usbDrive + ": " + c.medium), std::string::npos) << output;
        EXPECT_NE(output.find("status=0"), std::string::npos) << output;
        EXPECT_NE(output.find("no difference between /host/image.img and the disk in drive A: (" +
                              usbDrive + ": " + c.medium + ")"),
                  std::string::npos)
            << output;
        EXPECT_EQ(readHostFile(file("disk.img")), readHostFile(file("image.img")));
        EXPECT_EQ(formatsReceived(), 160u) << "80 cylinders of 2 tracks, one command each";
    }
}

TEST_F(UsbFloppyTest, ProtectedMissingAndUnlistedDisksAreNamedWithTheirCause) {
    SKIP_WITHOUT_VIRTUAL_MACHINE();
    ASSERT_TRUE(makeFloppyFile(file("image.img"), "-f 1440", 30000, folder, 52));
    ASSERT_TRUE(makeFloppyFile(file("large.img"), "-t 82 -h 2 -s 21", 30000, folder, 53));
    ASSERT_TRUE(makeFloppyFile(file("disk.img"), "-f 1440", 0, folder));
    std::vector<uint8_t> before = readHostFile(file("disk.img"));

    std::string output = runInMachine("--usb " + shellQuote(file("disk.img")) + " --usb-ro",
                                      "cli format-write --yes /host/image.img 2>&1; echo fw=$?;"
                                      "cli write --yes /host/image.img 2>&1; echo w=$?;"
                                      "cli read /host/read.img >/dev/null 2>&1; echo read=$?");
    EXPECT_NE(output.find("Disk error n.4 on track 0, head 0 (the disk is write-protected)"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("the disk in drive A: (" + usbDrive +
                          ": 1.44 MB disk) was not written: the disk is write-protected\nfw=3"),
              std::string::npos)
        << output;
    // The write is refused the same way, on its first track; the disk still reads.
    EXPECT_NE(output.find("Disk error n.3 on track 0, head 0 (the disk is write-protected)"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("was not written: the disk is write-protected\nw=3"), std::string::npos)
        << output;
    EXPECT_NE(output.find("read=0"), std::string::npos) << output;
    EXPECT_EQ(formatsReceived(), 0u);

    output = runInMachine("--usb-empty", "cli drives; cli format-write --yes /host/image.img 2>&1;"
                                         "echo fw=$?");
    EXPECT_NE(output.find("A:  3.5-inch 1.44 MB   " + usbDrive + ": no disk"), std::string::npos)
        << output;
    EXPECT_NE(output.find("was not written: there is no disk in the drive\nfw=4"),
              std::string::npos)
        << output;

    // A layout the drive does not format is refused on its first track, with the layouts
    // it takes; the disk is left as it was.
    output = runInMachine("--usb " + shellQuote(file("disk.img")),
                          "cli format-write --yes --answer abort /host/large.img 2>&1; echo fw=$?");
    EXPECT_NE(output.find("Disk error n.4 on track 0, head 0 (the drive cannot format this "
                          "layout: it formats 1.44 MB disks): abort"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("fw=1"), std::string::npos) << output;
    EXPECT_EQ(formatsReceived(), 0u);
    EXPECT_EQ(readHostFile(file("disk.img")), before);
    EXPECT_EQ(readHostFile(file("read.img")), before);
}

} // namespace
