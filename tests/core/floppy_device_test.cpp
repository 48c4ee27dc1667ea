// SPDX-License-Identifier: GPL-3.0-or-later
// The device layer over the simulated drive: the probe, addressing, error codes, and the
// layouts that can be read and written but not formatted.

#include "floppy/floppy_device.h"
#include "floppy/floppy_media.h"

#include "floppy_test_support.h"

#include <gtest/gtest.h>

namespace {

// Exercises the device layer from end to end through a drive string held in settings.driveDevice.
// Tests write a disk image whose bytes give away their sector, point drive A: at it with "sim:"
// and options, then probe or open it, set a geometry and transfer tracks. Calls return 1 or 0 and
// leave the reason in a code, so both are checked together. The settings are global and outlive a
// test, so the fixture saves both drive strings before each test and puts them back after it.
class FloppyDeviceTest : public testing::Test {
  protected:
    void SetUp() override {
        saved[0] = settings.driveDevice[0];
        saved[1] = settings.driveDevice[1];
    }
    void TearDown() override {
        settings.driveDevice[0] = saved[0];
        settings.driveDevice[1] = saved[1];
    }
    // A disk file of bytes, each byte its sector number's low 8 bits.
    std::string sectorNumberedDisk(uint32_t bytes) {
        std::vector<uint8_t> disk(bytes);
        for (uint32_t i = 0; i < bytes; ++i)
            disk[i] = uint8_t(i / 512);
        std::string path = folder.file("disk.img");
        writeHostFile(path, disk);
        return path;
    }
    ScratchFolder folder;
    std::string saved[2];
};

TEST_F(FloppyDeviceTest, ProbeTypesDrivesAsTheirDriversSay) {
    std::string disk = sectorNumberedDisk(1474560);
    struct Case {
        const char* device;
        uint8_t type;
    };
    const Case cases[] = {
        {"type=1440", 4},                            // lists 720 KB first, then 1.44 MB
        {"type=1440,standard", 4}, {"type=2880", 5}, // also lists 1.44 MB, before 2.88
        {"type=720", 3},           {"type=1200", 2}, {"type=360", 1},
    };
    // The same 1474560-byte file stands behind every case, even the 360 KB drive, so the type has
    // to come from the drive and not from the size of the disk.
    for (const Case& c : cases) {
        settings.driveDevice[0] = "sim:" + disk + "," + c.device;
        settings.driveDevice[1] = "";
        probeFloppyDrives(settings.driveDevice[0], settings.driveDevice[1]);
        EXPECT_EQ(floppyDriveType(0), c.type) << c.device;
        EXPECT_EQ(floppyDriveType(1), 0) << "no device for B:";
    }
    settings.driveDevice[0] = "sim:" + folder.file("missing.img");
    settings.driveDevice[1] = "sim:" + disk + ",type=720,nodisk";
    probeFloppyDrives(settings.driveDevice[0], settings.driveDevice[1]);
    EXPECT_EQ(floppyDriveType(0), 0) << "a device that does not open is no drive";
    EXPECT_EQ(floppyDriveType(1), 3) << "an empty drive is still a drive";
    // Only drives 0 and 1 are configured; an index past them has to answer 0 as well.
    EXPECT_EQ(floppyDriveType(2), 0);
    settings.driveDevice[0] = "sim:" + disk + ",colour=blue";
    probeFloppyDrives(settings.driveDevice[0], settings.driveDevice[1]);
    EXPECT_EQ(floppyDriveType(0), 0) << "an unknown option makes no drive";
}

TEST_F(FloppyDeviceTest, TracksAreAddressedCylinderByCylinderHeadByHead) {
    std::string disk = sectorNumberedDisk(1474560);
    useSimulatedDrive(disk);
    // Starts at a value no check expects, so the 0 below shows that a successful open writes the
    // code.
    uint8_t code = 99;
    std::unique_ptr<FloppyDevice> device;
    device = openFloppyDevice(settings.driveDevice[0], &code);
    ASSERT_TRUE(device);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(setFloppyGeometry(device.get(), 80, 18, 2), 1u);
    EXPECT_EQ(device->geometry.mediaType, uint32_t(F3_1Pt44_512));
    // Arguments run head, cylinder, sector, with sectors counted from 1. The offset is ((cylinder
    // * 2 + head) * 18 + sector - 1) * 512: head 1 of cylinder 0 starts at 18 * 512 = 9216, and
    // cylinder 1 only after both heads, at 36 * 512 = 18432.
    EXPECT_EQ(sectorOffset(device.get(), 0, 0, 1), 0u);
    EXPECT_EQ(sectorOffset(device.get(), 1, 0, 1), 9216u);
    EXPECT_EQ(sectorOffset(device.get(), 0, 1, 1), 18432u);

    std::vector<uint8_t> track(18 * 512);
    ASSERT_EQ(readSectors(device.get(), 1, 5, 3, 2, track.data(), &code), 1u);
    // Sector 3 is the third of its track, hence + 2: (5 * 2 + 1) * 18 + 2 = 200, so the two
    // sectors read hold the bytes 200 and 201.
    uint32_t firstSector = (5 * 2 + 1) * 18 + 2;
    EXPECT_EQ(track[0], uint8_t(firstSector));
    EXPECT_EQ(track[512], uint8_t(firstSector + 1));
    device.reset();
}

TEST_F(FloppyDeviceTest, ErrorCodesNameTheFailedStep) {
    std::string disk = sectorNumberedDisk(1474560);
    // badread puts the cylinder before the head, while readSectors takes the head first: 2/1 here
    // is the track read below as head 1, cylinder 2.
    useSimulatedDrive(disk, "badread=2/1/4");
    uint8_t code = 0;
    std::unique_ptr<FloppyDevice> device;
    device = openFloppyDevice(settings.driveDevice[0], &code);
    ASSERT_TRUE(device);
    setFloppyGeometry(device.get(), 80, 18, 2);
    std::vector<uint8_t> track(18 * 512);

    EXPECT_EQ(readSectors(device.get(), 1, 2, 1, 18, track.data(), &code), 0u);
    EXPECT_EQ(code, 3) << "the driver refused the read";
    EXPECT_EQ(verifySectors(device.get(), 1, 2, 1, 18, track.data(), &code), 0u);
    EXPECT_EQ(code, 3) << "a verify whose read fails reports the read's code";
    // Fills the buffer with what a good track really holds, which the verify after it needs as its
    // reference.
    ASSERT_EQ(readSectors(device.get(), 0, 3, 1, 18, track.data(), &code), 1u);
    EXPECT_EQ(verifySectors(device.get(), 0, 3, 1, 18, track.data(), &code), 1u);
    EXPECT_EQ(code, 0);
    // One flipped bit in the caller's buffer, with the disk unchanged, must be enough to fail the
    // verify; the read itself works, so the code is 7 and not 3.
    track[100] ^= 1;
    EXPECT_EQ(verifySectors(device.get(), 0, 3, 1, 18, track.data(), &code), 0u);
    EXPECT_EQ(code, 7) << "a verify that reads other bytes";
    device.reset();

    // A null device is a valid argument that fails with a code of its own: 5 for read and verify,
    // 2 for write.
    EXPECT_EQ(readSectors(nullptr, 0, 0, 1, 1, track.data(), &code), 0u);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(verifySectors(nullptr, 0, 0, 1, 1, track.data(), &code), 0u);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(writeSectors(nullptr, 0, 0, 1, 1, track.data(), &code), 0u);
    EXPECT_EQ(code, 2);

    settings.driveDevice[0] = "sim:" + folder.file("missing.img");
    device = openFloppyDevice(settings.driveDevice[0], &code);
    EXPECT_FALSE(device);
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(device);

    useSimulatedDrive(disk, "protect");
    device = openFloppyDevice(settings.driveDevice[0], &code);
    ASSERT_TRUE(device) << "a protected disk opens";
    setFloppyGeometry(device.get(), 80, 18, 2);
    // Protection shows up at the first write and not at the open, with the same code 3 as a
    // refused read.
    EXPECT_EQ(writeSectors(device.get(), 0, 0, 1, 18, track.data(), &code), 0u);
    EXPECT_EQ(code, 3);
    device.reset();
}

TEST_F(FloppyDeviceTest, UnlistedLayoutsTransferButDoNotFormat) {
    // 82 cylinders of 10 sectors: an extended layout that a drive listing only the
    // standard media cannot format.
    std::string disk = sectorNumberedDisk(82 * 2 * 10 * 512);
    // The order matters: the second pass formats the last track, and a "standard" pass run after
    // it would read 0xF6 where the sector number is expected.
    for (const char* options : {"standard", ""}) {
        useSimulatedDrive(disk, options);
        uint8_t code = 0;
        std::unique_ptr<FloppyDevice> device;
        device = openFloppyDevice(settings.driveDevice[0], &code);
        ASSERT_TRUE(device);
        bool listed = *options == 0;
        EXPECT_EQ(setFloppyGeometry(device.get(), 82, 10, 2), listed ? 1u : 0u) << options;
        EXPECT_EQ(device->geometryValid, listed ? 1u : 0u);
        EXPECT_EQ(device->cylinders, 82) << "the layout is stored also without a match";

        std::vector<uint8_t> track(10 * 512);
        // Transfers work from the stored layout, so they succeed even when setFloppyGeometry
        // returned 0. Cylinder 81, head 1 is the last track of the disk; its first sector is 163 *
        // 10 = 1630, whose low byte is 94.
        EXPECT_EQ(readSectors(device.get(), 1, 81, 1, 10, track.data(), &code), 1u);
        EXPECT_EQ(track[0], uint8_t((81 * 2 + 1) * 10));
        // Writes back the bytes just read, which leaves the image as the next pass expects it.
        EXPECT_EQ(writeSectors(device.get(), 1, 81, 1, 10, track.data(), &code), 1u);

        // Cleared so that a 4 below can only come from formatTrack.
        code = 0;
        EXPECT_EQ(formatTrack(device.get(), 1, 81, &code), listed ? 1u : 0u) << options;
        EXPECT_EQ(code, listed ? 0 : 4) << "a failed format has its own number";
        if (!listed) {
            EXPECT_EQ(device->cause.failure, Failure::layoutNotFormattable);
        }
        // useSimulatedDrive empties the journal at the start of each pass, so this counts one pass
        // only. The journal takes cylinder then head, the reverse of formatTrack.
        EXPECT_EQ(journalCount(SimulatedRequest::Format, 81, 1), listed ? 1u : 0u)
            << "an unlisted layout fails before it reaches the drive";
        device.reset();
    }
    // The listed format filled the track with 0xF6.
    std::vector<uint8_t> after = readHostFile(disk);
    // Byte 834560, the start of the last track; the 5120 bytes from here reach the end of the
    // file. The byte before it belongs to sector 1629 and must still be 93.
    uint32_t track = (81 * 2 + 1) * 10 * 512;
    EXPECT_EQ(after[track], 0xF6);
    EXPECT_EQ(after[track + 10 * 512 - 1], 0xF6);
    EXPECT_EQ(after[track - 1], uint8_t(track / 512 - 1)) << "the track before is untouched";
}

TEST_F(FloppyDeviceTest, DrivesListTheirMediaInAscendingCapacity) {
    // Reduces each medium to its size in KB, so that comparing the vectors checks both the content
    // and the order of the list.
    auto names = [](uint32_t type, bool extended) {
        std::vector<uint32_t> kilobytes;
        for (const DiskGeometry& g : mediaForDriveType(type, extended))
            kilobytes.push_back(uint32_t(mediumBytes(g) / 1024));
        return kilobytes;
    };
    EXPECT_EQ(names(driveType1440, true), (std::vector<uint32_t>{720, 820, 1440, 1722}));
    // Without the extended layouts, 820 (82 * 2 * 10 sectors) and 1722 (82 * 2 * 21) drop out.
    EXPECT_EQ(names(driveType1440, false), (std::vector<uint32_t>{720, 1440}));
    EXPECT_EQ(names(driveType720, true), (std::vector<uint32_t>{720, 820}));
    // Asking for extended layouts adds none of them to the 1200 and 360 drives.
    EXPECT_EQ(names(driveType1200, true), (std::vector<uint32_t>{160, 180, 320, 360, 1200}));
    EXPECT_EQ(names(driveType360, true), (std::vector<uint32_t>{160, 180, 320, 360}));
}

} // namespace
