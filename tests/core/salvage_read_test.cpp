// SPDX-License-Identifier: GPL-3.0-or-later
// Reads of a damaged disk that keep what it still holds: salvage sector by sector, the
// sector map and the record of the read, a later run that reads only what is missing,
// and the names of what damaged sectors hold.

#include "floppy/read_record.h"
#include "image/damage_names.h"
#include "image/image_file.h"
#include "image/memory_image.h"
#include "platform/code_page.h"

#include "core/image_builder.h"
#include "floppy_test_support.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t sectorsPerTrack = 18;

// Turns a disk address into a sector number in the image. Cylinders and heads count from 0,
// sectors from 1, hence the - 1: 10/0/3 is (10 * 2 + 0) * 18 + 3 - 1 = 362, and 41/1/18 is 1511.
uint32_t sectorNumber(uint32_t cylinder, uint32_t head, uint32_t sector) {
    return (cylinder * 2 + head) * sectorsPerTrack + sector - 1;
}

// Each test reads disk through a simulated drive whose faults it chooses, answers the error
// questions through observer and compares volume with source, the bytes of the same file read
// directly.
class SalvageReadTest : public testing::Test {
  protected:
    void SetUp() override {
        // settings outlives the test, so the drive's device is put back in TearDown.
        savedDevice = settings.driveDevice[0];
        disk = folder.file("disk.img");
        ASSERT_TRUE(makeFloppyFile(disk, "-f 1440", 300000, folder));
        source = readHostFile(disk);
    }
    void TearDown() override { settings.driveDevice[0] = savedDevice; }

    // faults names failing sectors as cylinder/head/sector; with *n the failure ends after n
    // tries. The simulated drive must be set up first, because the device is taken from settings
    // right after. record is filled during the read.
    bool read(const std::string& faults, bool salvage, ReadRecord& record) {
        useSimulatedDrive(disk, faults);
        ReadDiskOptions options{readAllTracks, salvage, &record};
        return readDisk(volume, observer, {0, settings.driveDevice[0]}, options);
    }
    std::vector<uint8_t> sector(uint32_t number) {
        std::vector<uint8_t> bytes(512);
        volume.readBytes(number * 512, 512, bytes.data());
        return bytes;
    }
    std::vector<uint8_t> sourceSector(uint32_t number) {
        return {source.begin() + number * 512, source.begin() + (number + 1) * 512};
    }

    ScratchFolder folder;
    std::string savedDevice;
    std::string disk;
    std::vector<uint8_t> source;
    MemoryImage volume;
    RecordingObserver observer;
};

TEST_F(SalvageReadTest, KeepsEveryGoodSectorAndMarksExactlyTheBadOnes) {
    const std::vector<uint32_t> bad = {sectorNumber(10, 0, 3), sectorNumber(10, 0, 4),
                                       sectorNumber(41, 1, 18)};
    // One answer per question, in order: track 10/0 asks once although two of its sectors are bad;
    // track 41/1 is retried, fails again and is then ignored.
    observer.diskAnswers = {MessageAnswer::Ignore, MessageAnswer::Retry, MessageAnswer::Ignore};
    ReadRecord record;
    ASSERT_TRUE(read("badread=10/0/3,badread=10/0/4,badread=41/1/18", true, record));
    ASSERT_EQ(volume.size(), source.size());
    ASSERT_EQ(record.map.sectorCount(), 2880u);
    for (uint32_t s = 0; s < 2880; ++s) {
        bool isBad = std::find(bad.begin(), bad.end(), s) != bad.end();
        ASSERT_EQ(record.map.state(s), isBad ? SectorState::bad : SectorState::good) << s;
        if (isBad)
            ASSERT_TRUE(isUnreadableSectorFill(sector(s).data())) << s;
        else
            ASSERT_EQ(sector(s), sourceSector(s)) << s;
    }

    // Each track's outcome and each question with its answer, in order.
    auto has = [&](const std::string& line) {
        return std::find(record.events.begin(), record.events.end(), line) != record.events.end();
    };
    EXPECT_TRUE(has("cylinder 0, head 0: read first time"));
    // The sectors in brackets are numbered within the track, from 1, not within the image.
    EXPECT_TRUE(has("cylinder 10, head 0: unreadable whole, ignored; read sector by sector: 2 "
                    "of 18 sectors unreadable (3, 4), filled with the unreadable-sector pattern"));
    EXPECT_TRUE(has("question: Disk error n.3 on track 41, head 1 / The track is damaged or not "
                    "formatted in this layout. -> Retry"));
    EXPECT_EQ(record.layout, "80 cylinders, 2 heads, 18 sectors of 512 bytes per track");
}

TEST_F(SalvageReadTest, WithoutSalvageAnIgnoredTrackIsBadWholeAndKeptAsTheReadLeftIt) {
    observer.diskAnswers = {MessageAnswer::Ignore};
    ReadRecord record;
    ASSERT_TRUE(read("badread=10/0/3", false, record));
    // One failing sector marks all 18 of its track, because without salvage nothing tells which of
    // the others were read.
    EXPECT_EQ(record.map.count(SectorState::bad), sectorsPerTrack);
    EXPECT_EQ(record.map.state(sectorNumber(10, 0, 1)), SectorState::bad);
    EXPECT_FALSE(isUnreadableSectorFill(sector(sectorNumber(10, 0, 3)).data()));
}

// However a read is stopped, what it read is kept with a map that says so, and a resume
// completes it.
TEST_F(SalvageReadTest, AStoppedReadKeepsWhatItReadForAResume) {
    struct Case {
        const char* what;
        std::string faults;
        uint32_t cancelAtPump;
        std::deque<MessageAnswer> answers;
        uint32_t goodTracks;
    };
    const Case cases[] = {
        {"cancel", "", 21, {}, 21},
        {"abort at a bad track", "badread=30/1/4", 0, {MessageAnswer::Abort}, 61},
        {"the disk taken out",
         "removeafter=9",
         0,
         {MessageAnswer::Retry, MessageAnswer::Abort},
         10},
    };
    for (const Case& c : cases) {
        volume.clear();
        observer = RecordingObserver();
        observer.cancelAtPump = c.cancelAtPump;
        observer.diskAnswers = c.answers;
        ReadRecord record;
        EXPECT_FALSE(read(c.faults, true, record)) << c.what;
        ASSERT_EQ(volume.isPresent(), 1u) << c.what;
        ASSERT_EQ(volume.size(), source.size()) << c.what;
        const uint32_t goodSectors = c.goodTracks * sectorsPerTrack;
        EXPECT_EQ(record.map.count(SectorState::good), goodSectors) << c.what;
        EXPECT_EQ(record.map.count(SectorState::untried), 2880 - goodSectors) << c.what;
        for (uint32_t s = 0; s < goodSectors; ++s)
            ASSERT_EQ(sector(s), sourceSector(s)) << c.what << " " << s;
        EXPECT_EQ(sector(goodSectors), std::vector<uint8_t>(512, 0xF6)) << c.what;
        EXPECT_EQ(record.events.back(), "the read was stopped: " + std::to_string(goodSectors) +
                                            " of 2880 sectors read are kept; the others are not "
                                            "tried yet")
            << c.what;

        useSimulatedDrive(disk);
        ASSERT_TRUE(resumeRead(volume, observer, {0, settings.driveDevice[0]}, record)) << c.what;
        std::vector<uint8_t> bytes(source.size());
        volume.readBytes(0, uint32_t(bytes.size()), bytes.data());
        EXPECT_TRUE(bytes == source) << c.what;
    }
}

// A disk whose boot sector is lost is read in the layout given; the boot sector is bad in
// the map and holds the unreadable-sector pattern, everything else is the disk's.
TEST_F(SalvageReadTest, ADiskWithoutItsBootSectorIsReadInTheLayoutGiven) {
    observer.diskAnswers = {MessageAnswer::Ignore, MessageAnswer::Ignore};
    ReadRecord record;
    useSimulatedDrive(disk, "badread=0/0/1");
    ReadDiskOptions options{readAllTracks, true, &record};
    options.layoutRowIfBootUnreadable = 13; // 1.44 MB
    ASSERT_TRUE(readDisk(volume, observer, {0, settings.driveDevice[0]}, options));
    ASSERT_EQ(volume.size(), source.size());
    EXPECT_EQ(record.map.count(SectorState::bad), 1u);
    EXPECT_EQ(record.map.state(0), SectorState::bad);
    EXPECT_TRUE(isUnreadableSectorFill(sector(0).data()));
    for (uint32_t s = 1; s < 2880; ++s)
        ASSERT_EQ(sector(s), sourceSector(s)) << s;

    // Without a layout the read ends with nothing stored, as before.
    volume.clear();
    observer = RecordingObserver();
    observer.diskAnswers = {MessageAnswer::Ignore};
    ReadRecord none;
    EXPECT_FALSE(read("badread=0/0/1", true, none));
    EXPECT_EQ(volume.size(), 0u);
}

TEST_F(SalvageReadTest, ResumeReadsOnlyTheMissingSectorsAndCompletesTheImage) {
    observer.diskAnswers = {MessageAnswer::Ignore, MessageAnswer::Ignore};
    ReadRecord first;
    // Sector 2 fails the track read and both tries of the salvage, then reads.
    ASSERT_TRUE(read("badread=0/0/2*3,badread=50/1/7", true, first));
    ASSERT_EQ(first.map.count(SectorState::bad), 2u);
    // And the boot sector is lost too (a first read can't go on without it): the resume
    // must find the layout anyway.
    first.map.set(0, 1, SectorState::bad);

    // Saved and loaded again, as a later run has it.
    std::string image = folder.file("out.img");
    ASSERT_TRUE(saveImageFile(volume, image, 0));
    std::string mapText = first.map.mapfileText({}, true);
    MemoryImage later;
    std::vector<uint8_t> saved = readHostFile(image);
    fillUnreadableSector(saved.data());
    ASSERT_TRUE(later.writeBytes(0, uint32_t(saved.size()), saved.data()));
    later.markPresent();

    ReadRecord resumed;
    ASSERT_TRUE(parseMapfile(mapText, resumed.map));
    useSimulatedDrive(disk);
    Result result = resumeRead(later, observer, {0, settings.driveDevice[0]}, resumed);
    ASSERT_TRUE(result) << failureText(result);
    EXPECT_TRUE(resumed.map.complete());
    std::vector<uint8_t> bytes(source.size());
    ASSERT_TRUE(later.readBytes(0, uint32_t(bytes.size()), bytes.data()));
    EXPECT_TRUE(bytes == source);
    // One sector at a time: the boot sector and the first other sector read before, to
    // check that this is the same disk, then the three missing ones.
    size_t reads = 0;
    for (const SimulatedOperation& op : simulatedDriveJournal())
        if (op.request == SimulatedRequest::Read) {
            ++reads;
            EXPECT_EQ(op.sectorCount, 1u);
        }
    EXPECT_EQ(reads, 5u);
}

TEST_F(SalvageReadTest, ResumeRefusesAMapOrImageLongerThanTheDisk) {
    // The image's boot sector gives the layout: 2880 sectors.
    std::vector<uint8_t> doubled = source;
    doubled.insert(doubled.end(), source.begin(), source.end());
    const struct {
        const char* what;
        std::vector<uint8_t> image;
        uint32_t mapSectors;
        uint32_t badSector;
        const char* detail;
    } cases[] = {
        {"a longer map", source, 5760, 4000, "the map covers 5760, the image 1474560 bytes"},
        {"a longer image", doubled, 2880, 2000, "the map covers 2880, the image 2949120 bytes"}};
    for (const auto& c : cases) {
        volume.clear();
        volume.writeBytes(0, uint32_t(c.image.size()), c.image.data());
        volume.markPresent();
        ReadRecord record;
        record.map = SectorMap(c.mapSectors, SectorState::good);
        record.map.set(c.badSector, 1, SectorState::bad);
        useSimulatedDrive(disk);
        Result result = resumeRead(volume, observer, {0, settings.driveDevice[0]}, record);
        EXPECT_EQ(result.failure, Failure::badSectorMap) << c.what;
        EXPECT_NE(result.detail.find(c.detail), std::string::npos) << result.detail;
        EXPECT_TRUE(simulatedDriveJournal().empty()) << c.what;
        std::vector<uint8_t> bytes(c.image.size());
        volume.readBytes(0, uint32_t(bytes.size()), bytes.data());
        EXPECT_TRUE(bytes == c.image) << c.what;
    }
}

// An interrupted run of another tool leaves a map that ends early and an image shorter
// than the map: what neither holds is simply not read yet.
TEST_F(SalvageReadTest, ResumeTakesAShortMapAndAShortImageAsTheyAre) {
    const uint32_t imageBytes = 100 * 512 + 100; // ends inside sector 100
    volume.writeBytes(0, imageBytes, source.data());
    volume.markPresent();
    ReadRecord record;
    // The map claims 1000 sectors read; the image holds 100 of them whole.
    ASSERT_TRUE(parseMapfile("0x0 ? 1\n0x0 0x7D000 +\n", record.map));
    useSimulatedDrive(disk);
    Result result = resumeRead(volume, observer, {0, settings.driveDevice[0]}, record);
    ASSERT_TRUE(result) << failureText(result);
    EXPECT_TRUE(record.map.complete());
    ASSERT_EQ(volume.size(), source.size());
    std::vector<uint8_t> bytes(source.size());
    volume.readBytes(0, uint32_t(bytes.size()), bytes.data());
    EXPECT_TRUE(bytes == source);
    // The boot sector once to check the disk, then every sector the image lacks.
    EXPECT_EQ(journalTracks(SimulatedRequest::Read).size(), 1u + 2880 - 100);
}

// An empty drive, or a disk taken out during the run, is no damage: the sectors it
// could not try stay not tried, and what was read before the disk went is kept.
TEST_F(SalvageReadTest, AResumeWithoutADiskLeavesTheSectorsNotTried) {
    const struct {
        const char* faults;
        uint32_t readSectors; // sectors the run reads before the disk is gone
    } cases[] = {{"nodisk", 0}, {"removeafter=3", 4 * 18}};
    for (const auto& c : cases) {
        volume.clear();
        ReadRecord record;
        ASSERT_TRUE(parseMapfile("0x0 ? 1\n0x0 0x168000 ?\n", record.map));
        useSimulatedDrive(disk, c.faults);
        Result result = resumeRead(volume, observer, {0, settings.driveDevice[0]}, record);
        EXPECT_EQ(result.failure, Failure::cancelled) << c.faults;
        EXPECT_EQ(record.map.count(SectorState::bad), 0u) << c.faults;
        EXPECT_EQ(record.map.count(SectorState::good), c.readSectors) << c.faults;
        EXPECT_EQ(record.map.count(SectorState::untried), 2880 - c.readSectors) << c.faults;
        std::vector<uint8_t> bytes(c.readSectors * 512);
        volume.readBytes(0, uint32_t(bytes.size()), bytes.data());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), source.begin())) << c.faults;
    }
}

// A resume reads nothing from a disk other than the one the image came from.
TEST_F(SalvageReadTest, ResumeRefusesAnotherDiskNamingWhatDiffers) {
    std::vector<uint8_t> image = source;
    fillUnreadableSector(image.data() + sectorNumber(20, 1, 5) * 512);
    SectorMap map(2880, SectorState::good);
    map.set(sectorNumber(20, 1, 5), 1, SectorState::bad);
    auto resumeFrom = [&](const std::vector<uint8_t>& imageBytes, const std::string& diskFile) {
        volume.clear();
        volume.writeBytes(0, uint32_t(imageBytes.size()), imageBytes.data());
        volume.markPresent();
        ReadRecord record;
        record.map = map;
        useSimulatedDrive(diskFile);
        return resumeRead(volume, observer, {0, settings.driveDevice[0]}, record);
    };

    // Another disk of the same layout (its own serial) and one of another layout.
    std::string other = folder.file("other.img");
    ASSERT_TRUE(makeFloppyFile(other, "-f 1440 -N 12345678", 300000, folder, 7));
    std::string smaller = folder.file("smaller.img");
    ASSERT_TRUE(makeFloppyFile(smaller, "-f 720 -N 12345678", 0, folder));
    std::vector<uint8_t> serialed = image;
    const uint8_t serial[4] = {0x0D, 0xF0, 0xAD, 0x8B};
    std::copy(serial, serial + 4, serialed.begin() + 39);
    Result result = resumeFrom(serialed, other);
    EXPECT_EQ(result.failure, Failure::contentDiffers);
    EXPECT_NE(result.detail.find("its volume serial is 1234-5678, the image's 8BAD-F00D"),
              std::string::npos)
        << result.detail;
    // Same serial, another layout.
    std::vector<uint8_t> smallerBoot = readHostFile(smaller);
    std::copy(smallerBoot.begin() + 39, smallerBoot.begin() + 43, serialed.begin() + 39);
    result = resumeFrom(serialed, smaller);
    EXPECT_EQ(result.failure, Failure::contentDiffers);
    EXPECT_NE(result.detail.find("its layout is 80 cylinders, 2 heads, 9 sectors"),
              std::string::npos)
        << result.detail;
    EXPECT_NE(result.detail.find("the image's 80 cylinders, 2 heads, 18 sectors"),
              std::string::npos)
        << result.detail;
    EXPECT_EQ(volume.size(), source.size()) << "the image is left as it was";

    // Without a boot sector in the image the first other sector read before decides.
    std::vector<uint8_t> noBoot = image;
    fillUnreadableSector(noBoot.data());
    map.set(0, 1, SectorState::bad);
    std::vector<uint8_t> changed = source;
    changed[512 + 3] ^= 0xFF;
    std::string changedDisk = folder.file("changed.img");
    writeHostFile(changedDisk, changed);
    result = resumeFrom(noBoot, changedDisk);
    EXPECT_EQ(result.failure, Failure::contentDiffers);
    EXPECT_NE(result.detail.find("its sector 1 differs"), std::string::npos) << result.detail;

    // The disk itself goes on.
    result = resumeFrom(noBoot, disk);
    EXPECT_TRUE(result) << failureText(result);
}

// A disk that can't be read to check it is the image's is refused with the drive's cause:
// an empty drive is no other disk.
TEST_F(SalvageReadTest, AResumeThatCannotCheckTheDiskTellsTheDrivesCause) {
    const struct {
        const char* what;
        bool bootRead;   // the image holds its boot sector
        bool othersRead; // and the sectors after it
        const char* check;
    } cases[] = {
        {"only the boot sector read before", true, false, "the boot sector can't be read again"},
        {"more read before", true, true, "no sector read before can be read again"},
        {"all but the boot sector", false, true, "no sector read before can be read"}};
    for (const auto& c : cases) {
        volume.clear();
        volume.writeBytes(0, uint32_t(source.size()), source.data());
        volume.markPresent();
        ReadRecord record;
        record.map = SectorMap(2880, c.othersRead ? SectorState::good : SectorState::untried);
        record.map.set(0, 1, c.bootRead ? SectorState::good : SectorState::bad);
        const SectorMap before = record.map;
        useSimulatedDrive(disk, "nodisk");
        Result result = resumeRead(volume, observer, {0, settings.driveDevice[0]}, record);
        EXPECT_EQ(result.failure, Failure::noDisk) << c.what << ": " << failureText(result);
        EXPECT_NE(result.detail.find(c.check), std::string::npos)
            << c.what << ": " << result.detail;
        EXPECT_EQ(record.map.mapfileText({}, true), before.mapfileText({}, true)) << c.what;
    }
}

TEST(DamageNamesTest, NamesSystemAreasFilesDirectoriesAndFreeSpace) {
    ScratchFolder folder;
    std::string image = folder.file("names.img");
    ASSERT_EQ(runCommand("mformat -C -f 1440 -i " + shellQuote(image) + " ::"), 0);
    std::string host = folder.file("a.bin");
    writeHostFile(host, std::vector<uint8_t>(1500, 0x41));
    // The order of these commands fixes the cluster numbers below, as each new item takes the next
    // free clusters. 1500 bytes need 3 clusters of 512.
    ASSERT_EQ(runCommand("mmd -i " + shellQuote(image) + " ::GAMES && mcopy -i " +
                         shellQuote(image) + " " + shellQuote(host) +
                         " ::GAMES/ONE.BIN && mcopy -i " + shellQuote(image) + " " +
                         shellQuote(host) + " ::TWO.BIN"),
              0);
    MemoryImage volume;
    ASSERT_TRUE(loadImageFile(volume, image));
    DamageNames names(volume);
    // 1.44 MB: FATs at sectors 1 and 10, root at 19-32, cluster 2 at sector 33; GAMES
    // takes cluster 2, ONE.BIN clusters 3-5, TWO.BIN 6-8.
    struct Case {
        uint32_t sector, count;
        std::vector<std::string> names;
    };
    // A data sector is 33 + cluster - 2: sector 35 is cluster 4, inside ONE.BIN, and 41 is cluster
    // 10, which is free. A range across a border, such as 9 to 10 (end of FAT 1, start of FAT 2),
    // gives both names in disk order; 38 to 39 lies inside one file and gives its name once.
    const Case cases[] = {
        {0, 1, {"boot sector"}},
        {9, 2, {"FAT 1", "FAT 2"}},
        {32, 2, {"root directory", "\\GAMES (directory)"}},
        {35, 1, {"\\GAMES\\ONE.BIN"}},
        {38, 2, {"\\TWO.BIN"}},
        {41, 1, {"free space"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names.namesOf(c.sector * 512, c.count * 512), c.names) << c.sector;
}

// One directory that can't be read names only itself: the files of every other directory
// keep their names (long names with the option), and clusters that may be its files say
// which directory could not be read.
TEST(DamageNamesTest, AnUnreadableDirectoryLeavesTheOthersNamed) {
    ScratchFolder folder;
    std::string image = folder.file("names.img");
    std::string host = folder.file("a.bin");
    writeHostFile(host, std::vector<uint8_t>(1500, 0x41));
    const std::string i = " -i " + shellQuote(image) + " ";
    ASSERT_EQ(runCommand("mformat -C -f 1440" + i + ":: && mmd" + i +
                         "::GAMES '::Long Dir' && mcopy" + i + shellQuote(host) +
                         " ::GAMES/ONE.BIN && mcopy" + i + shellQuote(host) +
                         " '::Long Dir/Long file.bin'"),
              0);
    // GAMES is cluster 2 (sector 33), Long Dir 3, ONE.BIN 4-6 (sectors 35-37), Long
    // file.bin 7-9 (38-40). GAMES's cluster is zeroed: its entries are gone.
    std::vector<uint8_t> bytes = readHostFile(image);
    std::fill_n(bytes.begin() + 33 * 512, 512, 0);
    writeHostFile(image, bytes);
    MemoryImage volume;
    ASSERT_TRUE(loadImageFile(volume, image));
    const std::string unread = "allocated, in no file that could be read (the directory \\GAMES "
                               "can't be read)";
    struct Case {
        uint32_t sector;
        bool longNames;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {33, false, {"\\GAMES (directory, can't be read: it holds no entry)"}},
        {35, false, {unread}},
        {38, false, {"\\LONGDI~1\\LONGFI~1.BIN"}},
        {38, true, {"\\Long Dir\\Long file.bin"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DamageNames(volume, c.longNames).namesOf(c.sector * 512, 512), c.names)
            << c.sector;
}

// A name whose first character is byte 0xE5 is held with 0x05; a damaged sector of it is
// named by its real first character, as the listing shows it.
TEST(DamageNamesTest, NamesAFileByTheFirstByteItsEntryStandsFor) {
    TestImage test;
    test.putRootEntry(0, "\x05ONE    BIN", 0x20, 2, 100);
    test.setFat(2, 0xFFF);
    MemoryImage volume;
    test.loadInto(volume);
    const std::string shown = "\\" + imageTextToDisplay("\xE5ONE.BIN", 8);
    EXPECT_EQ(DamageNames(volume).namesOf(test.clusterOffset(2), 512),
              std::vector<std::string>{shown});
}

} // namespace
