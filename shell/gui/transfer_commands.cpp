#include "shell/gui/transfer_commands.h"

#include "controls/message_box.h"
#include "floppy/disk_transfer.h"
#include "floppy/floppy_device.h"
#include "image/memory_image.h"
#include "shell/gui/commands.h"
#include "shell/gui/disk_dialog_observer.h"
#include "shell/gui/main_window.h"
#include "shell/settings.h"

namespace {

// A drive that cannot be opened at all would make the transfer end without a word; say
// which device it is and how to name another, before anything is changed.
bool driveOrReport(MainWindow& window, uint8_t drive) {
    if (openDriveHandle(drive, driveAccessQuery)) return true;
    std::string letter(1, char('A' + drive));
    std::string device = floppyDevicePath(drive);
    std::string text = "Drive " + letter + ": (" + (device.empty() ? "no device" : device) +
                       ") cannot be opened.\nSet DEVICE" + letter +
                       " in QUORVANE.INI to the drive's device, or to sim:FILE for a "
                       "simulated drive.";
    showMessageText(&window, text, 0, QMessageBox::Ok);
    return false;
}

}  // namespace

void readDiskCommand(MainWindow& window) {
    const uint8_t drive = window.state().currentDrive;
    if (!driveOrReport(window, drive)) return;
    if (!promptSaveChanges(window)) return;
    theImage.clear();
    window.refreshFileList();
    window.setImageTitle(nullptr);
    uint32_t read;
    {
        DiskDialogObserver observer(&window);
        read = theImage.readDisk(observer, drive,
                                 settings.ignoreUnusedOnRead ? readUsedTracks : readAllTracks);
    }
    window.setImageTitle(read ? "" : nullptr);
    // A read that did not end leaves no image, and so nothing that could be saved.
    window.state().modified = read != 0;
    window.refreshFileList();
}

void writeDiskCommand(MainWindow& window, bool formatFirst) {
    const uint8_t drive = window.state().currentDrive;
    if (!driveOrReport(window, drive)) return;
    DiskDialogObserver observer(&window);
    uint32_t written = theImage.writeDisk(
        observer, drive, formatFirst ? formatTracks : 0,
        settings.ignoreUnusedOnWrite ? writeUsedTracks : writeAllTracks,
        settings.verifyWrite ? verifyAllTracks : verifyFirstCylinders);
    // A track whose error was ignored is not on the disk: the changes are still only in
    // the image.
    if (written && !formatFirst && observer.ignoredErrors() == 0) window.state().modified = false;
}

void compareDiskCommand(MainWindow& window) {
    const uint8_t drive = window.state().currentDrive;
    if (!driveOrReport(window, drive)) return;
    DiskDialogObserver observer(&window);
    theImage.writeDisk(observer, drive, 0, writeNothing,
                       settings.ignoreUnusedOnRead ? verifyUsedTracks : verifyAllTracks);
}
