// SPDX-License-Identifier: GPL-3.0-or-later
// A resumed read through the simulated drive: an image and its sector map, both made from
// the input, completed from a disk made of the input's bytes, with drive faults (bad
// sectors, no disk, a disk taken out) and a Cancel. Whatever happens, a sector the map
// marks read is never changed; a resume that is refused changes neither the image nor the
// map; one that succeeds leaves no sector untried, every sector it read holding the
// disk's bytes and every one it could not the unreadable-sector pattern. The map it
// leaves is written and parses to the same sectors again.
//
// The input: the script's length, the script (the drive, the layout given, the image's
// and the map's length, the map's runs, the Cancel), then the disk's first bytes; the
// rest of the disk, up to the size its boot sector gives, reads as freshly formatted.

#include "floppy/disk_transfer.h"
#include "floppy/read_record.h"
#include "floppy/sector_map.h"
#include "floppy/simulated_floppy_driver.h"
#include "image/memory_image.h"
#include "image/new_image.h"
#include "image/on_disk.h"

#include "fuzz_support.h"
#include "volume_checks.h"

#include <algorithm>
#include <cstring>

namespace {

class ScriptedObserver : public TransferObserver {
  public:
    explicit ScriptedObserver(uint32_t cancelAtPump) : cancelAtPump(cancelAtPump) {}

    MessageAnswer showMessage(uint32_t, const std::string&, MessageButtons) override {
        return MessageAnswer::Ok;
    }
    // A resume gives every sector its tries without asking.
    MessageAnswer askDiskError(uint32_t, uint32_t, uint8_t, const Result&) override {
        FUZZ_CHECK(false, "a resume asked about a disk error");
        return MessageAnswer::Abort;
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
    void checkClosed() const {
        FUZZ_CHECK(opened <= 1 && closed == opened,
                   "the progress opened " + std::to_string(opened) + " times and closed " +
                       std::to_string(closed));
    }

  private:
    uint32_t cancelAtPump;
    uint32_t pumps = 0;
    int opened = 0, closed = 0;
};

// "sim:FILE" and the drive's options: a drive type, no disk or one taken out, bad sectors.
std::string device(FuzzInput& input, const std::string& diskPath) {
    static const char* const types[] = {"360", "1200", "720", "1440", "2880"};
    std::string text = "sim:" + diskPath + ",type=" + types[input.byte() % 5];
    const uint8_t flags = input.byte();
    if ((flags & 3) == 3) text += ",nodisk";
    if (flags & 4) text += ",removeafter=" + std::to_string(input.byte());
    const uint32_t faults = input.byte() % 4;
    for (uint32_t i = 0; i < faults; ++i) {
        const uint8_t cylinder = input.byte() % 84, head = input.byte() % 2,
                      sector = input.byte() % 22, times = input.byte() & 0x7F;
        text += ",badread=" + std::to_string(cylinder) + "/" + std::to_string(head) + "/" +
                std::to_string(sector);
        if (times) text += "*" + std::to_string(times);
    }
    return text;
}

// A length of the disk's, of the input's choosing: the disk's own, a number of whole
// units, or (for the image) any byte count; never more than a sector past the disk.
uint32_t chosenLength(FuzzInput& input, uint32_t diskLength, uint32_t unit) {
    const uint8_t kind = input.byte() % 3;
    const uint32_t number = input.word();
    const uint32_t longest = diskLength + 512;
    if (kind == 0) return diskLength / unit;
    if (kind == 1 || unit == 512) return std::min(number, longest / 512) * (512 / unit);
    return std::min<uint32_t>(uint32_t(number) * 64 + input.byte() % 64, longest);
}

// Runs of sectors in one state each, then one state for the rest.
SectorMap chosenMap(FuzzInput& input, uint32_t sectors) {
    static const SectorState states[] = {SectorState::good, SectorState::bad, SectorState::untried};
    SectorMap map(sectors);
    uint32_t at = 0;
    for (uint32_t runs = input.byte() % 9; runs > 0 && at < sectors; --runs) {
        const uint32_t length = std::min<uint32_t>(input.word() % 1024 + 1, sectors - at);
        map.set(at, length, states[input.byte() % 3]);
        at += length;
    }
    if (at < sectors) map.set(at, sectors - at, states[input.byte() % 3]);
    return map;
}

bool sameSector(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t sector) {
    const size_t at = size_t(sector) * 512;
    return a.size() >= at + 512 && b.size() >= at + 512 &&
           std::memcmp(a.data() + at, b.data() + at, 512) == 0;
}

// The map as a file holds it: written, then parsed.
SectorMap throughText(const SectorMap& map, bool finished, const char* what) {
    SectorMap parsed;
    Result read = parseMapfile(map.mapfileText({"fuzz"}, finished), parsed);
    FUZZ_CHECK(read, std::string(what) + " doesn't parse: " + failureText(read));
    checkSameSectors(map, parsed, what);
    return parsed;
}

// Kept from input to input: large allocations are slow under the sanitizers.
std::vector<uint8_t> disk, before, after;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput outer(data, size);
    const std::string script = outer.text(64);
    const std::vector<uint8_t> start = outer.rest();
    FuzzInput input(reinterpret_cast<const uint8_t*>(script.data()), script.size());

    const std::string diskPath = fuzzScratchFolder() + "/disk.img";
    writeFuzzDisk(start, diskPath, disk);
    if (disk.size() < 512) return 0; // not a sector to resume from
    const uint32_t diskLength = uint32_t(disk.size() / 512 * 512);

    const std::string drive = device(input, diskPath);
    const uint8_t row = input.byte() % (offeredFormatCount + 1);
    const int32_t layoutRow = row == 0 ? -1 : int32_t(offeredFormatRows[row - 1]);
    const uint32_t imageBytes = chosenLength(input, diskLength, 1);
    const uint32_t mapSectors = chosenLength(input, diskLength, 512);
    if (mapSectors == 0) return 0; // a map file always holds a sector
    ReadRecord record;
    record.map = throughText(chosenMap(input, mapSectors), false, "the map given");
    // The image: the disk's bytes where the map says read, maybe one of them changed (as
    // another disk's would be); the pattern where it says bad, the filler elsewhere.
    const uint16_t changed = input.word();
    before.assign(imageBytes, unwrittenByte);
    for (uint32_t s = 0; s < mapSectors && s * 512 < imageBytes; ++s) {
        uint8_t* sector = before.data() + s * 512;
        const uint32_t length = std::min<uint32_t>(512, imageBytes - s * 512);
        if (record.map.state(s) == SectorState::good)
            std::memcpy(sector, disk.data() + std::min<size_t>(s * 512, disk.size() - 512), length);
        else if (record.map.state(s) == SectorState::bad && length == 512)
            fillUnreadableSector(sector);
    }
    if (changed < imageBytes / 512) before[changed * 512 + 100] ^= 0x5A;
    ScriptedObserver observer(input.byte());

    MemoryImage volume;
    loadBytes(volume, before);
    const SectorMap given = record.map;
    const uint32_t imageSectors = imageBytes / 512;
    auto readBefore = [&](uint32_t s) {
        return s < given.sectorCount() && s < imageSectors && given.state(s) == SectorState::good;
    };

    simulatedDriveJournal().clear();
    const Result resumed = resumeRead(volume, observer, TransferDrive{0, drive}, record);
    observer.checkClosed();
    readWholeImage(volume, after);
    const SectorMap& map = record.map;

    FUZZ_CHECK(after.size() >= before.size(), "a resume shortened the image");
    for (uint32_t s = 0; s < imageSectors; ++s)
        if (readBefore(s)) {
            FUZZ_CHECK(sameSector(before, after, s),
                       "sector " + std::to_string(s) + ", marked read, was changed");
            FUZZ_CHECK(s < map.sectorCount() && map.state(s) == SectorState::good,
                       "sector " + std::to_string(s) + " is no longer marked read");
        }
    const bool refused = !resumed && resumed.failure != Failure::cancelled &&
                         resumed.failure != Failure::imageWriteFailed;
    if (refused) {
        FUZZ_CHECK(after == before, "a refused resume changed the image: " + failureText(resumed));
        checkSameSectors(given, map, "a refused resume's map");
    } else {
        FUZZ_CHECK(uint64_t(map.sectorCount()) * 512 == after.size(),
                   "the map does not cover the image");
        for (uint32_t s = 0; s < map.sectorCount(); ++s) {
            if (readBefore(s) || map.state(s) != SectorState::good) continue;
            FUZZ_CHECK(s * 512 + 512 <= disk.size() && sameSector(disk, after, s),
                       "sector " + std::to_string(s) + ", marked read, is not the disk's");
        }
    }
    if (resumed) {
        FUZZ_CHECK(map.count(SectorState::untried) == 0,
                   "a resume that succeeded left sectors untried");
        for (uint32_t s = 0; s < map.sectorCount(); ++s)
            if (!readBefore(s) && map.state(s) == SectorState::bad)
                FUZZ_CHECK(isUnreadableSectorFill(after.data() + size_t(s) * 512),
                           "unreadable sector " + std::to_string(s) + " holds other bytes");
    }

    // The map it leaves, as the command-line tool saves it.
    const SectorMap parsed = throughText(map, bool(resumed), "the map left");
    const std::string path = fuzzScratchFolder() + "/resume.map";
    Result saved = writeMapfile(path, map.mapfileText({"fuzz"}, bool(resumed)));
    FUZZ_CHECK(saved, "the map can't be written: " + failureText(saved));
    SectorMap fromFile;
    Result read = readMapfile(path, fromFile);
    FUZZ_CHECK(read, "the map written can't be read: " + failureText(read));
    checkSameSectors(parsed, fromFile, "the map saved and read");
    return 0;
}
