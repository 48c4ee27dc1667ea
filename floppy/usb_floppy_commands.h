// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands a USB floppy drive takes (the UFI command set, a subset of SCSI), sent as
// command blocks through a transport: SG_IO on the drive's block device, or a recording in
// the tests. Each call returns what the drive answered; none of them shows anything.

#include "floppy/scsi_sense.h"

#include <cstdint>
#include <memory>
#include <vector>

enum class DataDirection { none, fromDrive, toDrive };

// What became of one command.
struct CommandOutcome {
    bool delivered = false; // false: the system could not send it (systemError says why)
    int systemError = 0;
    uint8_t status = 0;      // the SCSI status: 0 good, 2 check condition
    bool senseValid = false; // sense holds the drive's sense data
    SenseData sense;
    uint32_t residue = 0; // bytes of the data that were not moved
    bool good() const { return delivered && status == 0; }
};

// Sends one command block with its data.
class ScsiTransport {
  public:
    virtual ~ScsiTransport() = default;
    virtual CommandOutcome run(const uint8_t* cdb, uint8_t cdbLength, DataDirection direction,
                               void* data, uint32_t length) = 0;
};

// SG_IO on an open block device of the SCSI disk driver (which USB drives use); null when
// the device does not take SG_IO. The transport closes the descriptor it was given.
std::unique_ptr<ScsiTransport> openSgTransport(int fd);

// One capacity of READ FORMAT CAPACITIES.
struct FormatCapacity {
    uint32_t blocks = 0;
    uint32_t blockLength = 0;
};

enum class MediumState { unknown, noDisk, unformatted, formatted };

// What the drive says of its medium and of the formats it takes.
struct FormatCapacities {
    MediumState state = MediumState::unknown;
    FormatCapacity current; // of the disk in it, or the drive's largest without one
    std::vector<FormatCapacity> formattable;
};

// TEST UNIT READY.
CommandOutcome testUnitReady(ScsiTransport& drive);
// READ FORMAT CAPACITIES (UFI): the medium's state and the formats the drive and the medium
// take.
CommandOutcome readFormatCapacities(ScsiTransport& drive, FormatCapacities& capacities);
// READ CAPACITY (10): the medium's block count and block length.
CommandOutcome readCapacity(ScsiTransport& drive, FormatCapacity& capacity);
// MODE SENSE (10) of all pages, for the header's write-protect bit.
CommandOutcome readWriteProtect(ScsiTransport& drive, bool& writeProtected);
// FORMAT UNIT (UFI) of one track: cylinder and head of a medium of that capacity.
CommandOutcome formatUnitTrack(ScsiTransport& drive, uint32_t cylinder, uint32_t head,
                               const FormatCapacity& capacity);
// READ (10) and WRITE (10) of count 512-byte blocks from block lba on.
CommandOutcome readBlocks(ScsiTransport& drive, uint32_t lba, uint16_t count, void* buffer);
CommandOutcome writeBlocks(ScsiTransport& drive, uint32_t lba, uint16_t count, const void* buffer);
