// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux back end over a block device that is not the floppy driver (as a USB floppy
// drive is), here a loop device over an image file. Skipped where loop devices cannot be
// set up (no root, no loop driver).

#include "floppy/floppy_device.h"
#include "image/image_file.h"
#include "image/memory_image.h"

#include "floppy/disk_transfer.h"
#include "floppy_test_support.h"

#include <gtest/gtest.h>

namespace {

// A loop device over a file, detached when it goes.
class LoopDevice {
  public:
    explicit LoopDevice(const std::string& file) {
        std::string output;
        if (runCommand("losetup -f --show " + shellQuote(file) + " 2>/dev/null", &output) == 0)
            path = output.substr(0, output.find('\n'));
    }
    ~LoopDevice() {
        if (!path.empty()) runCommand("losetup -d " + shellQuote(path));
    }
    std::string path;
};

class BlockDeviceTest : public testing::Test {
  protected:
    void SetUp() override { savedSettings = settings; }
    void TearDown() override { settings = savedSettings; }
    ScratchFolder folder;
    Settings savedSettings;
};

TEST_F(BlockDeviceTest, ReadsWritesAndVerifiesButDoesNotFormat) {
    std::string source = folder.file("source.img");
    std::string target = folder.file("target.img");
    ASSERT_TRUE(makeFloppyFile(source, "-f 1440", 200000, folder, 5));
    ASSERT_TRUE(makeFloppyFile(target, "-f 1440", 0, folder));
    LoopDevice sourceDevice(source), targetDevice(target);
    if (sourceDevice.path.empty() || targetDevice.path.empty())
        GTEST_SKIP() << "no loop devices here";

    settings.driveDevice[0] = sourceDevice.path;
    settings.driveDevice[1] = targetDevice.path;
    probeFloppyDrives(settings.driveDevice[0], settings.driveDevice[1]);
    EXPECT_EQ(floppyDriveType(0), 4) << "taken for a 3.5-inch drive";

    MemoryImage volume;
    RecordingObserver observer;
    ASSERT_TRUE(
        readDisk(volume, observer, TransferDrive{0, settings.driveDevice[0]}, readAllTracks));
    std::vector<uint8_t> read(volume.size());
    volume.readBytes(0, volume.size(), read.data());
    EXPECT_EQ(read, readHostFile(source));

    ASSERT_TRUE(writeDisk(
        volume, observer, TransferDrive{1, settings.driveDevice[1]},
        WriteDiskOptions{0, writeAllTracks, verifyAllTracks, settings.checkDiskBeforeWrite}));
    EXPECT_EQ(readHostFile(target), readHostFile(source));
    EXPECT_TRUE(observer.questions.empty());

    // Formatting fails as for a layout the drive does not list: at once, with the
    // format's own number and why.
    RecordingObserver formatting;
    formatting.yesNoAnswer = MessageAnswer::Yes;
    EXPECT_FALSE(writeDisk(volume, formatting, TransferDrive{1, settings.driveDevice[1]},
                           WriteDiskOptions{formatTracks, writeAllTracks, verifyAllTracks,
                                            settings.checkDiskBeforeWrite}));
    EXPECT_EQ(formatting.questionTexts(), (std::vector<std::string>{"0/0 code 4"}));
    EXPECT_EQ(formatting.questions[0].cause, Failure::layoutNotFormattable);
}

TEST_F(BlockDeviceTest, DevicesLargerThanAnyFloppyAreRefused) {
    std::string large = folder.file("large.img");
    ASSERT_EQ(runCommand("truncate -s 4M " + shellQuote(large)), 0);
    LoopDevice device(large);
    if (device.path.empty()) GTEST_SKIP() << "no loop devices here";
    settings.driveDevice[0] = device.path;
    uint8_t code = 0;
    std::unique_ptr<FloppyDevice> opened;
    opened = openFloppyDevice(settings.driveDevice[0], &code);
    EXPECT_FALSE(opened);
    EXPECT_EQ(code, 1);
    probeFloppyDrives(settings.driveDevice[0], settings.driveDevice[1]);
    EXPECT_EQ(floppyDriveType(0), 0);
}

} // namespace
