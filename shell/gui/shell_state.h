// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the shell knows of the image in use, beside the image itself: its file, whether
// it holds unsaved changes, the floppy drive for transfers and the label last shown.
// The main window owns one and hands it to the commands.

#include "platform/host_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct ShellState {
    std::string imageFileName; // full path of the image file in use; empty: none
    bool modified = false;     // changes neither saved nor written to a floppy
    uint8_t currentDrive = 0;  // 0 A:, 1 B:
    std::string volumeLabel;   // the label as last shown or applied, without trailing blanks
    // The image file as opened or last saved, and the lock on it while there are unsaved
    // changes (see image_lock.h).
    std::optional<HostFileIdentity> imageFileAsOpened;
    std::shared_ptr<HostFileReader> imageLock;
};
