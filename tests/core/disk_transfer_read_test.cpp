// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a floppy into the image, against the simulated drive.

#include "image/memory_image.h"

#include "floppy/disk_transfer.h"
#include "floppy/read_record.h"
#include "floppy_test_support.h"

#include <gtest/gtest.h>

namespace {

// One side of a 1.44 MB track is 18 sectors of 512 bytes, 9216 in all. The tests number tracks as
// cylinder * 2 + head, so track 3/1 is number 7 and starts at byte 7 * 9216 = 64512.
constexpr uint32_t track1440 = 18 * 512;

// Each test points the simulated drive at the disk file made here, reads it into the volume and
// compares the result with source, the file's own bytes. What the drive was asked comes from its
// journal, what the user would have seen from the observer.
class DiskReadTest : public testing::Test {
  protected:
    void SetUp() override {
        // Saved before anything that can fail: googletest calls TearDown even when an ASSERT ends
        // SetUp early, and it would then put back an empty device name.
        savedDevice = settings.driveDevice[0];
        disk = folder.file("disk.img");
        // 20000 bytes in clusters 2 to 41: data up to byte 37375, inside track 4.
        ASSERT_TRUE(makeFloppyFile(disk, "-f 1440", 20000, folder));
        // Taken before a test starts the drive, so the expected bytes come from the host file and
        // not from the code under test.
        source = readHostFile(disk);
        volume.clear();
    }
    void TearDown() override { settings.driveDevice[0] = savedDevice; }

    // The vector gets its full length first, because readBytes is handed only a raw pointer to
    // fill.
    std::vector<uint8_t> imageBytes(uint32_t offset, uint32_t length) {
        std::vector<uint8_t> bytes(length);
        volume.readBytes(offset, length, bytes.data());
        return bytes;
    }
    // The range is not checked: offset + length must stay within source, or the iterators run past
    // its end.
    std::vector<uint8_t> sourceBytes(uint32_t offset, uint32_t length) {
        return std::vector<uint8_t>(source.begin() + offset, source.begin() + offset + length);
    }

    ScratchFolder folder;
    std::string savedDevice;
    std::string disk;
    std::vector<uint8_t> source;
    MemoryImage volume;
    RecordingObserver observer;
};

// Covers the plain case from end to end: the stored bytes, the requests sent to the drive and the
// whole life of the progress dialog.
TEST_F(DiskReadTest, FullReadEqualsTheDiskAndShowsProgress) {
    useSimulatedDrive(disk);
    ASSERT_TRUE(
        readDisk(volume, observer, TransferDrive{0, settings.driveDevice[0]}, readAllTracks));
    EXPECT_EQ(volume.isPresent(), 1u);
    // Asserted, not just expected, so that the comparison below works on an image of the right
    // length.
    ASSERT_EQ(volume.size(), source.size());
    EXPECT_EQ(imageBytes(0, volume.size()), source);
    // The boot sector, then each of the 160 tracks once.
    EXPECT_EQ(journalTracks(SimulatedRequest::Read).size(), 161u);
    EXPECT_TRUE(journalTracks(SimulatedRequest::Write).empty());

    EXPECT_EQ(observer.caption, "Reading disk");
    EXPECT_EQ(observer.colour, gaugeColourRead);
    EXPECT_EQ(observer.driveLetter, 'A');
    EXPECT_EQ(observer.lines, (std::vector<std::string>{"311 Reading"}));
    // One report as the dialog opens and one for each of the 160 tracks. The assert also guards
    // the indexed access below.
    ASSERT_EQ(observer.percents.size(), 161u);
    EXPECT_EQ(observer.percents.front(), 0u) << "the dialog opens at 0 %";
    EXPECT_EQ(observer.percents[1], 1u) << "first track";
    EXPECT_EQ(observer.percents.back(), 99u) << "last track";
    EXPECT_EQ(observer.opened, 1);
    EXPECT_EQ(observer.closed, 1);
    EXPECT_TRUE(observer.questions.empty());
}

TEST_F(DiskReadTest, IgnoringUnusedTracksReadsOnlyTracksInUse) {
    useSimulatedDrive(disk);
    ASSERT_TRUE(
        readDisk(volume, observer, TransferDrive{0, settings.driveDevice[0]}, readUsedTracks));
    EXPECT_EQ(volume.size(), 1474560u);
    // Boot sector, then tracks 0 to 4 (cylinder 0 and the file's clusters), and the last
    // track, which shows that the disk is as long as its layout.
    std::vector<std::string> reads = journalTracks(SimulatedRequest::Read);
    EXPECT_EQ(reads, (std::vector<std::string>{"0/0", "0/0", "0/1", "1/0", "1/1", "2/0", "79/1"}));
    EXPECT_EQ(imageBytes(0, 5 * track1440), sourceBytes(0, 5 * track1440));
    const uint32_t lastTrack = 1474560 - track1440;
    std::vector<uint8_t> unused = imageBytes(5 * track1440, lastTrack - 5 * track1440);
    EXPECT_EQ(std::count(unused.begin(), unused.end(), 0xF6), ptrdiff_t(unused.size()));
    EXPECT_EQ(imageBytes(lastTrack, track1440), sourceBytes(lastTrack, track1440));
}

// A half-read image must not stay behind as if it were a whole one, so a cancel has to leave the
// volume absent and of size 0.
TEST_F(DiskReadTest, CancelEmptiesTheImage) {
    useSimulatedDrive(disk);
    observer.cancelAtPump = 20;
    EXPECT_FALSE(
        readDisk(volume, observer, TransferDrive{0, settings.driveDevice[0]}, readAllTracks));
    EXPECT_EQ(volume.isPresent(), 0u);
    EXPECT_EQ(volume.size(), 0u);
    // The boot sector and 20 tracks make 21 reads, so a cancel at pump 20 lets no further track
    // start.
    EXPECT_EQ(journalTracks(SimulatedRequest::Read).size(), 21u) << "stops at the next track";
    EXPECT_EQ(observer.closed, 1);
}

TEST_F(DiskReadTest, BadTrackAsksAndEachAnswerDoesWhatItSays) {
    struct Case {
        const char* what;
        MessageAnswer answer;
        uint32_t result;
        // Counts requests for track 3/1 only, failed ones included: a Retry adds one, Ignore and
        // Abort add none.
        size_t readsOfTrack;
    };
    const Case cases[] = {
        {"retry reads the track again", MessageAnswer::Retry, 1, 2},
        {"ignore goes on", MessageAnswer::Ignore, 1, 1},
        {"abort stops", MessageAnswer::Abort, 0, 1},
    };
    for (const Case& c : cases) {
        // Without this, a case could pass on bytes that the case before it had stored.
        volume.clear();
        RecordingObserver answers;
        answers.diskAnswers = {c.answer};
        // The fault hits track 3/1 once and is then gone, which is why a single Retry is enough to
        // get the true bytes.
        useSimulatedDrive(disk, "badread=3/1/7*1");
        EXPECT_EQ(
            readDisk(volume, answers, TransferDrive{0, settings.driveDevice[0]}, readAllTracks),
            c.result)
            << c.what;
        EXPECT_EQ(answers.questionTexts(), (std::vector<std::string>{"3/1 code 3"})) << c.what;
        EXPECT_EQ(journalCount(SimulatedRequest::Read, 3, 1), c.readsOfTrack) << c.what;
        // Track 7, from byte 64512 up to 73728.
        uint32_t track = (3 * 2 + 1) * track1440;
        if (c.answer == MessageAnswer::Retry) {
            EXPECT_EQ(imageBytes(0, 1474560), source) << c.what;
        }
        if (c.answer == MessageAnswer::Ignore) {
            // The buffer as the failed read left it: the previous track's bytes.
            EXPECT_EQ(imageBytes(track, track1440), sourceBytes(track - track1440, track1440));
            // Ignoring one track must not shift or spoil the rest: from byte 73728 on, the image
            // equals the disk again.
            EXPECT_EQ(imageBytes(track + track1440, 1474560 - track - track1440),
                      sourceBytes(track + track1440, 1474560 - track - track1440));
        }
        if (c.answer == MessageAnswer::Abort) {
            EXPECT_EQ(volume.size(), 0u) << c.what;
            // 4/0 comes right after 3/1, so no read of it shows that the abort took effect at
            // once.
            EXPECT_EQ(journalCount(SimulatedRequest::Read, 4, 0), 0u) << c.what;
        }
    }
}

TEST_F(DiskReadTest, UnreadableBootSectorEndsTheReadWithNothingStored) {
    // Ignore has to end the read just as Abort does, since without a boot sector there is no
    // layout to go on with.
    for (MessageAnswer answer : {MessageAnswer::Ignore, MessageAnswer::Abort}) {
        volume.clear();
        RecordingObserver answers;
        // The first question comes after two failed reads and is answered with Retry; the third
        // read fails too and brings the second question, which gets the answer under test.
        answers.diskAnswers = {MessageAnswer::Retry, answer};
        useSimulatedDrive(disk, "badread=0/0/1");
        EXPECT_FALSE(
            readDisk(volume, answers, TransferDrive{0, settings.driveDevice[0]}, readAllTracks));
        // A silent second try, then one read per Retry.
        EXPECT_EQ(journalTracks(SimulatedRequest::Read).size(), 3u);
        EXPECT_EQ(answers.questionTexts(), (std::vector<std::string>{"0/0 code 3", "0/0 code 3"}));
        EXPECT_EQ(volume.size(), 0u);
        EXPECT_EQ(answers.opened, 0) << "no progress before the layout is known";
        EXPECT_EQ(stopRequested, 1u);
    }
    // A missing disk looks the same to the read.
    volume.clear();
    // No answer is queued here, so the observer's default decides, and it ends the read after one
    // question.
    RecordingObserver answers;
    useSimulatedDrive(disk, "nodisk");
    EXPECT_FALSE(
        readDisk(volume, answers, TransferDrive{0, settings.driveDevice[0]}, readAllTracks));
    EXPECT_EQ(answers.questionTexts(), (std::vector<std::string>{"0/0 code 3"}));
}

// The desktop program shows why a 2.88 MB disk can't be read (it used to end silently):
// the observer's default tells the cause through an OK message.
TEST_F(DiskReadTest, TracksLongerThanATransferAreToldWithTheirCause) {
    std::string extraDensity = folder.file("2880.img");
    ASSERT_TRUE(makeFloppyFile(extraDensity, "-f 2880", 0, folder));
    useSimulatedDrive(extraDensity);
    EXPECT_FALSE(
        readDisk(volume, observer, TransferDrive{0, settings.driveDevice[0]}, readAllTracks));
    EXPECT_EQ(observer.messageTexts,
              std::vector<std::string>{"The tracks are longer than a transfer can hold: 36 "
                                       "sectors (18432 bytes) each; at most 10752 bytes."});
    EXPECT_EQ(volume.size(), 0u);
    EXPECT_EQ(observer.opened, 0);
}

TEST_F(DiskReadTest, BootSectorsWithoutAUsableLayout) {
    struct Case {
        const char* what;
        uint32_t offset;
        uint16_t value;
        bool zeroMessage; // the "zero" line and why; otherwise the tracks are too long
        // Rows that leave this out keep the 2880 sectors of a 1.44 MB disk.
        uint16_t totalSectors = 2880;
    };
    // The offsets are boot sector fields: 19 total sectors, 24 sectors per track, 26 heads. One
    // cylinder has 2 * 18 = 36 sectors, so 35 don't fill it; 22 sectors are 11264 bytes, above the
    // limit of 10752.
    const Case cases[] = {
        {"no heads", 26, 0, true},
        {"no sectors per track", 24, 0, true},
        {"256 sectors per track keep their low 8 bits", 24, 256, true},
        {"fewer sectors than one cylinder", 19, 35, true, 35},
        {"a track longer than the buffer", 24, 22, false},
        {"more heads than the drive can address", 26, 257, true, 65535},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = source;
        writeLe16(bytes.data() + c.offset, c.value);
        // Written after the row's own field. The row that changes offset 19 itself must therefore
        // repeat its value in totalSectors, or this line would put 2880 back.
        writeLe16(bytes.data() + 19, c.totalSectors);
        writeHostFile(disk, bytes);
        volume.clear();
        RecordingObserver answers;
        useSimulatedDrive(disk);
        EXPECT_FALSE(
            readDisk(volume, answers, TransferDrive{0, settings.driveDevice[0]}, readAllTracks))
            << c.what;
        // A refused layout is said with its reason.
        ASSERT_EQ(answers.messageTexts.size(), 1u) << c.what;
        const char* start = c.zeroMessage
                                ? "zero\nThe disk's boot sector gives no layout that can be read: "
                                : "The tracks are longer than a transfer can hold: ";
        // Searching backwards from position 0 can only match at the start, so this tests a prefix
        // and leaves the reason after it open.
        EXPECT_EQ(answers.messageTexts[0].rfind(start, 0), 0u) << answers.messageTexts[0];
        // The boot sector alone decides, so no track is read after it.
        EXPECT_EQ(journalTracks(SimulatedRequest::Read).size(), 1u) << c.what;
        EXPECT_EQ(volume.size(), 0u) << c.what;
    }
}

TEST_F(DiskReadTest, BootSectorsThatCantBeMountedAreRefusedWithTheirReason) {
    // 65535-byte sectors and 255-sector clusters would make a mount of the stored disk
    // allocate gigabytes; 1024-byte sectors are no layout of this program's images.
    struct Case {
        const char* what;
        uint16_t bytesPerSector;
        uint8_t sectorsPerCluster;
        const char* reason;
    };
    // The first row has two bad fields, and the sector size is the one that must be named.
    const Case cases[] = {
        {"65535-byte sectors", 65535, 255, "bytes per sector 65535 is not a power of two"},
        {"255-sector clusters", 512, 255, "sectors per cluster 255 is not a power of two"},
        {"1024-byte sectors", 1024, 1, "only 512-byte sectors"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = source;
        // Offset 11 is the sector size in bytes, offset 13 the sectors per cluster; the latter is
        // a single byte and needs no byte order.
        writeLe16(bytes.data() + 11, c.bytesPerSector);
        bytes[13] = c.sectorsPerCluster;
        writeHostFile(disk, bytes);
        volume.clear();
        RecordingObserver answers;
        useSimulatedDrive(disk);
        EXPECT_FALSE(
            readDisk(volume, answers, TransferDrive{0, settings.driveDevice[0]}, readAllTracks))
            << c.what;
        ASSERT_EQ(answers.messageTexts.size(), 1u) << c.what;
        EXPECT_NE(answers.messageTexts[0].find(c.reason), std::string::npos)
            << answers.messageTexts[0];
        EXPECT_EQ(volume.size(), 0u) << c.what;
    }
}

// A disk of the first DOS, without a parameter block: its layout (360 KB) comes from the
// FAT's media byte, but the disk ends after two cylinders, and nothing is in use past its
// system area. A read of the tracks in use must not call the filler of 38 cylinders the
// disk never had a whole disk.
TEST_F(DiskReadTest, ADiskShorterThanItsMediaByteLayoutIsNotReadAsWhole) {
    std::vector<uint8_t> shortDisk(2 * 2 * 9 * 512, 0);
    const uint8_t jump[] = {0xEB, 0x3C, 0x90};
    const uint8_t media[] = {0xFD, 0xFF, 0xFF};
    std::copy(std::begin(jump), std::end(jump), shortDisk.begin());
    for (uint32_t fat : {1u, 3u})
        std::copy(std::begin(media), std::end(media), shortDisk.begin() + fat * 512);
    writeHostFile(disk, shortDisk);

    struct Case {
        const char* what;
        MessageAnswer answer;
        bool read;
    };
    for (const Case& c : {Case{"abort", MessageAnswer::Abort, false},
                          Case{"ignore", MessageAnswer::Ignore, true}}) {
        volume.clear();
        RecordingObserver answers;
        answers.diskAnswers = {c.answer};
        ReadRecord record;
        ReadDiskOptions options;
        options.readMode = readUsedTracks;
        options.record = &record;
        useSimulatedDrive(disk);
        EXPECT_EQ(readDisk(volume, answers, TransferDrive{0, settings.driveDevice[0]}, options),
                  c.read)
            << c.what;
        // The last track is read, and the disk is found to end before it.
        EXPECT_EQ(answers.questionTexts(), std::vector<std::string>{"39/1 code 3"}) << c.what;
        if (c.read) {
            // Kept as what it is: the last track bad, the tracks between never read.
            ASSERT_EQ(record.map.sectorCount(), 720u) << c.what;
            EXPECT_EQ(record.map.count(SectorState::bad), 9u) << c.what;
            EXPECT_EQ(record.map.state(719), SectorState::bad) << c.what;
            EXPECT_EQ(record.map.count(SectorState::good), 18u) << c.what;
        }
    }
}

// 5/0 is the eleventh track, so ten tracks were already stored when the disk went away. Retry asks
// again about the same track, and Abort must drop those ten as well.
TEST_F(DiskReadTest, DiskTakenOutMidwayAsksAndAbortEmpties) {
    useSimulatedDrive(disk, "removeafter=9");
    observer.diskAnswers = {MessageAnswer::Retry, MessageAnswer::Abort};
    EXPECT_FALSE(
        readDisk(volume, observer, TransferDrive{0, settings.driveDevice[0]}, readAllTracks));
    EXPECT_EQ(observer.questionTexts(), (std::vector<std::string>{"5/0 code 3", "5/0 code 3"}));
    EXPECT_EQ(volume.size(), 0u);
}

} // namespace
