// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/result.h"

namespace {

// Turns a failure code into an English phrase and appends the detail, if the result carries one.
// Each phrase is a string literal, so the returned pointer stays valid for the whole run. The
// phrases start in lower case and have no full stop, because text may follow them.
const char* causeText(Failure failure) {
    // There is no default label, so a compiler that checks enum switches can point out a new
    // Failure value without a phrase.
    switch (failure) {
    case Failure::none:
        return "no error";
    // A missing boot sector has two codes: this one speaks of the image, diskNotFat of a disk.
    case Failure::noBootSector:
        return "the image holds no FAT boot sector";
    case Failure::badField:
        return "the boot sector is damaged";
    case Failure::outsideImage:
        return "the file system reaches past the end of the image";
    case Failure::chainBroken:
        return "the file's cluster chain is broken";
    case Failure::directoryBroken:
        return "a directory of the image is damaged";
    case Failure::diskFull:
        return "the image is full";
    case Failure::directoryFull:
        return "the directory is full";
    case Failure::nameTaken:
        return "an entry of that name exists";
    case Failure::badName:
        return "the name can't be stored in a FAT directory";
    case Failure::hostReadFailed:
        return "the host file can't be read";
    case Failure::hostWriteFailed:
        return "the host file can't be written";
    case Failure::hostPathTooLong:
        return "the host path would be longer than the host allows";
    case Failure::hostTimeNotSet:
        return "the host file's date and time can't be set";
    case Failure::imageReadFailed:
        return "the image can't be read";
    case Failure::imageWriteFailed:
        return "the image can't be written";
    case Failure::noMemory:
        return "there is not enough memory";
    case Failure::writeProtected:
        return "the disk is write-protected";
    case Failure::noDisk:
        return "there is no disk in the drive";
    case Failure::notFormatted:
        return "the disk is not formatted or not of this layout";
    case Failure::diskNotFat:
        return "the disk holds no FAT boot sector";
    case Failure::mediumError:
        return "the track is damaged or not formatted in this layout";
    case Failure::contentDiffers:
        return "the disk does not hold the bytes of the image";
    case Failure::layoutNotFormattable:
        return "the drive cannot format this layout";
    case Failure::driveFailed:
        return "the drive reported an error";
    case Failure::driveNotOpened:
        return "the drive cannot be opened";
    case Failure::cancelled:
        return "cancelled";
    case Failure::badSectorMap:
        return "the sector map is damaged or not of this image";
    case Failure::trackTooLong:
        return "the tracks are longer than a transfer can hold";
    case Failure::settingNotStored:
        return "a setting can't be stored in the settings file";
    }
    // Every enumerator returns above; only a number cast to Failure that matches none of them gets
    // here.
    return "unknown error";
}

} // namespace

// Success is not refused: a default Result gives "no error".
std::string failureText(const Result& result) {
    std::string text = causeText(result.failure);
    // The detail is added unchanged, so it has to read well after a colon. A typed directory name
    // CON, refused by checkTypedName, gives "the name can't be stored in a FAT directory: CON is
    // the name of a DOS device".
    if (!result.detail.empty()) text += ": " + result.detail;
    return text;
}
