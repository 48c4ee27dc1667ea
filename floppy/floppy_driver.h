// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seam between the floppy operations and whatever answers them: the Linux floppy
// driver, another block device, or a simulated drive over a file. Every back end does the
// same few things: open a drive exclusively, describe it (its type and the media it
// takes), take a layout, move bytes at a byte offset, drop what it keeps of the disk, and
// format one track of a listed medium. Closing is the driver's destruction. Nothing here shows a
// message or throws; failures come back as false, and lastFailure says why.

#include "image/result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The media types the operations tell apart. The first four are the ones the drive probe
// looks at; the others name the remaining layouts a drive may list.
enum MediaType : uint32_t {
    F5_1Pt2_512 = 1,   // 5.25-inch 1.2 MB
    F3_1Pt44_512 = 2,  // 3.5-inch 1.44 MB
    F3_2Pt88_512 = 3,  // 3.5-inch 2.88 MB
    F3_720_512 = 5,    // 3.5-inch 720 KB
    F5_360_512 = 6,    // 5.25-inch 360 KB
    F5_320_512 = 7,    // 5.25-inch 320 KB
    F5_180_512 = 9,    // 5.25-inch 180 KB, one side
    F5_160_512 = 10,   // 5.25-inch 160 KB, one side
    F3_820_512 = 64,   // 3.5-inch 820 KB: 82 cylinders of 10 sectors
    F3_1Pt72_512 = 65, // 3.5-inch 1.72 MB: 82 cylinders of 21 sectors
};

// One medium a drive takes, 24 bytes as the driver hands them out.
struct DiskGeometry {
    uint64_t cylinders = 0;
    uint32_t mediaType = 0;
    uint32_t tracksPerCylinder = 0; // heads
    uint32_t sectorsPerTrack = 0;
    uint32_t bytesPerSector = 0;
};
static_assert(sizeof(DiskGeometry) == 24);

// Access masks for opening a drive.
constexpr uint32_t driveAccessQuery = 0; // enough to list the media; no transfers
constexpr uint32_t driveAccessRead = 1;
constexpr uint32_t driveAccessWrite = 2;

class FloppyDriver {
  public:
    virtual ~FloppyDriver() = default;

    // The media the drive takes, in ascending capacity. False when the driver cannot say.
    virtual bool listMedia(std::vector<DiskGeometry>& media) = 0;
    // The layout the next transfers use. Drivers that must be told a layout before they
    // can address it (the Linux floppy driver) take it here; others only note it.
    virtual void useLayout(uint32_t cylinders, uint32_t sectorsPerTrack, uint32_t heads) = 0;
    // The drive's own type in the PC numbering (floppy_media.h), 0 when the driver does
    // not say; the media list then tells what kind of drive it is.
    virtual uint32_t driveType() { return 0; }
    // Reads or writes exactly length bytes at a byte offset from the start of the disk. A write
    // returns only once the medium holds the bytes. A read may be served from what the
    // driver keeps of the track (the floppy driver keeps the last track it moved, also
    // the one just written), so a read that must see the medium comes after dropBuffers.
    virtual bool read(uint64_t offset, void* buffer, uint32_t length) = 0;
    virtual bool write(uint64_t offset, const void* buffer, uint32_t length) = 0;
    // Forgets whatever the driver keeps of the disk, so that the next read comes from the
    // medium itself. False when the driver cannot promise that.
    virtual bool dropBuffers() = 0;
    // Formats one track of a medium from listMedia, with the driver's own layout for it.
    virtual bool formatTrack(const DiskGeometry& medium, uint32_t cylinder, uint32_t head) = 0;

    // What the drive is and what it holds, for messages and the drive list: "USB floppy
    // drive (TEAC FD-05PUB, /dev/sdb): 1.44 MB disk". Empty when its device says enough.
    virtual std::string description() { return {}; }

    // Why the last call that failed did: no disk, a write-protected disk, an unformatted
    // one... (driveFailed with the system's words when the driver cannot tell).
    const Result& lastFailure() const { return failure; }

  protected:
    // Records the cause and returns false, for "return failed(...)".
    bool failed(Result cause) {
        failure = std::move(cause);
        return false;
    }

  private:
    Result failure{Failure::driveFailed};
};

// The driver behind a device string: "sim:FILE[,option...]" for a simulated drive, any
// other text the path of a floppy or other block device. Empty, unknown or unopenable
// devices give null, and whyNot (when given) says why: Failure::driveNotOpened with the
// cause in words, or Failure::noDisk.
std::unique_ptr<FloppyDriver> openFloppyDriver(const std::string& device, uint32_t access,
                                               Result* whyNot = nullptr);
