// Reading a whole floppy into the image, and writing, formatting-and-writing or comparing
// the image with a floppy, track by track. Written only against the volume's byte
// operations and its in-use test, so it works on any FatVolume.

#include "floppy/disk_transfer.h"

#include "floppy/disk_content_check.h"
#include "floppy/floppy_device.h"
#include "image/fat_volume.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

std::atomic<uint32_t> stopRequested{0};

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
    for (unsigned long value : {(unsigned long)errorCode, (unsigned long)cylinder,
                                (unsigned long)head}) {
        size_t at = text.find("%lu");
        if (at != std::string::npos) text.replace(at, 3, std::to_string(value));
    }
    return messageWithCause(text, cause);
}

MessageAnswer TransferObserver::askDiskError(uint32_t cylinder, uint32_t head,
                                             uint8_t errorCode, const Result& cause) {
    return showMessage(1003, diskErrorText(cylinder, head, errorCode, cause),
                       MessageButtons::AbortRetryIgnore);
}

namespace {

// The disk layout a boot sector gives.
struct DiskLayout {
    uint16_t bytesPerSector;
    uint16_t totalSectors;
    uint8_t sectorsPerTrack;  // the field's low 8 bits
    uint16_t heads;
    uint8_t cylinders;  // the quotient's low 8 bits
    uint32_t trackSides;  // sectors per track x heads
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
std::string unusableBootSectorText(const char* whose, const Result& cause) {
    return std::string("zero\nThe ") + whose + "'s boot sector gives no layout that can be read: " +
           failureText(cause) + ".";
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

}  // namespace

bool readDisk(FatVolume& volume, TransferObserver& observer, const TransferDrive& drive,
              uint32_t readMode) {
    stopRequested = 0;
    uint8_t code = 0;
    std::unique_ptr<FloppyDevice> device = openFloppyDevice(drive.device, &code);
    if (!device) return false;
    std::unique_ptr<uint8_t[]> buffer = newTrackBuffer();
    if (!buffer) return false;

    // The boot sector: one silent second try, then the question; Abort and Ignore both
    // end the read with nothing stored.
    auto readBoot = [&] { return readSectors(device.get(), 0, 0, 1, 1, buffer.get(), &code); };
    if (!runStep(observer, *device, 0, 0, code, true, readBoot)) {
        stopRequested = 1;
        return false;
    }

    // The boot sector is checked as an image's is, so that no field of it can make the
    // image (or a later mount) huge or wrong; a disk without a parameter block has its
    // layout in the media byte of the FAT, in the next sector.
    BootSector boot;
    Result decoded = decodeBootSector(buffer.get(), boot);
    if (!decoded && mayHaveNoParameterBlock(buffer.get()) &&
        readSectors(device.get(), 0, 0, 1, 2, buffer.get(), &code) &&
        layoutFromMediaByte(buffer.get(), buffer.get() + 512, boot))
        decoded = Result::ok();
    if (decoded && boot.bytesPerSector != 512)
        decoded = {Failure::badField, "sectors of " + std::to_string(boot.bytesPerSector) +
                                          " bytes; only 512-byte sectors can be held"};
    DiskLayout layout = layoutOf(boot);
    if (decoded && !layout.usable())
        decoded = {Failure::badField, "no whole cylinder of " + std::to_string(layout.heads) +
                                          " heads"};
    if (!decoded) {
        observer.showMessage(0, unusableBootSectorText("disk", decoded), MessageButtons::Ok);
        return false;
    }
    // The drive moves 512-byte sectors whatever the boot sector says, so a disk that
    // claims another sector size is read as 512-byte sectors in its layout.
    setFloppyGeometry(device.get(), layout.cylinders, layout.sectorsPerTrack,
                      uint8_t(layout.heads));
    uint32_t trackLength = uint32_t(layout.sectorsPerTrack) * 512;
    if (trackLength > trackBufferBytes) return false;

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
            // the FAT that answers is the one just read from this disk.
            bool inUse = volume.isRangeInUse(offset, offset, trackLength);
            if (!inUse && readMode != readAllTracks) {
                std::memset(buffer.get(), unwrittenByte, trackLength);
            } else {
                // Ignore keeps whatever the failed read left in the buffer.
                runStep(observer, *device, c, h, code, false, [&] {
                    return readSectors(device.get(), h, c, 1, layout.sectorsPerTrack,
                                       buffer.get(), &code);
                });
            }
            pumpMessages(observer);
            // Stored also after an Abort; the image is emptied below anyway. An image
            // that cannot take a track ends the read: it could not hold the disk.
            stored = volume.writeBytes(offset, trackLength, buffer.get());
            offset += trackLength;
        }
    }

    progress.close();
    bool complete = !stopRequested && stored;
    if (complete)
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
    uint32_t trackLength = uint32_t(layout.sectorsPerTrack) * 512;
    if (decoded && !layout.usable())
        decoded = {Failure::badField, "no whole cylinder of " + std::to_string(layout.heads) +
                                          " heads"};
    if (!decoded) {
        observer.showMessage(0, unusableBootSectorText("image", decoded), MessageButtons::Ok);
        return false;
    }
    if (trackLength > trackBufferBytes) return false;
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
    std::unique_ptr<FloppyDevice> device = openFloppyDevice(drive.device, &code);
    if (!device) return false;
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
    uint32_t offset = 0;
    for (uint32_t c = 0; c < layout.cylinders && !stopRequested; ++c) {
        for (uint32_t h = 0; h < layout.heads && !stopRequested; ++h) {
            observer.showTrack(c, h);
            observer.showProgress(progressPercent(c, h, layout.cylinders, layout.heads), 0);
            bool inUse = volume.isRangeInUse(offset, offset, trackLength);
            volume.readBytes(offset, trackLength, buffer.get());

            if (format && !stopRequested) {
                // Only the operation's very first format attempt gets a silent second try.
                runStep(observer, *device, c, h, code, firstFormatAttempt,
                        [&] { return formatTrack(device.get(), h, c, &code) != 0; });
                firstFormatAttempt = false;
            }
            pumpMessages(observer);
            if (stopRequested) break;

            if (writeMode == writeAllTracks || (writeMode == writeUsedTracks && inUse)) {
                runStep(observer, *device, c, h, code, firstWriteAttempt, [&] {
                    return writeSectors(device.get(), h, c, 1, layout.sectorsPerTrack,
                                        buffer.get(), &code) != 0;
                });
                firstWriteAttempt = false;
            }
            pumpMessages(observer);
            if (stopRequested) break;

            if (verifyMode == verifyAllTracks ||
                (inUse && (verifyMode == verifyUsedTracks || c <= 1))) {
                // Retry verifies again; it does not write again.
                runStep(observer, *device, c, h, code, false, [&] {
                    return verifySectors(device.get(), h, c, 1, layout.sectorsPerTrack,
                                         buffer.get(), &code) != 0;
                });
            }
            pumpMessages(observer);
            offset += trackLength;
        }
    }
    return !stopRequested;
}
