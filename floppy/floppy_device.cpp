#include "floppy/floppy_device.h"

#include "shell/settings.h"

#include <cstring>
#include <new>

uint32_t floppyDriveTypes[2] = {0, 0};

namespace {

// Takes the driver's cause of the failure into the record; 0 for "return failedCall(...)".
uint32_t failedCall(FloppyDevice* device) {
    device->cause = device->handle->lastFailure();
    return 0;
}

}  // namespace

std::string floppyDevicePath(uint8_t drive) {
    if (drive > 1) return std::string();
    return settings.driveDevice[drive];
}

DriveHandle openDriveHandle(uint8_t drive, uint32_t accessMask) {
    if (drive > 1) return nullptr;
    return openFloppyDriver(floppyDevicePath(drive), accessMask);
}

uint32_t queryMediaTypes(FloppyDriver* handle, DiskGeometry* buffer, uint32_t bufferSize) {
    if (!handle || !buffer) return 0;
    std::vector<DiskGeometry> media;
    if (!handle->listMedia(media)) return 0;
    uint32_t room = bufferSize / sizeof(DiskGeometry);
    uint32_t count = 0;
    for (; count < media.size() && count < room; ++count) buffer[count] = media[count];
    return count;
}

void lockVolume(FloppyDriver* handle) {
    if (handle) handle->lock();
}

void unlockVolume(FloppyDriver* handle) {
    if (handle) handle->unlock();
}

void probeFloppyDrives() {
    floppyDriveTypes[0] = floppyDriveTypes[1] = 0;
    for (uint8_t drive = 0; drive < 2; ++drive) {
        DriveHandle handle = openDriveHandle(drive, driveAccessQuery);
        if (!handle) continue;
        // The driver's own word wins: a 2.88 MB drive also lists the 1.44 MB medium,
        // which would end the walk below first.
        if (uint32_t type = handle->driveType()) {
            floppyDriveTypes[drive] = type;
            continue;
        }
        DiskGeometry media[mediaBufferBytes / sizeof(DiskGeometry)];
        uint32_t count = queryMediaTypes(handle.get(), media, mediaBufferBytes);
        // A drive listing the 1.2 MB or the 1.44 MB medium is typed by whichever comes
        // first; otherwise the last 720 KB or 360 KB record decides.
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t type = media[i].mediaType;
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

uint32_t openFloppyDevice(uint8_t drive, uint8_t* errorCode, FloppyDevice** device) {
    *device = nullptr;
    *errorCode = 1;
    // Every operation opens for reading and writing, the read and the compare too.
    DriveHandle handle = openDriveHandle(drive, driveAccessRead | driveAccessWrite);
    if (!handle) return 0;
    FloppyDevice* record = new (std::nothrow) FloppyDevice{};
    if (!record) return 0;
    record->handle = std::move(handle);
    record->geometryValid = 0;
    *errorCode = 0;
    *device = record;
    return 1;
}

uint32_t closeFloppyDevice(FloppyDevice* device) {
    if (!device) return 0;
    delete device;
    return 1;
}

uint32_t setFloppyGeometry(FloppyDevice* device, uint8_t cylinders, uint8_t sectorsPerTrack,
                           uint8_t heads) {
    if (!device) return 0;
    device->cylinders = cylinders;
    device->sectorsPerTrack = sectorsPerTrack;
    device->heads = heads;
    // A medium matched for an earlier layout must not format this one.
    device->geometryValid = 0;
    DiskGeometry media[mediaBufferBytes / sizeof(DiskGeometry)];
    uint32_t count = queryMediaTypes(device->handle.get(), media, mediaBufferBytes);
    const DiskGeometry* match = nullptr;
    for (uint32_t i = 0; i < count && !match; ++i) {
        const DiskGeometry& g = media[i];
        if (uint32_t(g.cylinders) == cylinders && g.tracksPerCylinder == heads &&
            g.sectorsPerTrack == sectorsPerTrack && g.bytesPerSector == 512)
            match = &media[i];
    }
    // Sector transfers work with or without a match; the driver learns the layout either way.
    device->handle->useLayout(cylinders, sectorsPerTrack, heads, match);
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
    *errorCode = 6;
    if (!device->handle->seek(offset)) return failedCall(device);
    *errorCode = 3;
    if (!device->handle->read(buffer, length)) return failedCall(device);
    *errorCode = 0;
    return 1;
}

uint32_t writeSectors(FloppyDevice* device, uint32_t head, uint32_t cylinder,
                      uint32_t firstSector, uint32_t count, const void* buffer,
                      uint8_t* errorCode) {
    *errorCode = 2;
    if (!device) return 0;
    uint32_t offset = sectorOffset(device, head, cylinder, firstSector);
    uint32_t length = count * 512;
    *errorCode = 3;
    if (!device->handle->seek(offset)) return failedCall(device);
    if (!device->handle->write(buffer, length)) return failedCall(device);
    *errorCode = 0;
    return 1;
}

uint32_t verifySectors(FloppyDevice* device, uint32_t head, uint32_t cylinder,
                       uint32_t firstSector, uint32_t count, const void* expected,
                       uint8_t* errorCode) {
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

uint32_t formatTrack(FloppyDevice* device, uint32_t head, uint32_t cylinder,
                     uint8_t* errorCode) {
    // Format failures have their own number: the code of the call before would say
    // nothing about the format, or even read 0, which means success.
    *errorCode = 4;
    if (!device) return 0;
    if (!device->geometryValid) {
        device->cause = Result(Failure::layoutNotFormattable);
        return 0;
    }
    FloppyDriver* handle = device->handle.get();
    lockVolume(handle);
    bool formatted = handle->formatTrack(device->geometry, cylinder, head);
    unlockVolume(handle);
    if (!formatted) return failedCall(device);
    *errorCode = 0;
    return 1;
}
