// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The back end over a Linux block device: the kernel's floppy driver (/dev/fd0, /dev/fd1),
// or another block device that holds a floppy, such as a USB floppy drive.
//
// What the floppy driver asks of us:
// - O_EXCL shuts out only other exclusive openers; it is still our lock.
// - A write-protected or empty drive opens only with O_NDELAY, and on such a descriptor
//   I/O fails until the driver knows a geometry: it learns one by detecting the medium
//   (which looks only at the data rate and the first sector, so 820 KB reads as 720 KB)
//   or from FDSETPRM, which also lets us address 82 cylinders and 10 or 21 sectors.
// - Reads served from the page cache would "verify" a write that never reached the disk,
//   and a write to a protected disk fails only when it is flushed; so every transfer goes
//   through O_DIRECT and every write is followed by fsync. O_DIRECT still passes through
//   the driver's own track buffer, which holds the track just written: FDFLUSH drops it
//   before a read that must come from the disk.
// - An error says little (EIO for an empty drive, a protected disk or a bad sector), so a
//   failure is looked into afterwards: a plain open fails with ENXIO when there is no
//   disk, and the drive's state tells whether the disk is writable.
// - Formatting takes the geometry set with FDSETPRM and fails while the drive is open twice.
// A drive of the SCSI disk driver (a USB floppy drive) gets its own back end, which speaks
// its commands (usb_floppy_driver.h). Other block devices are read and written the same
// way as the floppy driver; they list the standard 3.5-inch media but cannot format. A
// device larger than any floppy is refused, so that a mistyped device can never be a
// hard disk.

#include "floppy/floppy_driver.h"

#include <memory>
#include <string>

// What the floppy driver says after a transfer or a format failed: the error, and what a
// plain open of the device and the drive's state tell afterwards.
struct FloppyFailureFacts {
    bool writing = false;
    int error = 0;      // of the failed call
    int probeError = 0; // of the plain open, 0 when it opened
    bool stateKnown = false;
    bool diskChanged = false; // the drive's disk-change line: no disk, or the door open
    bool writable = true;
    bool formatKnown = false; // the driver knows a geometry for the disk
};
// Why the call failed. The plain open fails with ENXIO both for an empty drive and for a
// disk whose first sector the driver can read in no layout it knows (a blank disk, or
// one of another density); the disk-change line tells the two apart.
Result floppyFailureCause(const FloppyFailureFacts& facts);

// Null when the device does not open or is no floppy; whyNot then says why.
std::unique_ptr<FloppyDriver> openLinuxFloppyDriver(const std::string& path, uint32_t access,
                                                    Result* whyNot);
