#include "shell/gui/transfer_commands.h"

#include "controls/message_box.h"
#include "floppy/disk_transfer.h"
#include "floppy/floppy_driver.h"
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

#include <memory>
#include <sys/stat.h>

namespace {

// The record of the last read, until the image it belongs to is saved.
struct PendingRecord {
    ReadRecord record;
    ReadRecordDetails details;
};
std::unique_ptr<PendingRecord> pendingRecord;

TransferDrive transferDrive(uint8_t drive) {
    return {drive, drive < 2 ? settings.driveDevice[drive] : std::string()};
}

// A drive that cannot be opened at all would make the transfer end without a word; say
// which device it is and how to name another, before anything is changed.
bool driveOrReport(MainWindow& window, uint8_t drive) {
    std::string device = transferDrive(drive).device;
    if (openFloppyDriver(device, driveAccessQuery)) return true;
    std::string letter(1, char('A' + drive));
    std::string text = "Drive " + letter + ": (" + (device.empty() ? "no device" : device) +
                       ") cannot be opened.\nSet DEVICE" + letter +
                       " in QUORVANE.INI to the drive's device, or to sim:FILE for a "
                       "simulated drive.";
    showMessageText(&window, text, 0, QMessageBox::Ok);
    return false;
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
    {
        DiskDialogObserver observer(&window);
        ReadDiskOptions options;
        options.readMode = settings.ignoreUnusedOnRead ? readUsedTracks : readAllTracks;
        if (settings.keepReadRecord) {
            options.salvage = true;
            options.record = &pending->record;
            pending->record.drive = driveName(drive);
            pending->details = {"Quorvane " QUORVANE_VERSION, recordTime(), "", "",
                                settings.ignoreUnusedOnRead
                                    ? "the tracks in use (the others filled with 0xF6)"
                                    : "every track"};
        }
        read = readDisk(theImage, observer, transferDrive(drive), options);
        ignored = observer.ignoredErrors();
    }
    if (read && settings.keepReadRecord) {
        // The checksums of the image as it came from the disk, before any change.
        if (std::optional<Checksums> sums = imageChecksums(theImage)) {
            pending->details.hasChecksums = true;
            pending->details.checksums = *sums;
        }
        pending->details.outcome =
            ignored ? "read, with " + std::to_string(ignored) + " ignored disk errors"
                    : "read whole";
        pendingRecord = std::move(pending);
    }
    window.setImageTitle(read ? "" : nullptr);
    // A read that did not end leaves no image, and so nothing that could be saved.
    window.state().modified = read;
    window.refreshFileList();
}

void writeDiskCommand(MainWindow& window, bool formatFirst) {
    const uint8_t drive = window.state().currentDrive;
    if (!driveOrReport(window, drive)) return;
    DiskDialogObserver observer(&window);
    WriteDiskOptions options;
    options.format = formatFirst ? formatTracks : 0;
    options.writeMode = settings.ignoreUnusedOnWrite ? writeUsedTracks : writeAllTracks;
    options.verifyMode = settings.verifyWrite ? verifyAllTracks : verifyFirstCylinders;
    options.checkDiskBeforeWrite = settings.checkDiskBeforeWrite;
    bool written = writeDisk(theImage, observer, transferDrive(drive), options);
    // A track whose error was ignored is not on the disk: the changes are still only in
    // the image.
    if (written && !formatFirst && observer.ignoredErrors() == 0) window.state().modified = false;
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
}

void writeReadRecordBeside(MainWindow& window, const std::string& imagePath) {
    if (!pendingRecord) return;
    std::unique_ptr<PendingRecord> pending = std::move(pendingRecord);
    ReadRecord& record = pending->record;
    ReadRecordDetails& details = pending->details;
    details.image = imagePath;
    // A map describes the whole disk: an image saved shorter (truncated) has no sectors
    // for the rest of it, and a later resume could not use it.
    struct stat saved {};
    bool savedWhole = stat(imagePath.c_str(), &saved) == 0 &&
                      uint64_t(saved.st_size) == uint64_t(record.map.sectorCount()) * 512;
    std::string failed;
    if (savedWhole) {
        std::vector<std::string> comments = {"Sector map of " + imagePath + ", written by " +
                                                 details.program,
                                             "Time: " + recordTime(), "Drive: " + record.drive};
        if (writeMapfile(imagePath + ".map", record.map.mapfileText(comments, true)))
            details.mapFile = imagePath + ".map";
        else
            failed = imagePath + ".map";
    } else {
        record.note("no sector map: the image was saved truncated after its last data");
    }
    if (window.state().modified) {
        if (std::optional<Checksums> now = imageChecksums(theImage);
            now && now->sha256 != details.checksums.sha256)
            record.note("the image was changed after the read; as saved, its sha256 is " +
                        now->sha256);
    }
    if (!writeTextFile(imagePath + ".log", readRecordText(record, details)))
        failed += (failed.empty() ? "" : ", ") + imagePath + ".log";
    if (!failed.empty())
        showMessageText(&window,
                        "The record of the disk read could not be written: " + failed + ".", 0,
                        QMessageBox::Ok);
}
