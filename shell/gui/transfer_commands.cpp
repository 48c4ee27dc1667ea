#include "shell/gui/transfer_commands.h"

#include "controls/message_box.h"
#include "floppy/disk_transfer.h"
#include "floppy/floppy_driver.h"
#include "image/memory_image.h"
#include "shell/gui/commands.h"
#include "shell/gui/disk_dialog_observer.h"
#include "shell/gui/main_window.h"
#include "shell/settings.h"

namespace {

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

}  // namespace

void readDiskCommand(MainWindow& window) {
    const uint8_t drive = window.state().currentDrive;
    if (!driveOrReport(window, drive)) return;
    if (!promptSaveChanges(window)) return;
    theImage.clear();
    window.refreshFileList();
    window.setImageTitle(nullptr);
    bool read;
    {
        DiskDialogObserver observer(&window);
        read = readDisk(theImage, observer, transferDrive(drive),
                        settings.ignoreUnusedOnRead ? readUsedTracks : readAllTracks);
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
