// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an operation of the core reports: success, or a failure with its cause. The front
// ends show the program's own message and add the cause in words (failureText), so that a
// message never names a cause that did not happen. No exception leaves the core.

#include <string>
#include <utility>

enum class Failure {
    none,
    noBootSector,     // nothing that reads as a FAT boot sector
    badField,         // a boot sector field out of range (detail names it)
    outsideImage,     // the areas the boot sector gives end past the image
    chainBroken,      // a cluster chain loops, leaves the data area or ends early
    directoryBroken,  // a directory can't be read (loop, depth, damaged entries)
    diskFull,         // not enough free clusters
    directoryFull,    // no free entry and the directory can't grow
    nameTaken,        // an entry of that name exists
    badName,          // a name FAT can't hold
    hostReadFailed,   // a host file can't be read
    hostWriteFailed,  // a host file or folder can't be written
    hostPathTooLong,  // a host path would pass the host's limit
    hostTimeNotSet,   // a host file was written, but its date and time can't be set
    imageReadFailed,  // the image's bytes can't be read
    imageWriteFailed, // the image's bytes can't be written
    noMemory,
    writeProtected,
    noDisk,
    notFormatted,         // the disk is not formatted, or not of this layout
    diskNotFat,           // the disk's boot sector gives no layout
    mediumError,          // a track can't be read or written: damaged, or not formatted there
    contentDiffers,       // the disk does not hold the image's bytes (a verify or a compare)
    layoutNotFormattable, // the drive lists no medium of the image's layout
    driveFailed,          // the drive or its driver refused (detail: the system's words)
    driveNotOpened,       // the drive's device does not open (detail: why)
    cancelled,
    badSectorMap,     // a sector map that can't be read, or that is not of this image
    trackTooLong,     // a layout whose tracks are longer than a transfer holds (2.88 MB disks)
    settingNotStored, // the settings file was written but for a value it can't hold
};

struct Result {
    Failure failure = Failure::none;
    std::string detail; // optional: the field, the file or the system's own words

    Result() = default;
    Result(Failure f, std::string d = {}) : failure(f), detail(std::move(d)) {}
    static Result ok() { return {}; }
    explicit operator bool() const { return failure == Failure::none; }
};

// The cause in words, in English, for messages and standard error: "the disk is full",
// followed by ": detail" when there is one.
std::string failureText(const Result& result);
