// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The back end for a USB floppy drive (or another drive of the SCSI disk driver): every
// transfer, the format and the questions about the disk go to the drive as UFI commands,
// so that a failure comes back with the drive's own sense data, and the disk's layout is
// what the drive says rather than a guess.
//
// What such drives do:
// - READ FORMAT CAPACITIES tells whether a disk is in the drive, formatted or not, and the
//   formats the drive can give it (1.44 MB, 720 KB and often 1.2 MB); a drive that does
//   not answer it (some SCSI disks, QEMU's emulated one) is asked READ CAPACITY, which
//   knows only the formatted size, and formats only that layout.
// - FORMAT UNIT formats one track with a format descriptor of the whole medium's block
//   count and block length. It does not look at write protection on every drive, so the
//   protection is asked first (MODE SENSE).
// - Sectors are addressed by block number; the cylinder, head and sector of a layout are
//   the drive's business.

#include "floppy/floppy_driver.h"
#include "floppy/usb_floppy_commands.h"

#include <memory>
#include <string>

// What the system tells of a drive: its device and its name from the drive's inquiry.
struct DriveIdentity {
    std::string path; // the device, as a path under /dev
    std::string vendor;
    std::string model;
    bool usb = false; // attached through USB
};

// A driver over the transport. readOnly: the device opened only for reading, which the
// system allows alone when the disk is write-protected.
std::unique_ptr<FloppyDriver> openUsbFloppyDriver(std::unique_ptr<ScsiTransport> transport,
                                                  DriveIdentity identity, bool readOnly);
