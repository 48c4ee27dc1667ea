// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a drive's device does not open, in the words a user can act on: "no such device",
// "permission denied (the user is not in the floppy group)", "busy: mounted on /mnt".
// The system's answer (errno) says little by itself; what the device's group and the
// mounts say is gathered here and turned into one cause.

#include "image/result.h"

#include <string>

// What is known of a device that did not open, besides the error.
struct DriveOpenFacts {
    std::string group;           // the device's group, empty when unknown
    bool userInGroup = false;    // the process holds that group
    bool groupListsUser = false; // the group file names the user (added since logging in)
    std::string mountPoint;      // where the device (or a partition of it) is mounted
};

// The cause of an open that failed with error: Failure::driveNotOpened with the words,
// or Failure::noDisk for a drive that reports no medium.
Result driveOpenFailure(int error, const DriveOpenFacts& facts);

// The same for a device path, with the facts taken from the system.
Result driveOpenFailure(int error, const std::string& path);
