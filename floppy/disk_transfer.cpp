// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a whole floppy into the image, and writing, formatting-and-writing or comparing
// the image with a floppy, track by track. Written only against the volume's byte
// operations and its in-use test, so it works on any FatVolume.

#include "floppy/disk_transfer.h"

#include "floppy/disk_content_check.h"
#include "floppy/floppy_device.h"
#include "floppy/read_record.h"
#include "image/boot_sector.h"
#include "image/fat_volume.h"
#include "image/new_image.h"
#include "image/on_disk.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

std::atomic<uint32_t> stopRequested{0};

uint32_t writeVerifyMode(bool verify, bool usedTracksOnly) {
    return !verify ? verifyFirstCylinders : usedTracksOnly ? verifyUsedTracks : verifyAllTracks;
}

uint32_t progressPercent(uint32_t cylinder, uint32_t head, uint32_t cylinders, uint32_t heads) {
    return ((cylinder + 1) * (heads + 1) + head) * 100 / ((cylinders + 1) * (heads + 1));
}

void pumpMessages(TransferObserver& observer) {
    if (!stopRequested) observer.pumpEvents();
}

std::string causeSentence(const Result& cause) {
    std::string text = failureText(cause);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text + ".";
}

std::string messageWithCause(const std::string& message, const Result& cause) {
    return message + "\n" + causeSentence(cause);
}

std::string diskErrorText(uint32_t cylinder, uint32_t head, uint8_t errorCode,
                          const Result& cause) {
    std::string text = loadString(1003);
    for (unsigned long value :
         {(unsigned long)errorCode, (unsigned long)cylinder, (unsigned long)head}) {
        size_t at = text.find("%lu");
        if (at != std::string::npos) text.replace(at, 3, std::to_string(value));
    }
    return messageWithCause(text, cause);
}

MessageAnswer TransferObserver::askDiskError(uint32_t cylinder, uint32_t head, uint8_t errorCode,
                                             const Result& cause) {
    return showMessage(1003, diskErrorText(cylinder, head, errorCode, cause),
                       MessageButtons::AbortRetryIgnore);
}

void TransferObserver::refuseTransfer(const Result& cause) {
    showMessage(0, causeSentence(cause), MessageButtons::Ok);
}

namespace {

// The disk layout a boot sector gives.
struct DiskLayout {
    uint16_t bytesPerSector;
    uint16_t totalSectors;
    uint8_t sectorsPerTrack; // the field's low 8 bits
    uint16_t heads;
    uint8_t cylinders;   // the quotient's low 8 bits
    uint32_t trackSides; // sectors per track x heads
    // A layout without a track or without a whole cylinder would transfer nothing and
    // still report success; one with more heads than the device record's 8 bits would
    // be addressed with the wrong head count, on the wrong sectors.
    bool usable() const { return trackSides != 0 && cylinders != 0 && heads <= 0xFF; }
};

// The layout of a decoded boot sector (image/boot_sector.h checks every field first).
DiskLayout layoutOf(const BootSector& boot) {
    DiskLayout layout;
    layout.bytesPerSector = boot.bytesPerSector;
    layout.totalSectors = uint16_t(std::min<uint32_t>(boot.totalSectors, 0xFFFF));
    layout.sectorsPerTrack = uint8_t(boot.sectorsPerTrack);
    layout.heads = boot.heads;
    layout.trackSides = uint32_t(layout.sectorsPerTrack) * layout.heads;
    layout.cylinders = layout.trackSides ? uint8_t(layout.totalSectors / layout.trackSides) : 0;
    return layout;
}

// Whether a sector could be one of the first DOS's, whose layout is in the FAT: the
// media byte test passes for some media byte when the FAT's start is not yet known.
bool mayHaveNoParameterBlock(const uint8_t* sector) {
    const uint8_t anyFat[3] = {0xFD, 0xFF, 0xFF};
    BootSector unused;
    return layoutFromMediaByte(sector, anyFat, unused).failure == Failure::none;
}

// The "zero" message of a layout that can't be moved, with the reason on the next line.
// Where there is no boot sector at all, the reason says so of what was looked at.
std::string unusableBootSectorText(const char* whose, const Result& cause) {
    if (cause.failure == Failure::diskNotFat || cause.failure == Failure::noBootSector)
        return "zero\n" + causeSentence(cause);
    return std::string("zero\nThe ") + whose +
           "'s boot sector gives no layout that can be read: " + failureText(cause) + ".";
}

// The disk's own cause for a first sector that decodes as no boot sector (which is the
// image's cause when the sector is an image's).
Result diskBootCause(const Result& decoded, const uint8_t* firstSector) {
    if (decoded.failure != Failure::noBootSector) return decoded;
    char first[8];
    std::snprintf(first, sizeof first, "0x%02X", firstSector[0]);
    return {Failure::diskNotFat,
            "the first byte of its first sector, " + std::string(first) + ", is no jump"};
}

// Whether a transfer can move the layout: whole cylinders (else badField), and tracks
// no longer than the track buffer (else trackTooLong: 2.88 MB disks, 36 sectors a track,
// are the only common such layout).
Result transferable(const DiskLayout& layout) {
    if (!layout.usable())
        return {Failure::badField,
                "no whole cylinder of " + std::to_string(layout.heads) + " heads"};
    uint32_t spt = layout.sectorsPerTrack;
    if (spt * 512 > trackBufferBytes)
        return {Failure::trackTooLong, std::to_string(spt) + " sectors (" +
                                           std::to_string(spt * 512) + " bytes) each; at most " +
                                           std::to_string(trackBufferBytes) + " bytes"};
    return Result::ok();
}

// Tells why whose layout can't be moved: a boot sector without one in the "zero" message
// with the reason, tracks too long through refuseTransfer.
void tellUnusableLayout(TransferObserver& observer, const char* whose, const Result& cause) {
    if (cause.failure == Failure::trackTooLong) {
        observer.refuseTransfer(cause);
    } else {
        observer.layoutRefused(cause);
        observer.showMessage(0, unusableBootSectorText(whose, cause), MessageButtons::Ok);
    }
}

bool sameLayout(const uint8_t* a, const uint8_t* b) {
    for (int offset : {11, 19, 24, 26})
        if (readLe16(a + offset) != readLe16(b + offset)) return false;
    return true;
}

// The progress dialog, closed on every way out once it is open.
class ProgressWindow {
  public:
    explicit ProgressWindow(TransferObserver& observer) : observer(observer) {}
    ~ProgressWindow() { close(); }
    void open(const std::string& caption, uint32_t colour) {
        observer.openProgress(caption, colour);
        isOpen = true;
    }
    void close() {
        if (isOpen) observer.closeProgress();
        isOpen = false;
    }

  private:
    TransferObserver& observer;
    bool isOpen = false;
};

// Runs a drive step until it succeeds or the user lets it go: Retry runs it again, Ignore
// goes on as if it had succeeded, Abort asks the transfer to stop. With silentRetry the
// step gets one more try before the first question. False when the step did not succeed.
template <class Step>
bool runStep(TransferObserver& observer, const FloppyDevice& device, uint32_t cylinder,
             uint32_t head, const uint8_t& code, bool silentRetry, Step step) {
    if (step()) return true;
    if (silentRetry && step()) return true;
    for (;;) {
        MessageAnswer answer = observer.askDiskError(cylinder, head, code, device.cause);
        if (answer == MessageAnswer::Retry) {
            if (step()) return true;
            continue;
        }
        if (answer != MessageAnswer::Ignore) stopRequested = 1;
        return false;
    }
}

std::unique_ptr<uint8_t[]> newTrackBuffer() {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[trackBufferBytes]());
}

std::string layoutText(const DiskLayout& layout) {
    return std::to_string(layout.cylinders) + " cylinders, " + std::to_string(layout.heads) +
           " heads, " + std::to_string(layout.sectorsPerTrack) + " sectors of 512 bytes per track";
}

std::string sectorList(const std::vector<uint32_t>& sectors) {
    std::string text;
    if (sectors.size() == 1) return std::to_string(sectors[0]);
    for (uint32_t s : sectors)
        text += (text.empty() ? "" : ", ") + std::to_string(s);
    return text;
}

// "sector 2", "sectors 3, 4".
std::string sectorsText(const std::vector<uint32_t>& sectors) {
    return (sectors.size() == 1 ? "sector " : "sectors ") + sectorList(sectors);
}

// One sector, with one silent second try.
bool readOneSector(FloppyDevice* device, uint32_t cylinder, uint32_t head, uint32_t sector,
                   uint8_t* buffer, uint8_t& code) {
    return readSectors(device, head, cylinder, sector, 1, buffer, &code) ||
           readSectors(device, head, cylinder, sector, 1, buffer, &code);
}

// A track that could not be read whole, read sector by sector into the buffer: the
// sectors (from 1) that still fail are filled with the pattern and returned.
std::vector<uint32_t> salvageTrack(FloppyDevice* device, uint32_t cylinder, uint32_t head,
                                   uint32_t sectorsPerTrack, uint8_t* buffer, uint8_t& code) {
    std::vector<uint32_t> unreadable;
    for (uint32_t s = 1; s <= sectorsPerTrack; ++s) {
        uint8_t* sector = buffer + (s - 1) * 512;
        if (readOneSector(device, cylinder, head, s, sector, code)) continue;
        fillUnreadableSector(sector);
        unreadable.push_back(s);
    }
    return unreadable;
}

// The sectors of a track whose verify failed that differ from the expected bytes or
// cannot be read (those also into unreadable, when given), each read on its own from
// the medium.
void findDamagedSectors(FloppyDevice* device, uint32_t cylinder, uint32_t head,
                        uint32_t sectorsPerTrack, const uint8_t* expected,
                        uint32_t firstSectorNumber, std::vector<uint32_t>& damaged,
                        std::vector<uint32_t>* unreadable) {
    uint8_t sector[512];
    uint8_t code = 0;
    device->handle->dropBuffers();
    for (uint32_t s = 1; s <= sectorsPerTrack; ++s) {
        bool read = readOneSector(device, cylinder, head, s, sector, code);
        if (read && std::memcmp(sector, expected + (s - 1) * 512, 512) == 0) continue;
        damaged.push_back(firstSectorNumber + s - 1);
        if (!read && unreadable) unreadable->push_back(firstSectorNumber + s - 1);
    }
}

// "cylinder 12, head 1": the track of that number, counted from 0 in the disk's order.
std::string trackAt(uint32_t index, uint32_t heads) {
    return "cylinder " + std::to_string(index / heads) + ", head " + std::to_string(index % heads);
}

// What a stopped write left on the disk: the tracks before the one under way hold the
// new image (but those whose write failed and was ignored), that one maybe part of it,
// the rest the disk's old data.
std::string stoppedWriteText(uint32_t done, bool partial, const std::vector<uint32_t>& failed,
                             uint32_t tracks, uint32_t heads, bool usedOnly) {
    std::string text = "The write was stopped: ";
    if (done == 0 && !partial) return text + "nothing was written, the disk holds its old data.";
    if (done > 0) {
        text += (done == 1 ? trackAt(0, heads) + " holds"
                           : trackAt(0, heads) + " to " + trackAt(done - 1, heads) + " hold") +
                " the new image" + (usedOnly ? " (where the image uses them)" : "");
        if (!failed.empty()) {
            text += ", but for ";
            for (size_t i = 0; i < failed.size(); ++i)
                text += (i ? ", " : "") + trackAt(failed[i], heads);
            text += ", whose write failed";
        }
        text += "; ";
    }
    if (partial) text += trackAt(done, heads) + " was being written and may hold part of it; ";
    uint32_t next = done + (partial ? 1 : 0);
    if (next < tracks)
        text += (next == 0 ? std::string("every track") : "from " + trackAt(next, heads) + " on") +
                " the disk holds its old data";
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "; ") == 0)
        text.erase(text.size() - 2);
    return text + ".";
}
} // namespace

void fillUnreadableSector(uint8_t* sector) {
    const size_t textLength = sizeof unreadableSectorText - 1;
    for (size_t i = 0; i < 512; ++i)
        sector[i] = uint8_t(unreadableSectorText[i % textLength]);
}

bool isUnreadableSectorFill(const uint8_t* sector) {
    uint8_t fill[512];
    fillUnreadableSector(fill);
    return std::memcmp(sector, fill, 512) == 0;
}

bool readDisk(FatVolume& volume, TransferObserver& observer, const TransferDrive& drive,
              uint32_t readMode) {
    ReadDiskOptions options;
    options.readMode = readMode;
    return readDisk(volume, observer, drive, options);
}

bool readDisk(FatVolume& volume, TransferObserver& outerObserver, const TransferDrive& drive,
              const ReadDiskOptions& options) {
    const uint32_t readMode = options.readMode;
    ReadRecord scratchRecord;
    ReadRecord& record = options.record ? *options.record : scratchRecord;
    RecordedQuestions observer(outerObserver, record);
    stopRequested = 0;
    uint8_t code = 0;
    Result notOpened;
    std::unique_ptr<FloppyDevice> device = openFloppyDevice(drive.device, &code, &notOpened);
    if (!device) {
        observer.driveNotOpened(notOpened);
        return false;
    }
    std::unique_ptr<uint8_t[]> buffer = newTrackBuffer();
    if (!buffer) return false;

    // The boot sector: one silent second try, then the question; Abort and Ignore both
    // end the read with nothing stored, unless a layout was given for such a disk, which
    // Ignore reads in that layout.
    const bool keepsWhatWasRead = options.record != nullptr;
    const int32_t givenRow = options.layoutRowIfBootUnreadable;
    auto readBoot = [&] { return readSectors(device.get(), 0, 0, 1, 1, buffer.get(), &code); };
    const bool bootRead = runStep(observer, *device, 0, 0, code, true, readBoot);
    BootSector boot;
    Result decoded;
    if (!bootRead &&
        (stopRequested || givenRow < 0 || !buildBootSector(uint32_t(givenRow), buffer.get()))) {
        record.note("the boot sector cannot be read: the read ends, nothing is stored");
        record.bootSectorLost = true;
        stopRequested = 1;
        return false;
    }
    if (!bootRead) {
        record.note("the boot sector cannot be read: the disk is read in the layout given");
        decoded = decodeBootSector(buffer.get(), boot);
    } else {
        // The boot sector is checked as an image's is, so that no field of it can make the
        // image (or a later mount) huge or wrong; a disk without a parameter block has its
        // layout in the media byte of the FAT, in the next sector.
        decoded = diskBootCause(decodeBootSector(buffer.get(), boot), buffer.get());
        if (!decoded && mayHaveNoParameterBlock(buffer.get()) &&
            readSectors(device.get(), 0, 0, 1, 2, buffer.get(), &code) &&
            layoutFromMediaByte(buffer.get(), buffer.get() + 512, boot))
            decoded = Result::ok();
    }
    if (decoded && boot.bytesPerSector != 512)
        decoded = {Failure::badField, "sectors of " + std::to_string(boot.bytesPerSector) +
                                          " bytes; only 512-byte sectors can be held"};
    DiskLayout layout = layoutOf(boot);
    if (decoded) decoded = transferable(layout);
    // The record names a layout it could decode, even one whose tracks are too long.
    if (decoded || decoded.failure == Failure::trackTooLong) record.layout = layoutText(layout);
    if (!decoded) {
        tellUnusableLayout(observer, "disk", decoded);
        return false;
    }
    // The drive moves 512-byte sectors whatever the boot sector says, so a disk that
    // claims another sector size is read as 512-byte sectors in its layout.
    setFloppyGeometry(device.get(), layout.cylinders, layout.sectorsPerTrack,
                      uint8_t(layout.heads));
    const uint32_t spt = layout.sectorsPerTrack;
    const uint32_t trackLength = spt * 512;
    record.map = SectorMap(uint32_t(layout.cylinders) * layout.heads * spt);

    ProgressWindow progress(observer);
    progress.open(loadString(1147), gaugeColourRead);
    observer.showProgress(0, char('A' + drive.number));
    observer.setProgressLine(progressLineTransfer, loadString(1142));

    bool stored = true;
    uint32_t offset = 0;
    for (uint32_t c = 0; c < layout.cylinders && !stopRequested && stored; ++c) {
        for (uint32_t h = 0; h < layout.heads && !stopRequested && stored; ++h) {
            observer.showTrack(c, h);
            observer.showProgress(progressPercent(c, h, layout.cylinders, layout.heads), 0);
            // The system area comes first, so by the time a data track is asked about
            // the FAT that answers is the one just read from this disk. The last track is
            // read even when nothing is on it: only a read there shows that the disk
            // reaches as far as its layout says. A layout taken from the FAT's media byte,
            // or a parameter block claiming more than the disk holds, would otherwise give
            // a whole image with filler for tracks the disk never had.
            const bool lastTrack = c + 1 == layout.cylinders && h + 1 == layout.heads;
            bool inUse = lastTrack || volume.isRangeInUse(offset, offset, trackLength);
            const uint32_t firstSector = offset / 512;
            const std::string track = ReadRecord::trackName(c, h);
            if (!inUse && readMode != readAllTracks) {
                std::memset(buffer.get(), unwrittenByte, trackLength);
                record.note(track + "not in use: not read, filled with 0xF6");
            } else {
                uint32_t tries = 0;
                bool read = runStep(observer, *device, c, h, code, false, [&] {
                    ++tries;
                    return readSectors(device.get(), h, c, 1, spt, buffer.get(), &code);
                });
                if (read) {
                    record.map.set(firstSector, spt, SectorState::good);
                    record.note(track + (tries == 1 ? std::string("read first time")
                                                    : "read after " + std::to_string(tries - 1) +
                                                          (tries == 2 ? " retry" : " retries")));
                } else if (stopRequested) {
                    // Never read sector by sector: not tried, as every track after it.
                    std::memset(buffer.get(), unwrittenByte, trackLength);
                    record.note(track + "unreadable: the read was aborted");
                } else if (options.salvage) {
                    std::vector<uint32_t> unreadable =
                        salvageTrack(device.get(), c, h, spt, buffer.get(), code);
                    record.map.set(firstSector, spt, SectorState::good);
                    for (uint32_t s : unreadable)
                        record.map.set(firstSector + s - 1, 1, SectorState::bad);
                    record.note(track + "unreadable whole, ignored; read sector by sector: " +
                                (unreadable.empty()
                                     ? std::string("every sector read")
                                     : std::to_string(unreadable.size()) + " of " +
                                           std::to_string(spt) + " sectors unreadable (" +
                                           sectorList(unreadable) +
                                           "), filled with the unreadable-sector pattern"));
                } else {
                    // Ignore keeps whatever the failed read left in the buffer.
                    record.map.set(firstSector, spt, SectorState::bad);
                    record.note(track + "unreadable, ignored: stored as the failed read left it");
                }
            }
            pumpMessages(observer);
            // Stored also after an Abort; the image is emptied below anyway. An image
            // that cannot take a track ends the read: it could not hold the disk.
            stored = volume.writeBytes(offset, trackLength, buffer.get());
            offset += trackLength;
        }
    }

    progress.close();
    if (!bootRead && record.map.state(0) != SectorState::good) {
        // Unless the track read brought it back, the boot sector is lost: the layout
        // given is no part of the disk.
        fillUnreadableSector(buffer.get());
        stored = stored && volume.writeBytes(0, 512, buffer.get());
        record.map.set(0, 1, SectorState::bad);
    }
    bool complete = !stopRequested && stored;
    // A stop before any sector was read keeps nothing: an image of filler alone would
    // only stand in the way of an earlier read's files.
    const bool keeps =
        !complete && keepsWhatWasRead && stored && record.map.count(SectorState::good) > 0;
    if (keeps) {
        // The tracks never reached: the filler, and untried in the map.
        std::memset(buffer.get(), unwrittenByte, trackLength);
        for (; stored && offset < uint32_t(record.map.sectorCount()) * 512; offset += trackLength)
            stored = volume.writeBytes(offset, trackLength, buffer.get());
        record.note("the read was stopped: " + std::to_string(record.map.count(SectorState::good)) +
                    " of " + std::to_string(record.map.sectorCount()) +
                    " sectors read are kept; the others are not tried yet");
    }
    if (complete || keeps)
        volume.markPresent();
    else
        volume.clear();
    return complete;
}

bool writeDisk(FatVolume& volume, TransferObserver& observer, const TransferDrive& drive,
               const WriteDiskOptions& options) {
    uint32_t format = options.format;
    const uint32_t writeMode = options.writeMode;
    const uint32_t verifyMode = options.verifyMode;
    if (!volume.isPresent()) return false;
    uint8_t imageBoot[62];
    if (!volume.readBytes(0, sizeof imageBoot, imageBoot)) return false;
    Result decoded = volume.readGeometry();
    DiskLayout layout = layoutOf(volume.geometry().boot);
    if (decoded) decoded = transferable(layout);
    if (!decoded) {
        tellUnusableLayout(observer, "image", decoded);
        return false;
    }
    const uint32_t trackLength = uint32_t(layout.sectorsPerTrack) * 512;
    std::unique_ptr<uint8_t[]> buffer = newTrackBuffer();
    if (!buffer) return false;

    ProgressWindow progress(observer);
    stopRequested = 0;
    progress.open(writeMode ? loadString(1148) : "", gaugeColourWrite);
    observer.showProgress(0, char('A' + drive.number));
    observer.setProgressLine(progressLineTransfer, loadString(1143));
    if (verifyMode) observer.setProgressLine(progressLineVerify, loadString(1146));
    if (format) observer.setProgressLine(progressLineFormatting, loadString(1145));

    uint8_t code = 0;
    Result notOpened;
    std::unique_ptr<FloppyDevice> device = openFloppyDevice(drive.device, &code, &notOpened);
    if (!device) {
        observer.driveNotOpened(notOpened);
        return false;
    }
    setFloppyGeometry(device.get(), layout.cylinders, layout.sectorsPerTrack,
                      uint8_t(layout.heads));

    // What the disk holds now: its boot sector, read twice at most, without asking. A
    // write or compare refuses a disk of another layout; a write takes an unreadable disk
    // for an unformatted one and formats it.
    auto readDiskBoot = [&](uint8_t& status) {
        return readSectors(device.get(), 0, 0, 1, 1, buffer.get(), &status) != 0;
    };
    bool formatRequested = format != 0;
    bool bootRead = false;
    if (!formatRequested) {
        bootRead = readDiskBoot(code) || readDiskBoot(code);
        if (!bootRead && writeMode) {
            format = formatTracks;
            observer.setProgressLine(progressLineFormatting, loadString(1145));
        } else if (bootRead && !sameLayout(buffer.get(), imageBoot)) {
            observer.showMessage(1037, loadString(1037), MessageButtons::Ok);
            stopRequested = 1;
        } else if (!bootRead && (device->cause.failure == Failure::noDisk ||
                                 device->cause.failure == Failure::notFormatted)) {
            // A compare with an empty drive, or a disk the drive finds no format on,
            // would find every track "damaged".
            observer.refuseTransfer(device->cause);
            stopRequested = 1;
        }
    } else if (writeMode && options.checkDiskBeforeWrite) {
        // Formatting replaces any layout, but the disk may still hold files.
        uint8_t scratchCode = 0;
        bootRead = readDiskBoot(scratchCode) || readDiskBoot(scratchCode);
    }
    if (writeMode && options.checkDiskBeforeWrite && bootRead && !stopRequested &&
        diskHoldsFiles(device.get(), buffer.get())) {
        if (observer.showMessage(1038, loadString(1038), MessageButtons::YesNo) !=
            MessageAnswer::Yes)
            stopRequested = 1;
    }

    bool firstFormatAttempt = true;
    bool firstWriteAttempt = true;
    const bool loopBegins = !stopRequested;
    // For a stop: the track under way, whether a step changed it yet, whether it holds
    // the image, and the tracks before it whose write failed.
    uint32_t trackIndex = 0;
    bool trackTouched = false, trackWritten = false;
    std::vector<uint32_t> failedTracks;
    uint32_t offset = 0;
    for (uint32_t c = 0; c < layout.cylinders && !stopRequested; ++c) {
        for (uint32_t h = 0; h < layout.heads && !stopRequested; ++h) {
            observer.showTrack(c, h);
            observer.showProgress(progressPercent(c, h, layout.cylinders, layout.heads), 0);
            bool inUse = volume.isRangeInUse(offset, offset, trackLength);
            volume.readBytes(offset, trackLength, buffer.get());

            if (format && !stopRequested) {
                // Only the operation's very first format attempt gets a silent second try.
                trackTouched = true;
                runStep(observer, *device, c, h, code, firstFormatAttempt,
                        [&] { return formatTrack(device.get(), h, c, &code) != 0; });
                firstFormatAttempt = false;
            }
            pumpMessages(observer);
            if (stopRequested) break;

            if (writeMode == writeAllTracks || (writeMode == writeUsedTracks && inUse)) {
                trackTouched = true;
                trackWritten = runStep(observer, *device, c, h, code, firstWriteAttempt, [&] {
                    return writeSectors(device.get(), h, c, 1, layout.sectorsPerTrack, buffer.get(),
                                        &code) != 0;
                });
                if (!trackWritten && !stopRequested) failedTracks.push_back(trackIndex);
                firstWriteAttempt = false;
            } else {
                trackWritten = true; // not the image's: nothing of it to write
            }
            pumpMessages(observer);
            if (stopRequested) break;

            if (verifyMode == verifyAllTracks ||
                (inUse && (verifyMode == verifyUsedTracks || c <= 1))) {
                // Retry verifies again; it does not write again.
                bool same = runStep(observer, *device, c, h, code, false, [&] {
                    return verifySectors(device.get(), h, c, 1, layout.sectorsPerTrack,
                                         buffer.get(), &code) != 0;
                });
                // Without a disk there is nothing to compare, sector by sector or on the
                // tracks after: the compare ends, saying so.
                if (!same && !writeMode && device->cause.failure == Failure::noDisk) {
                    if (!stopRequested) observer.refuseTransfer(device->cause);
                    stopRequested = 1;
                } else if (!same && options.damagedSectors) {
                    findDamagedSectors(device.get(), c, h, layout.sectorsPerTrack, buffer.get(),
                                       offset / 512, *options.damagedSectors,
                                       options.unreadableSectors);
                }
            }
            pumpMessages(observer);
            offset += trackLength;
            ++trackIndex;
            trackTouched = trackWritten = false;
        }
    }
    if (stopRequested && loopBegins && writeMode != writeNothing && options.stopSummary) {
        // A write-protected disk took nothing of the track the drive refused.
        bool partial =
            trackTouched && !trackWritten && device->cause.failure != Failure::writeProtected;
        *options.stopSummary = stoppedWriteText(
            trackIndex + (trackWritten ? 1 : 0), partial, failedTracks,
            uint32_t(layout.cylinders) * layout.heads, layout.heads, writeMode == writeUsedTracks);
    }
    return !stopRequested;
}

namespace {

// Why a boot sector read from the disk is not the image's: the serials or the layouts
// that differ, both named.
std::string otherDiskText(const uint8_t* diskBoot, const uint8_t* imageBoot) {
    std::string onDisk = volumeSerialText(diskBoot).value_or("none"),
                inImage = volumeSerialText(imageBoot).value_or("none");
    std::string text = "the disk in the drive is not the one the image was read from: ";
    if (onDisk != inImage)
        return text + "its volume serial is " + onDisk + ", the image's " + inImage;
    BootSector diskLayout, imageLayout;
    if (decodeBootSector(diskBoot, diskLayout) && decodeBootSector(imageBoot, imageLayout) &&
        !sameLayout(diskBoot, imageBoot))
        return text + "its layout is " + layoutText(layoutOf(diskLayout)) + ", the image's " +
               layoutText(layoutOf(imageLayout));
    return text + "its boot sector differs from the image's";
}

// The layout of a row of the new-image table, as the boot sector it builds gives it.
bool layoutOfRow(uint32_t row, BootSector& boot) {
    uint8_t sector[512];
    return buildBootSector(row, sector) && decodeBootSector(sector, boot);
}

// The layout of the new-image table whose size is that many sectors, when only one is.
bool offeredLayoutOfSize(uint32_t sectors, BootSector& boot) {
    int32_t found = -1;
    for (uint32_t row : offeredFormatRows)
        if (totalSectorsOf(diskFormats[row]) == sectors) {
            if (found >= 0) return false;
            found = int32_t(row);
        }
    return found >= 0 && layoutOfRow(uint32_t(found), boot);
}

} // namespace

Result resumeRead(FatVolume& volume, TransferObserver& outerObserver, const TransferDrive& drive,
                  ReadRecord& record, int32_t layoutRow) {
    RecordedQuestions observer(outerObserver, record);
    SectorMap& map = record.map;
    stopRequested = 0;
    // The sectors the image holds whole; a map's claim past them is not kept.
    const uint32_t imageSectors = volume.size() / 512;
    auto wasRead = [&](uint32_t sector) {
        return sector < map.sectorCount() && sector < imageSectors &&
               map.state(sector) == SectorState::good;
    };
    uint8_t imageBoot[512] = {};
    const bool imageHasBoot = wasRead(0) && volume.readBytes(0, 512, imageBoot);

    // The layout: the image's boot sector, the row given, the one layout the map's size
    // fits, or (once the disk is open) the disk's boot sector.
    BootSector boot;
    bool layoutKnown = false;
    if (imageHasBoot) {
        Result decoded = decodeBootSector(imageBoot, boot);
        if (!decoded) return decoded;
        layoutKnown = true;
    } else if (layoutRow >= 0) {
        layoutKnown = layoutOfRow(uint32_t(layoutRow), boot);
    } else {
        layoutKnown = offeredLayoutOfSize(map.sectorCount(), boot);
    }

    // A map or an image longer than the disk is of another disk.
    auto fitsLayout = [&](const BootSector& given) -> Result {
        DiskLayout layout = layoutOf(given);
        if (Result usable = transferable(layout); !usable) return usable;
        uint32_t sectors = uint32_t(layout.cylinders) * layout.trackSides;
        if (map.sectorCount() <= sectors && volume.size() <= uint64_t(sectors) * 512)
            return Result::ok();
        return Result(Failure::badSectorMap,
                      "the layout (" + layoutText(layout) + ") has " + std::to_string(sectors) +
                          " sectors; the map covers " + std::to_string(map.sectorCount()) +
                          ", the image " + std::to_string(volume.size()) + " bytes");
    };
    if (layoutKnown)
        if (Result fits = fitsLayout(boot); !fits) return fits;

    uint8_t code = 0;
    Result notOpened;
    std::unique_ptr<FloppyDevice> device = openFloppyDevice(drive.device, &code, &notOpened);
    if (!device) return notOpened;
    std::unique_ptr<uint8_t[]> buffer = newTrackBuffer();
    if (!buffer) return Result(Failure::noMemory);

    // A read that failed, told with the drive's cause (no disk, a damaged track...), so
    // that an empty drive is not taken for another disk.
    auto notRead = [&](const std::string& what) {
        const Result& cause = device->cause;
        return Result(cause.failure,
                      what + (cause.detail.empty() ? "" : " (" + cause.detail + ")"));
    };

    // The disk's boot sector, read now (the first sector lies at offset 0 in every layout).
    uint8_t diskBoot[512];
    const bool diskBootRead = readOneSector(device.get(), 0, 0, 1, diskBoot, code);
    if (imageHasBoot && diskBootRead && std::memcmp(diskBoot, imageBoot, 512) != 0)
        return Result(Failure::contentDiffers, otherDiskText(diskBoot, imageBoot));
    if (!layoutKnown) {
        const char* unknown = ", and the image has none read before, so the layout is not "
                              "known; give it with --layout";
        if (!diskBootRead)
            return notRead(std::string("the disk's boot sector cannot be read") + unknown);
        if (Result decoded = diskBootCause(decodeBootSector(diskBoot, boot), diskBoot); !decoded)
            return Result(decoded.failure, decoded.detail + unknown);
        layoutKnown = true;
    }

    if (Result fits = fitsLayout(boot); !fits) return fits;
    DiskLayout layout = layoutOf(boot);
    const uint32_t spt = layout.sectorsPerTrack;
    const uint32_t diskSectors = uint32_t(layout.cylinders) * layout.trackSides;
    setFloppyGeometry(device.get(), layout.cylinders, layout.sectorsPerTrack,
                      uint8_t(layout.heads));

    // When the boot sector could not be compared, the first other sector read before
    // must be read again and be the image's.
    if (!(imageHasBoot && diskBootRead)) {
        uint32_t check = 1;
        while (check < diskSectors && !wasRead(check))
            ++check;
        if (check < diskSectors) {
            uint8_t fromDisk[512], fromImage[512];
            uint32_t track = check / spt;
            bool readNow = readOneSector(device.get(), track / layout.heads, track % layout.heads,
                                         check % spt + 1, fromDisk, code);
            if (!readNow)
                return notRead("no sector read before can be read again to check that the disk "
                               "in the drive is the one the image was read from");
            if (!volume.readBytes(check * 512, 512, fromImage))
                return Result(Failure::imageReadFailed);
            if (std::memcmp(fromDisk, fromImage, 512) != 0)
                return Result(Failure::contentDiffers,
                              "the disk in the drive is not the one the image was read from: "
                              "its sector " +
                                  std::to_string(check) + " differs from the image's");
        } else if (imageHasBoot) {
            return notRead("the boot sector can't be read again to check that the disk in the "
                           "drive is the one the image was read from");
        }
    }
    if (diskBootRead && !imageHasBoot) {
        // A boot sector the disk gives now must give the layout the image is read in.
        BootSector diskLayout;
        if (decodeBootSector(diskBoot, diskLayout)) {
            DiskLayout other = layoutOf(diskLayout);
            if (other.cylinders != layout.cylinders || other.heads != layout.heads ||
                other.sectorsPerTrack != layout.sectorsPerTrack)
                return Result(Failure::contentDiffers,
                              "the disk in the drive is not the one the image was read from: "
                              "its layout is " +
                                  layoutText(other) + ", the image's " + layoutText(layout));
        }
    }

    // What the map and the image don't cover counts as not tried; the image takes the
    // disk's whole length, the filler where it held nothing.
    SectorMap taken(diskSectors);
    for (uint32_t s = 0; s < diskSectors; ++s)
        if (s < map.sectorCount() && (s < imageSectors || map.state(s) != SectorState::good))
            taken.set(s, 1, map.state(s));
    map = std::move(taken);
    {
        std::vector<uint8_t> filler(512, unwrittenByte);
        for (uint32_t at = volume.size(); at < diskSectors * 512;) {
            uint32_t piece = std::min<uint32_t>(512 - at % 512, diskSectors * 512 - at);
            if (!volume.writeBytes(at, piece, filler.data())) return Result(Failure::noMemory);
            at += piece;
        }
    }
    record.layout = layoutText(layout);

    ProgressWindow progress(observer);
    progress.open(loadString(1147), gaugeColourRead);
    observer.showProgress(0, char('A' + drive.number));
    observer.setProgressLine(progressLineTransfer, loadString(1142));
    Result result;
    for (uint32_t c = 0; c < layout.cylinders && !stopRequested; ++c) {
        for (uint32_t h = 0; h < layout.heads && !stopRequested; ++h) {
            const uint32_t firstSector = (c * layout.heads + h) * spt;
            std::vector<uint32_t> read, unreadable;
            for (uint32_t s = 1; s <= spt && !stopRequested; ++s) {
                uint32_t number = firstSector + s - 1;
                if (map.state(number) == SectorState::good) continue;
                if (read.empty() && unreadable.empty()) {
                    observer.showTrack(c, h);
                    observer.showProgress(progressPercent(c, h, layout.cylinders, layout.heads), 0);
                }
                uint8_t* sector = buffer.get();
                bool readNow = readOneSector(device.get(), c, h, s, sector, code);
                // Without a disk nothing was tried: the sector stays as the map had it, and
                // the run stops as if stopped, keeping what it read before.
                if (!readNow && device->cause.failure == Failure::noDisk) {
                    observer.refuseTransfer(device->cause);
                    stopRequested = 1;
                    break;
                }
                // A sector never tried holds the filler of an unused track: once it has
                // been tried and failed it says so, like every other unreadable sector.
                if (!readNow) fillUnreadableSector(sector);
                if (!volume.writeBytes(number * 512, 512, sector)) {
                    result = Result(Failure::imageWriteFailed);
                    stopRequested = 1;
                    break;
                }
                map.set(number, 1, readNow ? SectorState::good : SectorState::bad);
                (readNow ? read : unreadable).push_back(s);
            }
            if (!read.empty() || !unreadable.empty()) {
                std::string line = ReadRecord::trackName(c, h) + "read again: ";
                if (!read.empty()) line += sectorsText(read) + " read";
                if (!read.empty() && !unreadable.empty()) line += "; ";
                if (!unreadable.empty()) line += sectorsText(unreadable) + " still unreadable";
                record.note(line);
                pumpMessages(observer);
            }
        }
    }
    progress.close();
    if (result) volume.markPresent();
    if (!result) return result;
    if (stopRequested) {
        record.note("the run was stopped; what was read is kept");
        return Result(Failure::cancelled);
    }
    return Result::ok();
}
