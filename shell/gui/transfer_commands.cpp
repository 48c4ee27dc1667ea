// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/transfer_commands.h"

#include "controls/message_box.h"
#include "floppy/disk_transfer.h"
#include "floppy/floppy_device.h"
#include "floppy/read_record.h"
#include "image/image_checksums.h"
#include "image/memory_image.h"
#include "platform/host_file.h"
#include "platform/version.h"
#include "shell/gui/commands.h"
#include "shell/gui/disk_dialog_observer.h"
#include "shell/gui/drive_probe.h"
#include "shell/gui/main_window.h"
#include "shell/settings.h"

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace {

// The record of the last read, until the image it belongs to is saved. writesLog: the
// record itself is kept (READRECORD); without it only the map of a read that was stopped
// is, since it tells which sectors of the image were never read.
struct PendingRecord {
    ReadRecord record;
    ReadRecordDetails details;
    bool writesLog = false;
    bool finished = true; // the read ran to its end
};
std::unique_ptr<PendingRecord> pendingRecord;

TransferDrive transferDrive(uint8_t drive) {
    return {drive, drive < 2 ? settings.driveDevice[drive] : std::string()};
}

// Which device did not open, why, and how to name another.
void reportDriveNotOpened(MainWindow& window, uint8_t drive, const Result& cause) {
    std::string device = transferDrive(drive).device;
    std::string letter(1, char('A' + drive));
    std::string text = "Drive " + letter + ": (" + (device.empty() ? "no device" : device) +
                       ") cannot be opened: " + driveNotOpenedCause(cause) + ".\nSet DEVICE" +
                       letter +
                       " in QUORVANE.INI to the drive's device, or to sim:FILE for a "
                       "simulated drive.";
    showMessageText(&window, text, 0, QMessageBox::Ok);
}

// A drive that does not open would make the transfer end without a word; it is opened
// here as the transfer opens it (a mounted drive does not open), before anything is changed.
bool driveOrReport(MainWindow& window, uint8_t drive) {
    Result cause = driveOpensForTransfer(transferDrive(drive).device);
    if (cause) return true;
    reportDriveNotOpened(window, drive, cause);
    return false;
}

// A drive that opened for the check can still be taken before the transfer opens it.
void reportIfDriveNotOpened(MainWindow& window, uint8_t drive, const DiskDialogObserver& observer) {
    if (!observer.driveNotOpenedCause())
        reportDriveNotOpened(window, drive, observer.driveNotOpenedCause());
}

} // namespace

void readDiskCommand(MainWindow& window) {
    const uint8_t drive = window.state().currentDrive;
    if (!driveOrReport(window, drive)) return;
    if (!promptSaveChanges(window)) return;
    theImage.clear();
    window.refreshFileList();
    window.setImageTitle(nullptr);
    bool read;
    uint32_t ignored = 0;
    pendingRecord.reset();
    auto pending = std::make_unique<PendingRecord>();
    pending->writesLog = settings.keepReadRecord;
    {
        DiskDialogObserver observer(&window);
        ReadDiskOptions options;
        options.readMode = settings.ignoreUnusedOnRead ? readUsedTracks : readAllTracks;
        // The map is always kept, so that a read that is stopped keeps what it read.
        options.salvage = settings.keepReadRecord;
        options.record = &pending->record;
        pending->record.drive = driveName(drive);
        pending->details = {"Quorvane " QUORVANE_VERSION, recordTime(), "", "",
                            settings.ignoreUnusedOnRead
                                ? "the tracks in use and the last one (the others filled with 0xF6)"
                                : "every track"};
        read = readDisk(theImage, observer, transferDrive(drive), options);
        ignored = observer.ignoredErrors();
        reportIfDriveNotOpened(window, drive, observer);
    }
    // A read that was stopped keeps what it read.
    const bool kept = !read && theImage.isPresent();
    const SectorMap& map = pending->record.map;
    const std::string keptText = std::to_string(map.count(SectorState::good)) + " of " +
                                 std::to_string(map.sectorCount()) + " sectors";
    if (read || kept) {
        // The checksums of the image as it came from the disk, before any change.
        if (std::optional<Checksums> sums = imageChecksums(theImage)) {
            pending->details.hasChecksums = true;
            pending->details.checksums = *sums;
        }
        pending->finished = read;
        if (kept)
            pending->details.outcome = "stopped: " + keptText + " read and kept";
        else
            pending->details.outcome =
                ignored ? "read, with " + std::to_string(ignored) + " ignored disk errors"
                        : "read whole";
        if (kept || settings.keepReadRecord) pendingRecord = std::move(pending);
        window.setImageTitle("");
        window.state().modified = true;
    }
    // A read that kept nothing leaves the modified flag as it was: an image that was not
    // saved before the read still was not, and Close or Quit asks again.
    window.refreshFileList();
    if (kept)
        showMessageText(&window,
                        "The read was stopped: " + keptText +
                            " were read and are kept in the image; the others hold 0xF6.\n"
                            "Save the image to keep them: the sector map saved beside it "
                            "(NAME.map) marks the sectors not read, and quorvane-cli read "
                            "--resume NAME.map NAME reads them later.",
                        0, QMessageBox::Ok);
}

void writeDiskCommand(MainWindow& window, bool formatFirst) {
    const uint8_t drive = window.state().currentDrive;
    if (!driveOrReport(window, drive)) return;
    DiskDialogObserver observer(&window);
    WriteDiskOptions options;
    options.format = formatFirst ? formatTracks : 0;
    options.writeMode = settings.ignoreUnusedOnWrite ? writeUsedTracks : writeAllTracks;
    options.verifyMode = writeVerifyMode(settings.verifyWrite, settings.ignoreUnusedOnWrite);
    options.checkDiskBeforeWrite = settings.checkDiskBeforeWrite;
    std::string stopSummary;
    options.stopSummary = &stopSummary;
    bool written = writeDisk(theImage, observer, transferDrive(drive), options);
    reportIfDriveNotOpened(window, drive, observer);
    // A track whose error was ignored is not on the disk: the changes are still only in
    // the image.
    if (written && !formatFirst && observer.ignoredErrors() == 0) window.state().modified = false;
    if (!stopSummary.empty()) showMessageText(&window, stopSummary, 0, QMessageBox::Ok);
}

void compareDiskCommand(MainWindow& window) {
    const uint8_t drive = window.state().currentDrive;
    if (!driveOrReport(window, drive)) return;
    DiskDialogObserver observer(&window);
    WriteDiskOptions options;
    options.writeMode = writeNothing;
    options.verifyMode = settings.ignoreUnusedOnRead ? verifyUsedTracks : verifyAllTracks;
    options.checkDiskBeforeWrite = settings.checkDiskBeforeWrite;
    writeDisk(theImage, observer, transferDrive(drive), options);
    reportIfDriveNotOpened(window, drive, observer);
}

void forgetReadRecord() { pendingRecord.reset(); }

bool mayReplaceReadRecordBeside(MainWindow& window, const std::string& imagePath) {
    if (!pendingRecord) return true;
    // Anything at the name counts, a link or a folder too: the user is asked about it.
    auto isThere = [](const std::string& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0;
    };
    const std::string map = imagePath + ".map", log = imagePath + ".log";
    const bool mapThere = isThere(map), logThere = pendingRecord->writesLog && isThere(log);
    if (!mapThere && !logThere) return true;
    const bool both = mapThere && logThere;
    const std::string text = (both ? map + " and " + log + " already exist"
                                   : (mapThere ? map : log) + " already exists") +
                             ".\nSaving the image there replaces " + (both ? "them" : "it") +
                             " with this read's " +
                             (both       ? "sector map and log"
                              : mapThere ? "sector map"
                                         : "log") +
                             ".\nDo you want to replace " + (both ? "them" : "it") +
                             "? No saves nothing and keeps every file as it is.";
    return showMessageText(&window, text, 0, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void writeReadRecordBeside(MainWindow& window, const std::string& imagePath) {
    if (!pendingRecord) return;
    std::unique_ptr<PendingRecord> pending = std::move(pendingRecord);
    ReadRecord& record = pending->record;
    ReadRecordDetails& details = pending->details;
    details.image = imagePath;
    // A map describes the whole disk: the sectors an image saved shorter (truncated)
    // does not hold count as not read, so that a later resume reads them.
    struct stat saved {};
    uint64_t savedBytes = stat(imagePath.c_str(), &saved) == 0 ? uint64_t(saved.st_size) : 0;
    uint32_t savedSectors =
        uint32_t(std::min<uint64_t>(savedBytes / 512, record.map.sectorCount()));
    if (savedSectors < record.map.sectorCount()) {
        record.map.set(savedSectors, record.map.sectorCount() - savedSectors, SectorState::untried);
        record.note("the image was saved truncated after sector " + std::to_string(savedSectors) +
                    "; the map counts the sectors after it as not read");
    }
    std::string failed;
    std::vector<std::string> comments = {"Sector map of " + imagePath + ", written by " +
                                             details.program,
                                         "Time: " + recordTime(), "Drive: " + record.drive};
    if (writeMapfile(imagePath + ".map", record.map.mapfileText(comments, pending->finished)))
        details.mapFile = imagePath + ".map";
    else
        failed = imagePath + ".map";
    if (window.state().modified) {
        if (std::optional<Checksums> now = imageChecksums(theImage);
            now && now->sha256 != details.checksums.sha256)
            record.note("the image was changed after the read; as saved, its sha256 is " +
                        now->sha256);
    }
    // The log last, and only beside the map of the same read.
    if (pending->writesLog && failed.empty() &&
        !writeTextFile(imagePath + ".log", readRecordText(record, details)))
        failed += (failed.empty() ? "" : ", ") + imagePath + ".log";
    if (!failed.empty())
        showMessageText(&window,
                        "The record of the disk read could not be written: " + failed + ".", 0,
                        QMessageBox::Ok);
}
