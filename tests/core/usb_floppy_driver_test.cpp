// SPDX-License-Identifier: GPL-3.0-or-later
// The USB floppy back end over a recorded drive: each command gets the answer a drive gave
// (its data, or a check condition with its sense bytes), and every command block and its
// data are kept, so that the tests see what reached the drive.

#include "floppy/floppy_device.h"
#include "floppy/floppy_media.h"
#include "floppy/scsi_sense.h"
#include "floppy/usb_floppy_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t opTestUnitReady = 0x00;
constexpr uint8_t opFormatUnit = 0x04;
constexpr uint8_t opReadFormatCapacities = 0x23;
constexpr uint8_t opReadCapacity = 0x25;
constexpr uint8_t opRead10 = 0x28;
constexpr uint8_t opWrite10 = 0x2A;
constexpr uint8_t opModeSense10 = 0x5A;

// Fixed-format sense data as drives send it; with a sector, the information field holds it.
Bytes fixedSense(uint8_t key, uint8_t asc, uint8_t ascq, int64_t sector = -1) {
    Bytes sense(18, 0);
    sense[0] = sector >= 0 ? 0xF0 : 0x70;
    sense[2] = key;
    for (int i = 0; i < 4 && sector >= 0; ++i)
        sense[3 + i] = uint8_t(sector >> (24 - 8 * i));
    sense[7] = 10;
    sense[12] = asc;
    sense[13] = ascq;
    return sense;
}

// A READ FORMAT CAPACITIES answer: the current descriptor with its code, then the list.
Bytes formatCapacities(uint32_t blocks, uint8_t code,
                       const std::vector<std::pair<uint32_t, uint32_t>>& formattable) {
    Bytes answer = {0, 0, 0, uint8_t(8 * (1 + formattable.size()))};
    auto descriptor = [&](uint32_t count, uint8_t byte4, uint32_t length) {
        for (int shift : {24, 16, 8, 0})
            answer.push_back(uint8_t(count >> shift));
        answer.push_back(byte4);
        for (int shift : {16, 8, 0})
            answer.push_back(uint8_t(length >> shift));
    };
    descriptor(blocks, code, 512);
    for (auto [count, length] : formattable)
        descriptor(count, 0, length);
    return answer;
}

struct Answer {
    Bytes data;  // what the drive sends back
    Bytes sense; // non-empty: a check condition with this sense data
};

class RecordedDrive : public ScsiTransport {
  public:
    struct Sent {
        Bytes cdb;
        Bytes data; // what went to the drive
    };
    CommandOutcome run(const uint8_t* cdb, uint8_t cdbLength, DataDirection direction, void* data,
                       uint32_t length) override {
        Sent sent{Bytes(cdb, cdb + cdbLength), {}};
        if (direction == DataDirection::toDrive)
            sent.data.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
        log.push_back(sent);
        CommandOutcome outcome;
        outcome.delivered = true;
        auto found = answers.find(cdb[0]);
        if (found == answers.end()) {
            // What a drive says to a command it does not know.
            outcome.status = 2;
            outcome.senseValid = true;
            decodeSense(fixedSense(senseIllegalRequest, 0x20, 0).data(), 18, outcome.sense);
            return outcome;
        }
        const Answer& answer = found->second;
        if (!answer.sense.empty()) {
            outcome.status = 2;
            outcome.senseValid =
                decodeSense(answer.sense.data(), answer.sense.size(), outcome.sense);
            return outcome;
        }
        if (direction == DataDirection::fromDrive) {
            std::memset(data, 0, length);
            std::memcpy(data, answer.data.data(), std::min<size_t>(length, answer.data.size()));
        }
        return outcome;
    }
    size_t count(uint8_t opcode) const {
        size_t n = 0;
        for (const Sent& sent : log)
            n += sent.cdb[0] == opcode;
        return n;
    }
    std::map<uint8_t, Answer> answers;
    std::vector<Sent> log;
};

// A drive with a formatted 1.44 MB disk that lists what a high-density disk takes.
std::map<uint8_t, Answer> driveWithHighDensityDisk() {
    return {{opTestUnitReady, {}},
            {opReadFormatCapacities,
             {formatCapacities(2880, 2, {{2880, 512}, {1232, 1024}, {2400, 512}}), {}}},
            {opModeSense10, {Bytes(8, 0), {}}},
            {opRead10, {}},
            {opWrite10, {}},
            {opFormatUnit, {}}};
}

class UsbFloppyDriverTest : public testing::Test {
  protected:
    std::unique_ptr<FloppyDriver> open(std::map<uint8_t, Answer> answers, bool readOnly = false) {
        auto recorded = std::make_unique<RecordedDrive>();
        recorded->answers = std::move(answers);
        drive = recorded.get();
        return openUsbFloppyDriver(std::move(recorded), {"/dev/sdb", "TEAC", "FD-05PUB", true},
                                   readOnly);
    }
    RecordedDrive* drive = nullptr;
};

TEST_F(UsbFloppyDriverTest, SenseDataOfAFailedCommandGivesTheFloppyPathsCause) {
    struct Case {
        const char* name;
        uint8_t opcode; // the command that fails
        Bytes sense;
        Failure failure;
        const char* detail;
    };
    Bytes descriptorSense = {0x72, 0x03, 0x11, 0x00, 0, 0, 0, 12, 0x00, 0x0A,
                             0x80, 0,    0,    0,    0, 0, 0, 0,  0x0B, 0x3F};
    const Case cases[] = {
        {"no disk", opRead10, fixedSense(senseNotReady, 0x3A, 0x00), Failure::noDisk, ""},
        {"write-protected", opWrite10, fixedSense(senseDataProtect, 0x27, 0x00),
         Failure::writeProtected, ""},
        {"unrecovered read error", opRead10, fixedSense(senseMediumError, 0x11, 0x00, 1234),
         Failure::mediumError, "unrecovered read error at sector 1234"},
        {"descriptor-format sense", opRead10, descriptorSense, Failure::mediumError,
         "unrecovered read error at sector 2879"},
        {"medium changed", opRead10, fixedSense(senseUnitAttention, 0x28, 0x00),
         Failure::driveFailed, "the disk was changed"},
        {"not ready", opWrite10, fixedSense(senseNotReady, 0x04, 0x01), Failure::driveFailed,
         "the drive is not ready"},
        {"unformatted", opRead10, fixedSense(senseMediumError, 0x30, 0x01), Failure::notFormatted,
         ""},
        {"past the end of a smaller disk", opWrite10,
         fixedSense(senseIllegalRequest, 0x21, 0, 1440), Failure::notFormatted,
         "sector 1440 lies past the end of the disk"},
        {"write error", opWrite10, fixedSense(senseMediumError, 0x0C, 0x00, 36),
         Failure::mediumError, "write error at sector 36"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<uint8_t, Answer> answers = driveWithHighDensityDisk();
        answers[c.opcode].sense = c.sense;
        std::unique_ptr<FloppyDriver> driver = open(answers);
        uint8_t track[9216] = {};
        bool done = c.opcode == opRead10 ? driver->read(18 * 512, track, sizeof track)
                                         : driver->write(18 * 512, track, sizeof track);
        EXPECT_FALSE(done);
        EXPECT_EQ(driver->lastFailure().failure, c.failure);
        EXPECT_EQ(driver->lastFailure().detail, c.detail);
    }
}

TEST_F(UsbFloppyDriverTest, TransfersAddressBlocksAndAReopenedProtectedDiskIsNoSystemError) {
    std::unique_ptr<FloppyDriver> driver = open(driveWithHighDensityDisk());
    uint8_t track[9216] = {};
    ASSERT_TRUE(driver->write(19 * 9216, track, sizeof track));
    const RecordedDrive::Sent& written = drive->log.back();
    // WRITE (10) of 18 blocks from block 342.
    EXPECT_EQ(written.cdb, (Bytes{0x2A, 0, 0, 0, 0x01, 0x56, 0, 0, 18, 0}));
    EXPECT_EQ(written.data.size(), sizeof track);

    // A disk the system opened only for reading is protected: the write says so, without
    // sending anything the system would refuse.
    driver = open(driveWithHighDensityDisk(), true);
    size_t before = drive->log.size();
    EXPECT_FALSE(driver->write(0, track, 512));
    EXPECT_EQ(driver->lastFailure().failure, Failure::writeProtected);
    EXPECT_FALSE(driver->formatTrack(allMedia()[7], 0, 0));
    EXPECT_EQ(driver->lastFailure().failure, Failure::writeProtected);
    EXPECT_EQ(drive->log.size(), before);
}

TEST_F(UsbFloppyDriverTest, TheDiskIsToldAsTheDriveSaysIt) {
    struct Case {
        const char* name;
        std::map<uint8_t, Answer> answers;
        const char* description;
        const char* formats;
    };
    std::map<uint8_t, Answer> unformatted = driveWithHighDensityDisk();
    unformatted[opReadFormatCapacities].data = formatCapacities(2880, 1, {{2880, 512}});
    std::map<uint8_t, Answer> empty = driveWithHighDensityDisk();
    empty[opReadFormatCapacities].data = formatCapacities(2880, 3, {});
    empty[opTestUnitReady].sense = fixedSense(senseNotReady, 0x3A, 0);
    // A drive that does not answer READ FORMAT CAPACITIES: READ CAPACITY tells the size
    // of the disk, the last block's address first.
    std::map<uint8_t, Answer> capacityOnly = driveWithHighDensityDisk();
    capacityOnly.erase(opReadFormatCapacities);
    capacityOnly[opReadCapacity].data = {0, 0, 0x05, 0x9F, 0, 0, 0x02, 0x00};
    std::map<uint8_t, Answer> capacityOnlyEmpty = capacityOnly;
    capacityOnlyEmpty[opReadCapacity].sense = fixedSense(senseNotReady, 0x3A, 0);
    const Case cases[] = {
        {"formatted", driveWithHighDensityDisk(),
         "USB floppy drive (TEAC FD-05PUB, /dev/sdb): 1.44 MB disk", "1.2 MB and 1.44 MB"},
        {"unformatted", unformatted, "USB floppy drive (TEAC FD-05PUB, /dev/sdb): unformatted disk",
         "1.44 MB"},
        {"no disk", empty, "USB floppy drive (TEAC FD-05PUB, /dev/sdb): no disk", "1.44 MB"},
        {"capacity only", capacityOnly, "USB floppy drive (TEAC FD-05PUB, /dev/sdb): 720 KB disk",
         "720 KB"},
        {"capacity only, no disk", capacityOnlyEmpty,
         "USB floppy drive (TEAC FD-05PUB, /dev/sdb): no disk", "720 KB and 1.44 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FloppyDriver> driver = open(c.answers);
        EXPECT_EQ(driver->description(), c.description);
        std::vector<DiskGeometry> media;
        ASSERT_TRUE(driver->listMedia(media));
        EXPECT_EQ(mediaListText(media), c.formats);
    }
}

TEST_F(UsbFloppyDriverTest, AReadErrorOnADiskTheDriveCallsUnformattedSaysUnformatted) {
    std::map<uint8_t, Answer> answers = driveWithHighDensityDisk();
    answers[opReadFormatCapacities].data = formatCapacities(2880, 1, {{2880, 512}});
    answers[opRead10].sense = fixedSense(senseMediumError, 0x11, 0x00);
    std::unique_ptr<FloppyDriver> driver = open(answers);
    uint8_t sector[512];
    EXPECT_FALSE(driver->read(0, sector, sizeof sector));
    EXPECT_EQ(driver->lastFailure().failure, Failure::notFormatted);
}

TEST_F(UsbFloppyDriverTest, FormatsOneTrackPerCommandOnlyInALayoutTheDriveLists) {
    std::unique_ptr<FloppyDevice> device = std::make_unique<FloppyDevice>();
    device->handle = open(driveWithHighDensityDisk());
    uint8_t code = 0;
    ASSERT_TRUE(setFloppyGeometry(device.get(), 80, 18, 2));
    ASSERT_TRUE(formatTrack(device.get(), 1, 79, &code));
    const RecordedDrive::Sent& sent = drive->log.back();
    // FORMAT UNIT with format data of track 79; 12 bytes of parameters follow: the
    // header (options valid, no certification, one track, side 1) and the descriptor of
    // 2880 blocks of 512 bytes.
    EXPECT_EQ(sent.cdb, (Bytes{0x04, 0x17, 79, 0, 0, 0, 0, 0, 12, 0, 0, 0}));
    EXPECT_EQ(sent.data, (Bytes{0, 0xB1, 0, 8, 0, 0, 0x0B, 0x40, 0, 0, 0x02, 0}));
    EXPECT_EQ(drive->count(opFormatUnit), 1u);

    // 1.72 MB is no layout the drive lists: refused before anything reaches the drive,
    // with the layouts it does take.
    EXPECT_FALSE(setFloppyGeometry(device.get(), 82, 21, 2));
    EXPECT_FALSE(formatTrack(device.get(), 0, 0, &code));
    EXPECT_EQ(code, 4);
    EXPECT_EQ(failureText(device->cause),
              "the drive cannot format this layout: it formats 1.2 MB and 1.44 MB disks");
    EXPECT_EQ(drive->count(opFormatUnit), 1u);

    // A protected disk is not formatted: some drives would take the command anyway.
    std::map<uint8_t, Answer> answers = driveWithHighDensityDisk();
    answers[opModeSense10].data = {0, 6, 0, 0x80, 0, 0, 0, 0};
    device->handle = open(answers);
    ASSERT_TRUE(setFloppyGeometry(device.get(), 80, 18, 2));
    EXPECT_FALSE(formatTrack(device.get(), 0, 0, &code));
    EXPECT_EQ(device->cause.failure, Failure::writeProtected);
    EXPECT_EQ(drive->count(opFormatUnit), 0u);
}

} // namespace
