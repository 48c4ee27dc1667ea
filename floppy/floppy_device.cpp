// SPDX-License-Identifier: GPL-3.0-or-later
#include "floppy/floppy_device.h"

#include "floppy/floppy_media.h"

#include <cstring>
#include <new>

uint32_t floppyDriveTypes[2] = {0, 0};

namespace {

// Takes the driver's cause of the failure into the record; 0 for "return failedCall(...)".
uint32_t failedCall(FloppyDevice* device) {
    device->cause = device->handle->lastFailure();
    return 0;
}

} // namespace

void probeFloppyDrives(const std::string& deviceA, const std::string& deviceB) {
    floppyDriveTypes[0] = floppyDriveTypes[1] = 0;
    const std::string* devices[2] = {&deviceA, &deviceB};
    for (uint8_t drive = 0; drive < 2; ++drive) {
        DriveHandle handle = openFloppyDriver(*devices[drive], driveAccessQuery);
        if (!handle) continue;
        // The driver's own word wins: a 2.88 MB drive also lists the 1.44 MB medium,
        // which would end the walk below first.
        if (uint32_t type = handle->driveType()) {
            floppyDriveTypes[drive] = type;
            continue;
        }
        std::vector<DiskGeometry> media;
        if (!handle->listMedia(media)) media.clear();
        // A drive listing the 1.2 MB or the 1.44 MB medium is typed by whichever comes
        // first; otherwise the last 720 KB or 360 KB record decides.
        for (const DiskGeometry& medium : media) {
            uint32_t type = medium.mediaType;
            if (type == F5_1Pt2_512) {
                floppyDriveTypes[drive] = 2;
                break;
            }
            if (type == F3_1Pt44_512) {
                floppyDriveTypes[drive] = 4;
                break;
            }
            if (type == F3_720_512) floppyDriveTypes[drive] = 3;
            if (type == F5_360_512) floppyDriveTypes[drive] = 1;
        }
    }
}

uint8_t floppyDriveType(uint8_t drive) {
    if (drive > 1) return 0;
    return uint8_t(floppyDriveTypes[drive]);
}

std::string driveDescription(const std::string& device) {
    DriveHandle handle = openFloppyDriver(device, driveAccessQuery);
    std::string described = handle ? handle->description() : std::string();
    return described.empty() ? device : described;
}

Result driveOpensForTransfer(const std::string& device) {
    Result cause;
    if (openFloppyDriver(device, transferAccess, &cause)) return Result::ok();
    return cause ? Result(Failure::driveNotOpened) : cause;
}

std::string driveNotOpenedCause(const Result& cause) {
    if (cause.failure == Failure::driveNotOpened && !cause.detail.empty()) return cause.detail;
    return failureText(cause);
}

std::unique_ptr<FloppyDevice> openFloppyDevice(const std::string& device, uint8_t* errorCode,
                                               Result* whyNot) {
    *errorCode = 1;
    DriveHandle handle = openFloppyDriver(device, transferAccess, whyNot);
    if (!handle) return nullptr;
    auto record = std::make_unique<FloppyDevice>();
    record->handle = std::move(handle);
    *errorCode = 0;
    return record;
}

uint32_t setFloppyGeometry(FloppyDevice* device, uint8_t cylinders, uint8_t sectorsPerTrack,
                           uint8_t heads) {
    if (!device) return 0;
    device->cylinders = cylinders;
    device->sectorsPerTrack = sectorsPerTrack;
    device->heads = heads;
    // A medium matched for an earlier layout must not format this one.
    device->geometryValid = 0;
    std::vector<DiskGeometry> media;
    if (!device->handle->listMedia(media)) media.clear();
    const DiskGeometry* match = nullptr;
    for (const DiskGeometry& g : media) {
        if (uint32_t(g.cylinders) == cylinders && g.tracksPerCylinder == heads &&
            g.sectorsPerTrack == sectorsPerTrack && g.bytesPerSector == 512) {
            match = &g;
            break;
        }
    }
    // Sector transfers work with or without a match; the driver learns the layout either way.
    device->handle->useLayout(cylinders, sectorsPerTrack, heads);
    if (!match) return 0;
    device->geometry = *match;
    device->geometryValid = 1;
    return 1;
}

uint32_t sectorOffset(const FloppyDevice* device, uint32_t head, uint32_t cylinder,
                      uint32_t firstSector) {
    uint32_t spt = device->sectorsPerTrack;
    return ((head * spt + firstSector - 1) + cylinder * device->heads * spt) * 512;
}

uint32_t readSectors(FloppyDevice* device, uint32_t head, uint32_t cylinder, uint32_t firstSector,
                     uint32_t count, void* buffer, uint8_t* errorCode) {
    *errorCode = 5;
    if (!device) return 0;
    *errorCode = 2;
    uint32_t offset = sectorOffset(device, head, cylinder, firstSector);
    uint32_t length = count * 512;
    *errorCode = 3;
    if (!device->handle->read(offset, buffer, length)) return failedCall(device);
    *errorCode = 0;
    return 1;
}

uint32_t writeSectors(FloppyDevice* device, uint32_t head, uint32_t cylinder, uint32_t firstSector,
                      uint32_t count, const void* buffer, uint8_t* errorCode) {
    *errorCode = 2;
    if (!device) return 0;
    uint32_t offset = sectorOffset(device, head, cylinder, firstSector);
    uint32_t length = count * 512;
    *errorCode = 3;
    if (!device->handle->write(offset, buffer, length)) return failedCall(device);
    *errorCode = 0;
    return 1;
}

uint32_t verifySectors(FloppyDevice* device, uint32_t head, uint32_t cylinder, uint32_t firstSector,
                       uint32_t count, const void* expected, uint8_t* errorCode) {
    *errorCode = 5;
    if (!device) return 0;
    *errorCode = 2;
    uint32_t length = count * 512;
    std::unique_ptr<uint8_t[]> readBack(new (std::nothrow) uint8_t[length]);
    if (!readBack) {
        device->cause = Result(Failure::noMemory);
        return 0;
    }
    // The driver keeps the track it has just written: without this the read-back would
    // compare the image with itself, and a disk that lost the write would pass.
    *errorCode = 3;
    if (!device->handle->dropBuffers()) return failedCall(device);
    if (!readSectors(device, head, cylinder, firstSector, count, readBack.get(), errorCode))
        return 0;
    if (std::memcmp(readBack.get(), expected, length) != 0) {
        *errorCode = 7;
        device->cause = Result(Failure::contentDiffers);
        return 0;
    }
    *errorCode = 0;
    return 1;
}

uint32_t formatTrack(FloppyDevice* device, uint32_t head, uint32_t cylinder, uint8_t* errorCode) {
    // Format failures have their own number: the code of the call before would say
    // nothing about the format, or even read 0, which means success.
    *errorCode = 4;
    if (!device) return 0;
    if (!device->geometryValid) {
        // Named with the layouts the drive does format, so that the user can pick one.
        std::vector<DiskGeometry> media;
        if (!device->handle->listMedia(media)) media.clear();
        device->cause =
            Result(Failure::layoutNotFormattable, "it formats " + mediaListText(media) + " disks");
        return 0;
    }
    if (!device->handle->formatTrack(device->geometry, cylinder, head)) return failedCall(device);
    *errorCode = 0;
    return 1;
}
