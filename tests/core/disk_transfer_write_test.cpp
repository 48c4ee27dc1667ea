// SPDX-License-Identifier: GPL-3.0-or-later
// Writing, formatting-and-writing and comparing the image with a floppy, against the
// simulated drive.

#include "image/image_file.h"
#include "image/memory_image.h"

#include "floppy/disk_transfer.h"
#include "floppy_test_support.h"

#include <gtest/gtest.h>

namespace {

// Runs writeDisk() against a simulated drive whose disk is a host file, and checks the result from
// three sides: the bytes in that file, the drive's journal of requests, and what the observer was
// shown and asked. The fixture loads an image with a 20000-byte file and makes an empty 1.44 MB
// disk. A test queues its answers in the observer and calls useSimulatedDrive(), with faults if
// needed, before it writes. A fault names cylinder, head and sector, as in "badwrite=2/0/1", and
// an added "*1" makes it happen once.
constexpr uint32_t track1440 = 18 * 512;
// 80 cylinders of 2 heads make 160 tracks of 9216 bytes.
constexpr uint32_t bytes1440 = 1474560;

class DiskWriteTest : public testing::Test {
  protected:
    void SetUp() override {
        // The settings are global and several tests switch checkDiskBeforeWrite, so the whole set
        // is saved here and put back in TearDown(); otherwise one test's choice would reach the
        // next.
        savedSettings = settings;
        imageFile = folder.file("image.img");
        disk = folder.file("disk.img");
        // The image: 20000 bytes of data in tracks 2 to 4; the disk: freshly made, empty.
        ASSERT_TRUE(makeFloppyFile(imageFile, "-f 1440", 20000, folder));
        ASSERT_TRUE(makeFloppyFile(disk, "-f 1440", 0, folder));
        loadImage(imageFile);
    }
    void TearDown() override { settings = savedSettings; }

    // Replaces the image under test. Keeps two copies: the file's bytes, to compare with a written
    // disk, and the volume's bytes as loaded, for expectImageUntouched(). A failed ASSERT returns
    // from this function, not from the test that called it.
    void loadImage(const std::string& path) {
        volume.clear();
        ASSERT_EQ(loadImageFile(volume, path), 1u);
        image = readHostFile(path);
        imageBefore = snapshot();
    }
    std::vector<uint8_t> snapshot() {
        std::vector<uint8_t> bytes(volume.size());
        volume.readBytes(0, volume.size(), bytes.data());
        return bytes;
    }
    // Writing and comparing only read the image, so after a success, a cancel or a failure it must
    // still be present with the bytes it had when loaded.
    void expectImageUntouched() {
        EXPECT_EQ(volume.isPresent(), 1u);
        EXPECT_EQ(snapshot(), imageBefore);
    }

    ScratchFolder folder;
    Settings savedSettings;
    std::string imageFile, disk;
    std::vector<uint8_t> image, imageBefore;
    MemoryImage volume;
    RecordingObserver observer;
};

TEST_F(DiskWriteTest, WriteWithVerifyReadsEveryTrackBack) {
    useSimulatedDrive(disk);
    // The options are, in order: whether to format, which tracks to write, which to verify, and
    // whether to look for files on the disk first.
    ASSERT_TRUE(writeDisk(
        volume, observer, TransferDrive{0, settings.driveDevice[0]},
        WriteDiskOptions{0, writeAllTracks, verifyAllTracks, settings.checkDiskBeforeWrite}));
    EXPECT_EQ(readHostFile(disk), image);
    EXPECT_EQ(journalTracks(SimulatedRequest::Write).size(), 160u);
    // The format check reads the boot sector, the look for files on the disk its FAT;
    // then every track is read back once.
    EXPECT_EQ(journalTracks(SimulatedRequest::Read).size(), 2u + 160);
    EXPECT_TRUE(journalTracks(SimulatedRequest::Format).empty());
    EXPECT_EQ(observer.caption, "Writing disk");
    EXPECT_EQ(observer.colour, gaugeColourWrite);
    EXPECT_EQ(observer.lines, (std::vector<std::string>{"311 Writing", "312 Verify"}));
    EXPECT_EQ(observer.percents[1], 1u);
    EXPECT_EQ(observer.percents.back(), 99u);
    // The pumps stand for format, write and verify of each track. Nothing is formatted here, yet
    // that step still pumps, which makes 480. The tests that cancel at a given pump count on this.
    EXPECT_EQ(observer.pumps, 3u * 160) << "after each step, run or skipped";
    EXPECT_TRUE(observer.messages.empty()) << "an empty disk is written without asking";
    expectImageUntouched();
}

TEST_F(DiskWriteTest, VerifyReadsTheDiskNotWhatTheDriveKeptOfTheWrite) {
    // The drive takes every write and loses it, but answers a read of the track it has
    // just written from what it kept: only a read from the disk itself finds the loss.
    useSimulatedDrive(disk, "losewrites");
    // One answer for the first mismatch. The next question finds the queue empty, and that ends
    // the write, so the run stops at two questions.
    observer.diskAnswers = {MessageAnswer::Ignore};
    EXPECT_FALSE(writeDisk(
        volume, observer, TransferDrive{0, settings.driveDevice[0]},
        WriteDiskOptions{0, writeAllTracks, verifyAllTracks, settings.checkDiskBeforeWrite}));
    ASSERT_EQ(observer.questions.size(), 2u) << "track 0/1 holds the same bytes on both";
    EXPECT_EQ(observer.questionTexts()[0], "0/0 code 7");
    EXPECT_EQ(observer.questions[0].cause, Failure::contentDiffers);
    EXPECT_EQ(observer.questionMessages[0],
              "Disk error n.7 on track 0, head 0\nThe disk does not hold the bytes of the image.");
    // An answer from the drive's buffer would repeat the bytes just sent and hide the loss, so no
    // operation in the journal may have come from there.
    for (const SimulatedOperation& op : simulatedDriveJournal())
        EXPECT_FALSE(op.fromBuffer);
}

TEST_F(DiskWriteTest, EveryFailureSaysWhy) {
    struct Case {
        const char* options;
        uint32_t format;
        Failure cause;
    };
    const Case cases[] = {
        {"protect", 0, Failure::writeProtected},
        {"protect", formatTracks, Failure::writeProtected},
        {"nodisk", 0, Failure::noDisk}, // unreadable, so it is formatted first
        {"nodisk", formatTracks, Failure::noDisk},
        {"badwrite=0/0/3", 0, Failure::mediumError},
    };
    // With the look for files switched off, the one question in each case comes from the write or
    // format itself.
    settings.checkDiskBeforeWrite = false;
    for (const Case& c : cases) {
        // No answers are queued, so the first question also ends the write: exactly one is
        // expected. A fresh observer keeps the cases from adding up.
        RecordingObserver answers;
        useSimulatedDrive(disk, c.options);
        EXPECT_FALSE(writeDisk(volume, answers, TransferDrive{0, settings.driveDevice[0]},
                               WriteDiskOptions{c.format, writeAllTracks, verifyAllTracks,
                                                settings.checkDiskBeforeWrite}));
        ASSERT_EQ(answers.questions.size(), 1u) << c.options;
        EXPECT_EQ(answers.questions[0].cause, c.cause) << c.options << " " << c.format;
    }
    // An unformatted disk that is read says so.
    RecordingObserver reading;
    // Reading has no format step to fall back on as writing has, so an unformatted disk becomes a
    // question about the boot sector.
    useSimulatedDrive(folder.file("blank.img"), "unformatted");
    EXPECT_FALSE(
        readDisk(volume, reading, TransferDrive{0, settings.driveDevice[0]}, readAllTracks));
    ASSERT_EQ(reading.questions.size(), 1u);
    EXPECT_EQ(reading.questions[0].cause, Failure::notFormatted);
    EXPECT_EQ(reading.questionMessages[0],
              "Disk error n.3 on track 0, head 0\nThe disk is not formatted or not of this "
              "layout.");
}

TEST_F(DiskWriteTest, ModesChooseTheTracksWrittenAndVerified) {
    struct Case {
        const char* what;
        uint32_t writeMode, verifyMode;
        // The journal also holds the two reads made before the first track, so the check below
        // adds 2: with verify off, 4 tracks of cylinders 0 and 1 give 6 reads.
        size_t writes, reads; // reads after the boot sector and the disk's FAT
    };
    const Case cases[] = {
        // Tracks in use: cylinder 0 (system area), 1/0, 1/1 and 2/0 (the file).
        {"used tracks, verify used", writeUsedTracks, verifyUsedTracks, 5, 5},
        {"all tracks, verify off still checks cylinders 0 and 1", writeAllTracks,
         verifyFirstCylinders, 160, 4},
        {"used tracks, verify all compares the unwritten tracks too", writeUsedTracks,
         verifyAllTracks, 5, 160},
    };
    for (const Case& c : cases) {
        // Made anew for each case, because the case before has written to it.
        ASSERT_TRUE(makeFloppyFile(disk, "-f 1440", 0, folder));
        RecordingObserver answers;
        // More answers than the 160 tracks, so that a mismatch on an unwritten track can't cut the
        // run short and spoil the counts.
        answers.diskAnswers.assign(200, MessageAnswer::Ignore);
        useSimulatedDrive(disk);
        // The result is left aside: this test is about which tracks are touched.
        writeDisk(volume, answers, TransferDrive{0, settings.driveDevice[0]},
                  WriteDiskOptions{0, c.writeMode, c.verifyMode, settings.checkDiskBeforeWrite});
        EXPECT_EQ(journalTracks(SimulatedRequest::Write).size(), c.writes) << c.what;
        EXPECT_EQ(journalTracks(SimulatedRequest::Read).size(), c.reads + 2) << c.what;
    }
}

TEST_F(DiskWriteTest, UnformattedDiskIsFormattedFirst) {
    std::string blank = folder.file("blank.img");
    useSimulatedDrive(blank, "unformatted");
    ASSERT_TRUE(writeDisk(
        volume, observer, TransferDrive{0, settings.driveDevice[0]},
        WriteDiskOptions{0, writeAllTracks, verifyAllTracks, settings.checkDiskBeforeWrite}));
    EXPECT_EQ(readHostFile(blank), image);
    // The formatting line stands last in the list although formatting is the first step on each
    // track.
    EXPECT_EQ(observer.lines,
              (std::vector<std::string>{"311 Writing", "312 Verify", "310 Formatting"}));
    std::vector<std::string> formats = journalTracks(SimulatedRequest::Format, true);
    EXPECT_EQ(formats.size(), 160u);
    // Each track is formatted, written and verified (from the disk, not from what the
    // drive kept of the write) before the next one.
    const auto& journal = simulatedDriveJournal();
    // Stops the test before the fixed indexes below could reach past the end of a short journal.
    ASSERT_GE(journal.size(), 6u);
    // The first track's work starts at index 2; the two entries before it belong to the look at
    // the disk.
    EXPECT_EQ(journal[2].request, SimulatedRequest::Format);
    EXPECT_EQ(journal[3].request, SimulatedRequest::Write);
    // Without this request the drive could answer the verify from the bytes it had just been
    // given, and the verify would prove nothing about the disk.
    EXPECT_EQ(journal[4].request, SimulatedRequest::DropBuffers);
    EXPECT_EQ(journal[5].request, SimulatedRequest::Read);
    EXPECT_FALSE(journal[5].fromBuffer);
    EXPECT_TRUE(observer.questions.empty());
}

TEST_F(DiskWriteTest, DiskOfAnotherLayoutIsRefused) {
    std::string image720 = folder.file("720.img");
    ASSERT_TRUE(makeFloppyFile(image720, "-f 720", 3000, folder));
    loadImage(image720);
    std::vector<uint8_t> diskBefore = readHostFile(disk);
    // The layout matters for a compare as well as for a write: with other track lengths the same
    // track number means other bytes.
    for (uint32_t writeMode : {writeAllTracks, writeNothing}) {
        RecordingObserver answers;
        useSimulatedDrive(disk);
        EXPECT_FALSE(writeDisk(
            volume, answers, TransferDrive{0, settings.driveDevice[0]},
            WriteDiskOptions{0, writeMode, verifyAllTracks, settings.checkDiskBeforeWrite}));
        EXPECT_EQ(answers.messages, (std::vector<uint32_t>{1037}));
        EXPECT_EQ(answers.messageTexts[0], "The disk has different format from image");
        EXPECT_TRUE(journalTracks(SimulatedRequest::Write).empty());
        // The layouts are compared before the disk's FAT is looked at, so the refusal costs one
        // read and no write.
        EXPECT_EQ(journalTracks(SimulatedRequest::Read).size(), 1u) << "only the boot sector";
    }
    EXPECT_EQ(readHostFile(disk), diskBefore);
}

TEST_F(DiskWriteTest, UnlistedLayoutFailsItsFirstFormatTwiceAndSaysWhy) {
    std::string image820 = folder.file("820.img");
    // 82 cylinders of 2 heads with 10 sectors of 512 bytes give 839680 bytes, which is 820 KB.
    ASSERT_TRUE(makeFloppyFile(image820, "-t 82 -h 2 -s 10", 3000, folder));
    loadImage(image820);
    writeHostFile(disk, image); // so that the verify of the ignored format passes
    settings.checkDiskBeforeWrite = false;
    useSimulatedDrive(disk, "standard");
    // Ignore lets track 0/0 go on to its write and verify; Abort then stops at the format of 0/1,
    // before anything is written there.
    observer.diskAnswers = {MessageAnswer::Ignore, MessageAnswer::Abort};
    EXPECT_FALSE(writeDisk(volume, observer, TransferDrive{0, settings.driveDevice[0]},
                           WriteDiskOptions{formatTracks, writeAllTracks, verifyAllTracks,
                                            settings.checkDiskBeforeWrite}));
    // A format failure has its own number (0 would read as success) and its cause.
    EXPECT_EQ(observer.questionTexts(), (std::vector<std::string>{"0/0 code 4", "0/1 code 4"}));
    EXPECT_EQ(observer.questionMessages[0],
              "Disk error n.4 on track 0, head 0\nThe drive cannot format this layout: it "
              "formats 720 KB and 1.44 MB disks.");
    EXPECT_EQ(journalTracks(SimulatedRequest::Write), (std::vector<std::string>{"0/0"}))
        << "Ignore goes on to the write";
    // The layout is refused before a format request reaches the drive, so the journal shows none.
    // A protected disk differs: there the refused attempts are counted.
    EXPECT_TRUE(journalTracks(SimulatedRequest::Format).empty());
    expectImageUntouched();
}

TEST_F(DiskWriteTest, LookingAtTheOldDiskLeavesNoFormatOfItsLayoutBehind) {
    // The disk holds files in the 1.44 MB layout, which the drive lists; the image's
    // 820 KB layout is not listed, so none of its tracks may be formatted (least of all
    // in the old disk's layout, whose tracks lie elsewhere).
    std::string image820 = folder.file("820.img");
    ASSERT_TRUE(makeFloppyFile(image820, "-t 82 -h 2 -s 10", 300000, folder, 5));
    loadImage(image820);
    ASSERT_TRUE(makeFloppyFile(disk, "-f 1440", 5000, folder, 6));
    settings.checkDiskBeforeWrite = true;
    useSimulatedDrive(disk, "standard");
    // The disk holds files, so message 1038 asks first; without Yes nothing would be written.
    observer.yesNoAnswer = MessageAnswer::Yes;
    // One Ignore for each of the 164 tracks, as each format fails and asks once.
    observer.diskAnswers.assign(82 * 2, MessageAnswer::Ignore);
    // True in spite of the failed formats: an ignored failure doesn't fail the whole write, as
    // long as the run reaches its end.
    EXPECT_TRUE(writeDisk(volume, observer, TransferDrive{0, settings.driveDevice[0]},
                          WriteDiskOptions{formatTracks, writeAllTracks, verifyAllTracks,
                                           settings.checkDiskBeforeWrite}));
    EXPECT_EQ(observer.messages, (std::vector<uint32_t>{1038}));
    EXPECT_TRUE(journalTracks(SimulatedRequest::Format).empty());
    EXPECT_EQ(observer.questions.size(), 82u * 2) << "every format fails and asks";
    std::vector<uint8_t> after = readHostFile(disk);
    // The disk file keeps its 1.44 MB while the image has 820 KB, so only the front part is
    // compared, and the size is checked first so that the comparison stays inside the file.
    ASSERT_GE(after.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), after.begin()));
}

TEST_F(DiskWriteTest, CancelStopsAndLeavesTheImageAlone) {
    useSimulatedDrive(disk);
    // Ten tracks use 30 pumps, three each, so pump 31 is the first one of track eleven.
    observer.cancelAtPump = 31; // the format pump of the eleventh track
    EXPECT_FALSE(writeDisk(
        volume, observer, TransferDrive{0, settings.driveDevice[0]},
        WriteDiskOptions{0, writeAllTracks, verifyAllTracks, settings.checkDiskBeforeWrite}));
    // The cancel takes effect before the eleventh track's write: ten tracks are written and no
    // further one is begun.
    EXPECT_EQ(journalTracks(SimulatedRequest::Write).size(), 10u);
    EXPECT_EQ(observer.closed, 1);
    expectImageUntouched();
}

// A stopped write says which tracks hold the new image and which the disk's old data,
// and the disk bears it out.
TEST_F(DiskWriteTest, AStoppedWriteSaysWhichTracksHoldWhat) {
    struct Case {
        const char* what;
        // Pumps are counted from 1, so 0 means that the run is not cancelled this way and stops by
        // an Abort instead.
        uint32_t cancelAtPump;
        std::string fault;
        // Answers are taken from the front, one for each question. An ignored write needs two,
        // since the verify of the same track then finds the old bytes and asks again.
        std::deque<MessageAnswer> answers;
        // Counts the tracks the run has passed, also one whose write failed and was ignored: the
        // third case says 10 although cylinder 1, head 0 was not written.
        uint32_t writtenTracks;
        std::string summary;
    };
    const Case cases[] = {
        {"cancel between tracks",
         31,
         "",
         {},
         10,
         "The write was stopped: cylinder 0, head 0 to cylinder 4, head 1 hold the new image; "
         "from cylinder 5, head 0 on the disk holds its old data."},
        {"abort of a track's write",
         0,
         "badwrite=2/0/1",
         {MessageAnswer::Abort},
         4,
         "The write was stopped: cylinder 0, head 0 to cylinder 1, head 1 hold the new image; "
         "cylinder 2, head 0 was being written and may hold part of it; from cylinder 2, head 1 "
         "on the disk holds its old data."},
        {"an ignored write before the stop",
         31,
         "badwrite=1/0/1",
         {MessageAnswer::Ignore, MessageAnswer::Ignore},
         10,
         "The write was stopped: cylinder 0, head 0 to cylinder 4, head 1 hold the new image, "
         "but for cylinder 1, head 0, whose write failed; from cylinder 5, head 0 on the disk "
         "holds its old data."},
        {"a write-protected disk",
         0,
         "protect",
         {MessageAnswer::Abort},
         0,
         "The write was stopped: nothing was written, the disk holds its old data."},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(makeFloppyFile(disk, "-f 1440", 0, folder));
        std::vector<uint8_t> diskBefore = readHostFile(disk);
        RecordingObserver answers;
        answers.cancelAtPump = c.cancelAtPump;
        answers.diskAnswers = c.answers;
        useSimulatedDrive(disk, c.fault);
        std::string summary;
        // The last value switches off the look for files on the disk, so the pumps and questions
        // are those of the tracks alone.
        WriteDiskOptions options{0, writeAllTracks, verifyAllTracks, false};
        // The text goes into the caller's string through this pointer, so the string has to
        // outlive the call.
        options.stopSummary = &summary;
        EXPECT_FALSE(writeDisk(volume, answers, TransferDrive{0, settings.driveDevice[0]}, options))
            << c.what;
        EXPECT_EQ(summary, c.summary) << c.what;
        std::vector<uint8_t> after = readHostFile(disk);
        // One track more than the count, because the track being written may hold part of the new
        // data. With 4 tracks written the check starts at track 5, cylinder 2, head 1, byte 46080.
        uint32_t split = (c.writtenTracks + 1) * track1440; // past the track under way
        EXPECT_TRUE(std::equal(after.begin() + split, after.end(), diskBefore.begin() + split))
            << c.what;
    }
    // A compare changes nothing, and says nothing of it.
    std::string summary;
    RecordingObserver answers;
    // Pump 5 falls in the second track, so the compare is really stopped midway and the empty
    // summary is not that of a finished run.
    answers.cancelAtPump = 5;
    WriteDiskOptions compare{0, writeNothing, verifyAllTracks, false};
    compare.stopSummary = &summary;
    useSimulatedDrive(disk);
    EXPECT_FALSE(writeDisk(volume, answers, TransferDrive{0, settings.driveDevice[0]}, compare));
    EXPECT_EQ(summary, "");
}

TEST_F(DiskWriteTest, BadSectorAsksAndEachAnswerDoesWhatItSays) {
    struct Case {
        const char* what;
        std::string fault;
        std::deque<MessageAnswer> answers;
        uint32_t result;
        std::vector<std::string> questions;
        // Both count requests for cylinder 2, head 0. They tell apart what was repeated: a retried
        // write gives 2 writes and 1 read, a retried verify 1 write and 2 reads.
        size_t writesOfTrack, readsOfTrack;
    };
    const Case cases[] = {
        // Track 2/0 holds the end of the file.
        {"retry writes again", "badwrite=2/0/1*1", {MessageAnswer::Retry}, 1, {"2/0 code 3"}, 2, 1},
        {"ignore goes on to the verify, which finds the old bytes",
         "badwrite=2/0/1",
         {MessageAnswer::Ignore, MessageAnswer::Ignore},
         1,
         {"2/0 code 3", "2/0 code 7"},
         1,
         1},
        {"abort stops before the verify",
         "badwrite=2/0/1",
         {MessageAnswer::Abort},
         0,
         {"2/0 code 3"},
         1,
         0},
        {"a failed verify repeats only the verify",
         "badread=2/0/1*1",
         {MessageAnswer::Retry},
         1,
         {"2/0 code 3"},
         1,
         2},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(makeFloppyFile(disk, "-f 1440", 0, folder));
        std::vector<uint8_t> diskBefore = readHostFile(disk);
        RecordingObserver answers;
        answers.diskAnswers = c.answers;
        useSimulatedDrive(disk, c.fault);
        EXPECT_EQ(writeDisk(volume, answers, TransferDrive{0, settings.driveDevice[0]},
                            WriteDiskOptions{0, writeAllTracks, verifyAllTracks,
                                             settings.checkDiskBeforeWrite}),
                  c.result)
            << c.what;
        EXPECT_EQ(answers.questionTexts(), c.questions) << c.what;
        EXPECT_EQ(journalCount(SimulatedRequest::Write, 2, 0), c.writesOfTrack) << c.what;
        EXPECT_EQ(journalCount(SimulatedRequest::Read, 2, 0), c.readsOfTrack) << c.what;
        std::vector<uint8_t> after = readHostFile(disk);
        // Cylinder 2, head 0 is track 2 * 2 + 0 = 4, so it begins at byte 36864.
        uint32_t track = 4 * track1440;
        if (c.result) {
            // Retry means that the track holds the new bytes in the end, whether the write or the
            // verify was repeated. Ignore is given to a lasting write fault, so there the old
            // bytes stay.
            bool written = c.answers.front() == MessageAnswer::Retry;
            EXPECT_TRUE(std::equal(after.begin() + track, after.begin() + track + track1440,
                                   (written ? image : diskBefore).begin() + track))
                << c.what;
            // Whatever was answered for the faulty track, the tracks after it must be written once
            // the run goes on.
            EXPECT_TRUE(std::equal(after.begin() + track + track1440, after.end(),
                                   image.begin() + track + track1440))
                << c.what;
        } else {
            // Four whole tracks and the one failed attempt; after Abort no later track is tried.
            EXPECT_EQ(journalTracks(SimulatedRequest::Write).size(), 5u) << c.what;
        }
        expectImageUntouched();
    }
}

TEST_F(DiskWriteTest, OnlyTheVeryFirstWriteGetsASilentSecondTry) {
    useSimulatedDrive(disk, "protect");
    // The answers go to the write of 0/0, the verify of 0/0 and the write of 0/1, in that order.
    observer.diskAnswers = {MessageAnswer::Ignore, MessageAnswer::Ignore, MessageAnswer::Abort};
    EXPECT_FALSE(writeDisk(
        volume, observer, TransferDrive{0, settings.driveDevice[0]},
        WriteDiskOptions{0, writeAllTracks, verifyFirstCylinders, settings.checkDiskBeforeWrite}));
    // The verify after the ignored write finds the disk's own boot sector.
    EXPECT_EQ(observer.questionTexts(),
              (std::vector<std::string>{"0/0 code 3", "0/0 code 7", "0/1 code 3"}));
    // Two writes but one question about them: the first failure is retried without asking. Track
    // 0/1 fails on a single attempt and asks at once.
    EXPECT_EQ(journalCount(SimulatedRequest::Write, 0, 0), 2u);
    EXPECT_EQ(journalCount(SimulatedRequest::Write, 0, 1), 1u);
}

TEST_F(DiskWriteTest, OnlyTheVeryFirstFormatGetsASilentSecondTry) {
    // A protected disk refuses every format at the drive, so the attempts can be counted.
    useSimulatedDrive(disk, "protect");
    // An ignored format goes on to the write, and an ignored write to the verify, so track 0/0
    // alone uses three answers; the fourth ends the run at the format of 0/1.
    observer.diskAnswers = {MessageAnswer::Ignore, MessageAnswer::Ignore, MessageAnswer::Ignore,
                            MessageAnswer::Abort};
    EXPECT_FALSE(writeDisk(volume, observer, TransferDrive{0, settings.driveDevice[0]},
                           WriteDiskOptions{formatTracks, writeAllTracks, verifyAllTracks,
                                            settings.checkDiskBeforeWrite}));
    EXPECT_EQ(observer.questionTexts(),
              (std::vector<std::string>{"0/0 code 4", "0/0 code 3", "0/0 code 7", "0/1 code 4"}));
    // The code tells which step failed and the cause tells why: format (4) and write (3) have
    // different codes here but the same cause, write protection.
    std::vector<Failure> causes;
    for (const auto& question : observer.questions)
        causes.push_back(question.cause);
    EXPECT_EQ(causes, (std::vector<Failure>{Failure::writeProtected, Failure::writeProtected,
                                            Failure::contentDiffers, Failure::writeProtected}));
    // The journal shows the silent repeat, which the questions can't: two format requests for 0/0
    // against one for 0/1.
    EXPECT_EQ(journalCount(SimulatedRequest::Format, 0, 0), 2u);
    EXPECT_EQ(journalCount(SimulatedRequest::Format, 0, 1), 1u);
}

TEST_F(DiskWriteTest, CompareReportsTheChangedTrackOnly) {
    std::vector<uint8_t> changed = image;
    // Cylinder 10, head 1 is track 21 and begins at byte 193536. The byte changed below lies 700
    // further on, inside that track, and XOR with a value other than zero is sure to change it.
    uint32_t track = (10 * 2 + 1) * track1440;
    changed[track + 700] ^= 0x5A;
    writeHostFile(disk, changed);
    useSimulatedDrive(disk);
    // One question is expected. The spare answers let a wrong extra mismatch show up in the list
    // instead of ending the compare early.
    observer.diskAnswers.assign(5, MessageAnswer::Ignore);
    // Writing nothing and verifying all tracks makes a compare. An ignored difference still
    // returns true, so the result alone doesn't say that disk and image are equal: the questions
    // do.
    EXPECT_TRUE(writeDisk(
        volume, observer, TransferDrive{0, settings.driveDevice[0]},
        WriteDiskOptions{0, writeNothing, verifyAllTracks, settings.checkDiskBeforeWrite}));
    EXPECT_EQ(observer.questionTexts(), (std::vector<std::string>{"10/1 code 7"}));
    // A compare doesn't put up the "Writing disk" caption.
    EXPECT_EQ(observer.caption, "");
    EXPECT_TRUE(journalTracks(SimulatedRequest::Write).empty());
    EXPECT_EQ(readHostFile(disk), changed);
    expectImageUntouched();
}

TEST_F(DiskWriteTest, NonEmptyDiskAsksBeforeItIsOverwritten) {
    std::string full = folder.file("full.img");
    struct Case {
        const char* what;
        bool check;
        uint32_t format;
        MessageAnswer answer;
        // These are separate because the disk is also written when nothing was asked: in the last
        // case the answer is No, but it is never used.
        bool asked, written;
    };
    const Case cases[] = {
        {"No keeps the disk", true, 0, MessageAnswer::No, true, false},
        {"Yes writes", true, 0, MessageAnswer::Yes, true, true},
        {"format-and-write asks too", true, formatTracks, MessageAnswer::No, true, false},
        {"the preference off writes at once", false, 0, MessageAnswer::No, false, true},
    };
    for (const Case& c : cases) {
        // Made again for each case, as a case that writes leaves the image on the disk.
        ASSERT_TRUE(makeFloppyFile(full, "-f 1440", 5000, folder, 7));
        std::vector<uint8_t> diskBefore = readHostFile(full);
        settings.checkDiskBeforeWrite = c.check;
        RecordingObserver answers;
        answers.yesNoAnswer = c.answer;
        useSimulatedDrive(full);
        uint32_t result = writeDisk(volume, answers, TransferDrive{0, settings.driveDevice[0]},
                                    WriteDiskOptions{c.format, writeAllTracks, verifyAllTracks,
                                                     settings.checkDiskBeforeWrite});
        // Refusing to overwrite counts as a write that didn't happen: the result is 0 and the disk
        // keeps every byte, also when formatting was chosen.
        EXPECT_EQ(result, c.written ? 1u : 0u) << c.what;
        EXPECT_EQ(answers.messages, c.asked ? std::vector<uint32_t>{1038} : std::vector<uint32_t>{})
            << c.what;
        EXPECT_EQ(readHostFile(full), c.written ? image : diskBefore) << c.what;
    }
}

TEST_F(DiskWriteTest, OnlyDisksThatMayHoldFilesAreAskedAbout) {
    std::vector<uint8_t> badClustersOnly = readHostFile(disk);
    // Entries 2 and 3 marked bad (0xFF7 0xFF7 packed into F7 7F FF) in the first FAT.
    badClustersOnly[512 + 3] = 0xF7;
    // FAT12 packs two entries into three bytes, so entries 2 and 3 begin at byte 3 of the FAT. The
    // low half of this byte completes entry 2, and its high half begins entry 3.
    badClustersOnly[512 + 4] = 0x7F;
    badClustersOnly[512 + 5] = 0xFF;
    // 0xF6 is the usual filler of a formatted track, so a disk full of it has no boot sector but
    // also nothing to lose.
    std::vector<uint8_t> formatted(bytes1440, 0xF6);
    std::vector<uint8_t> foreign(bytes1440, 0x00);
    foreign[0] = 0x4C; // no FAT boot sector, but something is on it
    struct Case {
        const char* what;
        std::vector<uint8_t> disk;
        bool asked;
    };
    const Case cases[] = {
        {"bad-cluster marks are not files", badClustersOnly, false},
        {"a freshly formatted disk", formatted, false},
        {"a disk without a FAT12 file system", foreign, true},
    };
    for (const Case& c : cases) {
        writeHostFile(disk, c.disk);
        RecordingObserver answers;
        // No ends the run where the question comes. The two disks that raise no question are
        // formatted and written, so the disk file is filled anew for each case.
        answers.yesNoAnswer = MessageAnswer::No;
        useSimulatedDrive(disk);
        // Only the question is tested here, so the result is not looked at.
        writeDisk(volume, answers, TransferDrive{0, settings.driveDevice[0]},
                  WriteDiskOptions{formatTracks, writeAllTracks, verifyAllTracks,
                                   settings.checkDiskBeforeWrite});
        EXPECT_EQ(answers.messages, c.asked ? std::vector<uint32_t>{1038} : std::vector<uint32_t>{})
            << c.what;
    }
}

TEST_F(DiskWriteTest, ImagesWithoutAUsableLayoutAreRefusedBeforeTheDialog) {
    struct Case {
        const char* what;
        uint32_t offset;
        uint16_t value;
        bool zeroMessage; // the "zero" line and why; otherwise the tracks are too long
        // The default is the 1.44 MB count. The case with 257 heads needs more: one cylinder would
        // have 257 * 18 = 4626 sectors, and with 2880 the disk would be refused for being shorter
        // than that.
        uint16_t totalSectors = 2880;
    };
    // Offsets in the boot sector: 11 holds the bytes per sector, 19 the total sectors, 24 the
    // sectors per track and 26 the heads. 22 sectors make a track of 11264 bytes.
    const Case cases[] = {
        {"no heads", 26, 0, true},
        {"1024-byte sectors", 11, 1024, true},
        {"22 sectors per track", 24, 22, false},
        // 14 cylinders, but the drive's record holds 8 bits of heads: 257 would be 1.
        {"more heads than the drive can address", 26, 257, true, 65535},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = image;
        writeLe16(bytes.data() + c.offset, c.value);
        writeLe16(bytes.data() + 19, c.totalSectors);
        // The boot sector is built from the unchanged image each time and overwrites that of the
        // case before, so the faults don't pile up.
        volume.writeBytes(0, 512, bytes.data());
        RecordingObserver answers;
        useSimulatedDrive(disk);
        EXPECT_FALSE(writeDisk(
            volume, answers, TransferDrive{0, settings.driveDevice[0]},
            WriteDiskOptions{0, writeAllTracks, verifyAllTracks, settings.checkDiskBeforeWrite}))
            << c.what;
        EXPECT_EQ(answers.opened, 0) << c.what;
        // A refused layout is said with its reason.
        ASSERT_EQ(answers.messageTexts.size(), 1u) << c.what;
        const char* start = c.zeroMessage
                                ? "zero\nThe image's boot sector gives no layout that can be read: "
                                : "The tracks are longer than a transfer can hold: ";
        // rfind() with position 0 can match only at the very start, so this checks how the message
        // begins and leaves the reason after it open.
        EXPECT_EQ(answers.messageTexts[0].rfind(start, 0), 0u) << answers.messageTexts[0];
        // The image's own layout is checked before the drive is used, so not even a read is
        // recorded.
        EXPECT_TRUE(simulatedDriveJournal().empty()) << c.what;
    }
    // An empty volume has no layout to write by, so the write fails here as well.
    volume.clear();
    EXPECT_FALSE(writeDisk(
        volume, observer, TransferDrive{0, settings.driveDevice[0]},
        WriteDiskOptions{0, writeAllTracks, verifyAllTracks, settings.checkDiskBeforeWrite}))
        << "no image";
}

} // namespace
