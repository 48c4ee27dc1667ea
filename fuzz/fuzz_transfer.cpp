// SPDX-License-Identifier: GPL-3.0-or-later
// A disk read and a disk write through the simulated drive: a disk made of the input's
// image, a drive and faults decoded from the input (bad sectors, a write-protected,
// missing, unformatted or removed disk, lost writes) and scripted answers to the
// questions. Neither may crash or hang; the progress closes once it opened. A read that
// fails leaves the volume empty; one where no drive step failed holds the disk's bytes
// (tracks not in use filled, when only those in use are read). A write never changes
// the volume, a compare never changes the disk, and a write where no step failed leaves
// the disk holding the image.
//
// The input: the drive's and the transfers' choices (below), then the disk's first bytes;
// the rest of the disk, up to the size its boot sector gives, reads as freshly formatted.

#include "floppy/disk_transfer.h"
#include "floppy/read_record.h"
#include "floppy/simulated_floppy_driver.h"
#include "image/image_file.h"
#include "image/memory_image.h"

#include "fuzz_support.h"
#include "volume_checks.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t maxQuestions = 40;

class ScriptedObserver : public TransferObserver {
  public:
    // The answers to disk errors (at least one), the answer to Yes/No questions, and the
    // pump (counted from 1, 0 for none) on which Cancel is pressed.
    explicit ScriptedObserver(FuzzInput& input) : answers(input.text(8)) {
        if (answers.empty()) answers = "\x02";
        yesNo = input.byte() & 1 ? MessageAnswer::Yes : MessageAnswer::No;
        cancelAtPump = input.byte();
    }

    MessageAnswer showMessage(uint32_t, const std::string&, MessageButtons buttons) override {
        return buttons == MessageButtons::YesNo ? yesNo : MessageAnswer::Ok;
    }
    // Retry, Ignore or Abort as the script says; Abort once it runs out, so that a step
    // that always fails can't be retried for ever.
    MessageAnswer askDiskError(uint32_t, uint32_t, uint8_t, const Result&) override {
        if (questions >= maxQuestions) return MessageAnswer::Abort;
        const uint8_t next = uint8_t(answers[questions++ % answers.size()]);
        return next % 3 == 0   ? MessageAnswer::Retry
               : next % 3 == 1 ? MessageAnswer::Ignore
                               : MessageAnswer::Abort;
    }
    void openProgress(const std::string&, uint32_t) override { ++opened; }
    void setProgressLine(uint32_t, const std::string&) override {}
    void showProgress(uint32_t percent, char) override {
        FUZZ_CHECK(percent < 100, "the gauge showed " + std::to_string(percent) + " %");
    }
    void closeProgress() override { ++closed; }
    void pumpEvents() override {
        if (++pumps == cancelAtPump) stopRequested = 1;
    }

    void checkClosed(const char* transfer) const {
        FUZZ_CHECK(opened <= 1 && closed == opened,
                   std::string(transfer) + ": the progress opened " + std::to_string(opened) +
                       " times and closed " + std::to_string(closed));
    }

  private:
    std::string answers;
    MessageAnswer yesNo;
    uint32_t cancelAtPump;
    uint32_t questions = 0;
    uint32_t pumps = 0;
    int opened = 0, closed = 0;
};

// The drive's options after "sim:FILE": a drive type, flags and up to three bad
// sectors. faulty tells whether any of them can make a step fail or lose a write.
std::string driveOptions(FuzzInput& input, bool& faulty) {
    static const char* const types[] = {"360", "1200", "720", "1440", "2880"};
    std::string options = std::string(",type=") + types[input.byte() % 5];
    const uint8_t flags = input.byte();
    if (flags & 1) options += ",standard";
    if (flags & 2) options += ",protect";
    if (flags & 4) options += ",unformatted";
    if (flags & 8) options += ",losewrites";
    if ((flags & 0x30) == 0x30) options += ",nodisk";
    if (flags & 0x40) options += ",removeafter=" + std::to_string(input.byte());
    const uint32_t faults = input.byte() % 4;
    for (uint32_t i = 0; i < faults; ++i) {
        const uint8_t cylinder = input.byte() % 84, head = input.byte() % 2,
                      sector = input.byte() % 22, times = input.byte();
        options += std::string(times & 0x80 ? ",badwrite=" : ",badread=") +
                   std::to_string(cylinder) + "/" + std::to_string(head) + "/" +
                   std::to_string(sector);
        if (times & 0x7F) options += "*" + std::to_string(times & 0x7F);
    }
    faulty = (flags & 0x4E) || (flags & 0x30) == 0x30 || faults > 0;
    return options;
}

void readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    FUZZ_CHECK(::fstat(fd, &info) == 0, path);
    bytes.resize(size_t(info.st_size));
    FUZZ_CHECK(::pread(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()), path);
    ::close(fd);
}

bool everyStepSucceeded() {
    for (const SimulatedOperation& operation : simulatedDriveJournal())
        if (!operation.succeeded) return false;
    return true;
}

// Kept from input to input: large allocations are slow under the sanitizers.
std::vector<uint8_t> disk, image, before, after;

void read(FuzzInput& input, const std::string& diskPath, MemoryImage& volume) {
    bool faulty = false;
    const std::string device = "sim:" + diskPath + driveOptions(input, faulty);
    const uint8_t choices = input.byte();
    ReadDiskOptions options;
    options.readMode = choices & 1 ? readUsedTracks : readAllTracks;
    options.salvage = choices & 2;
    ReadRecord record;
    if (choices & 4) options.record = &record;
    ScriptedObserver observer(input);

    simulatedDriveJournal().clear();
    const bool read = readDisk(volume, observer, TransferDrive{0, device}, options);
    observer.checkClosed("read");
    if (!read) {
        // With a record, a stopped read keeps what it read, as long as its map.
        if (!options.record)
            FUZZ_CHECK(!volume.isPresent(), "a failed read left an image");
        else if (volume.isPresent()) {
            FUZZ_CHECK(uint64_t(record.map.sectorCount()) * 512 == volume.size(),
                       "a stopped read kept an image its map does not cover");
            FUZZ_CHECK(record.map.count(SectorState::good) > 0,
                       "a stopped read that read nothing kept an image");
        }
        return;
    }
    FUZZ_CHECK(volume.isPresent() && volume.size() > 0, "a read stored no image");
    if (options.record)
        FUZZ_CHECK(uint64_t(record.map.sectorCount()) * 512 == volume.size(),
                   "the sector map is not the disk's size");
    if (faulty || !everyStepSucceeded()) return;
    readFile(diskPath, disk);
    readWholeImage(volume, image);
    FUZZ_CHECK(image.size() <= disk.size(), "an image larger than the disk");
    if (options.readMode == readAllTracks) {
        FUZZ_CHECK(std::equal(image.begin(), image.end(), disk.begin()),
                   "the image differs from the disk");
        if (options.record) FUZZ_CHECK(record.map.complete(), "a whole read left sectors unread");
        return;
    }
    // Only the tracks in use are read; the others hold the unwritten byte.
    for (size_t sector = 0; sector < image.size() / 512; ++sector) {
        const uint8_t* got = image.data() + sector * 512;
        const bool same = std::memcmp(got, disk.data() + sector * 512, 512) == 0;
        const bool filled = std::all_of(got, got + 512, [](uint8_t b) { return b == 0xF6; });
        FUZZ_CHECK(same || filled,
                   "sector " + std::to_string(sector) + " is neither read nor filled");
    }
}

void write(FuzzInput& input, const std::string& diskPath, FatVolume& volume) {
    bool faulty = false;
    const std::string device = "sim:" + diskPath + driveOptions(input, faulty);
    const uint8_t choices = input.byte();
    WriteDiskOptions options;
    options.format = choices & 1 ? formatTracks : 0;
    options.writeMode = (choices >> 1 & 3) % 3; // writeNothing, writeUsedTracks, writeAllTracks
    options.verifyMode = (choices >> 3 & 3) % 3;
    options.checkDiskBeforeWrite = choices & 0x20;
    std::vector<uint32_t> damaged;
    if (choices & 0x40) options.damagedSectors = &damaged;
    const bool compare = options.writeMode == writeNothing && options.format == 0;
    ScriptedObserver observer(input);

    readWholeImage(volume, before);
    readFile(diskPath, disk);
    simulatedDriveJournal().clear();
    const bool written = writeDisk(volume, observer, TransferDrive{1, device}, options);
    observer.checkClosed("write");
    readWholeImage(volume, after);
    FUZZ_CHECK(after == before, "a write changed the image");
    readFile(diskPath, image);
    for (uint32_t sector : damaged)
        FUZZ_CHECK(sector < before.size() / 512,
                   "damaged sector " + std::to_string(sector) + " past the image");
    if (compare) {
        FUZZ_CHECK(image == disk, "a compare changed the disk");
        for (const SimulatedOperation& operation : simulatedDriveJournal())
            FUZZ_CHECK(operation.request != SimulatedRequest::Write &&
                           operation.request != SimulatedRequest::Format,
                       "a compare wrote to the disk");
        return;
    }
    if (!written || faulty || !everyStepSucceeded() || options.writeMode != writeAllTracks) return;
    FUZZ_CHECK(image.size() >= before.size() &&
                   std::equal(before.begin(), before.end(), image.begin()),
               "the disk differs from the image after a write");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string script = input.text(64);
    const std::vector<uint8_t> start = input.rest();
    FuzzInput choices(reinterpret_cast<const uint8_t*>(script.data()), script.size());

    // The disk: the input's bytes, then formatted sectors up to the boot sector's size.
    const std::string diskPath = fuzzScratchFolder() + "/disk.img";
    writeFuzzDisk(start, diskPath, disk);

    MemoryImage volume;
    read(choices, diskPath, volume);
    // What is written: the volume read, or else the disk loaded as an image file.
    if (!volume.isPresent() && !readImageFile(volume, diskPath)) return 0;
    // To a second disk, or back onto the first.
    const bool sameDisk = choices.byte() & 1;
    const std::string target = sameDisk ? diskPath : fuzzScratchFolder() + "/target.img";
    if (!sameDisk) {
        // Freshly formatted, or a new file.
        after.assign(choices.byte() & 1 ? 0 : volume.size(), 0xF6);
        writeWholeFile(target, after.data(), after.size());
    }
    write(choices, target, volume);
    return 0;
}
