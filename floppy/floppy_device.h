// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Floppy device access: the drive probe, and a small device record opened for one transfer
// with whole-track read, write, verify and format calls. The calls return 1 for success and
// 0 for failure and never show anything. Transfer calls set an 8-bit error code step by
// step, so that after a failure it tells which step failed:
//   0 success                       1 the drive could not be opened
//   2 no device record (write), or no memory for the verify's buffer
//   3 the driver refused the read or the write
//   4 the track could not be formatted
//   5 no device record (read, verify)
//   7 the sectors read back differ from the expected bytes
// The numbers are what the user sees in "Disk error n.%lu"; the device record's cause
// says in words why the last failed call failed.

#include "floppy/floppy_driver.h"

#include <cstdint>
#include <memory>
#include <string>

// Drive types of A: and B: in the PC numbering (0 none, 1 360 KB, 2 1.2 MB, 3 720 KB,
// 4 1.44 MB, 5 2.88 MB). Written only by probeFloppyDrives.
extern uint32_t floppyDriveTypes[2];

// Types the drives behind the device strings of A: and B: (empty: no drive).
void probeFloppyDrives(const std::string& deviceA, const std::string& deviceB);
// 0 for a drive number above 1, else the low 8 bits of its table entry.
uint8_t floppyDriveType(uint8_t drive);
// A 3.5-inch drive rather than a 5.25-inch one.
inline bool isThreeAndHalfInchDrive(uint8_t type) { return type > 2; }

// A drive is its open driver; null stands for a drive that could not be opened.
using DriveHandle = std::unique_ptr<FloppyDriver>;

// One open drive, for one operation.
struct FloppyDevice {
    DriveHandle handle;
    uint8_t cylinders = 0;
    uint8_t sectorsPerTrack = 0;
    uint8_t heads = 0;
    uint32_t geometryValid = 0; // geometry holds the listed medium of the layout
    DiskGeometry geometry;
    Result cause; // why the last failed transfer or format call failed
};

// How every transfer opens a drive, the read and the compare too: for reading and
// writing, which the Linux back end does exclusively (a mounted drive does not open).
constexpr uint32_t transferAccess = driveAccessRead | driveAccessWrite;

// Whether the drive behind a device string opens as a transfer opens it, so that a front
// end can say why before it changes anything: ok, or Failure::driveNotOpened with the
// cause in words, or Failure::noDisk.
Result driveOpensForTransfer(const std::string& device);
// The words of that cause: "no such device", "busy: mounted on /mnt".
std::string driveNotOpenedCause(const Result& cause);

// How the drive names itself and its disk ("USB floppy drive (VENDOR MODEL, /dev/sdb):
// 1.44 MB disk"), else the device string. It opens the drive to ask: a USB drive
// answers with commands to the drive.
std::string driveDescription(const std::string& device);

// Opens the drive behind a device string with transferAccess; null (code 1) when it
// does not open, and whyNot (when given) says why. Closing is the record's destruction.
std::unique_ptr<FloppyDevice> openFloppyDevice(const std::string& device, uint8_t* errorCode,
                                               Result* whyNot = nullptr);
// Stores the layout (always) and looks for the listed medium that matches it.
uint32_t setFloppyGeometry(FloppyDevice* device, uint8_t cylinders, uint8_t sectorsPerTrack,
                           uint8_t heads);
// Byte offset of a sector (numbered from 1) of a track, in the device's layout.
uint32_t sectorOffset(const FloppyDevice* device, uint32_t head, uint32_t cylinder,
                      uint32_t firstSector);
uint32_t readSectors(FloppyDevice* device, uint32_t head, uint32_t cylinder, uint32_t firstSector,
                     uint32_t count, void* buffer, uint8_t* errorCode);
uint32_t writeSectors(FloppyDevice* device, uint32_t head, uint32_t cylinder, uint32_t firstSector,
                      uint32_t count, const void* buffer, uint8_t* errorCode);
// 1 when the disk holds exactly the expected bytes, read from the medium itself.
uint32_t verifySectors(FloppyDevice* device, uint32_t head, uint32_t cylinder, uint32_t firstSector,
                       uint32_t count, const void* expected, uint8_t* errorCode);
// Non-zero when the track was formatted; needs a layout the drive lists. The code is 4
// after a failure and 0 after a success.
uint32_t formatTrack(FloppyDevice* device, uint32_t head, uint32_t cylinder, uint8_t* errorCode);
