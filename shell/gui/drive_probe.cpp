// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/drive_probe.h"

#include "floppy/floppy_device.h"
#include "shell/settings.h"

// Hands the two configured device paths to the floppy layer and answers questions about drives 0
// and 1.
void probeDrives() { probeFloppyDrives(settings.driveDevice[0], settings.driveDevice[1]); }

uint8_t driveTypeOf(int drive) {
    return drive >= 0 && drive < 2 ? floppyDriveType(uint8_t(drive)) : 0;
}

bool isThreeAndAHalfInchDrive(uint8_t type) { return isThreeAndHalfInchDrive(type); }

std::string driveName(int drive) {
    // Any other index gets an empty device here, though its letter is still computed.
    std::string device = drive >= 0 && drive < 2 ? settings.driveDevice[drive] : std::string();
    return std::string(1, char('A' + drive)) + ": (" + driveDescription(device) + ")";
}
