// SPDX-License-Identifier: GPL-3.0-or-later
#include "floppy/scsi_sense.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

uint64_t readBe(const uint8_t* bytes, size_t count) {
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

std::string atSector(const SenseData& sense) {
    return sense.sectorKnown ? " at sector " + std::to_string(sense.sector) : "";
}

// "sense 3/11/00": what the drive said, for causes without words of their own.
std::string senseCode(const SenseData& sense) {
    char text[32];
    std::snprintf(text, sizeof text, "sense %X/%02X/%02X", sense.key, sense.asc, sense.ascq);
    return text;
}

} // namespace

bool decodeSense(const uint8_t* bytes, size_t length, SenseData& sense) {
    sense = SenseData();
    if (length < 1) return false;
    uint8_t responseCode = bytes[0] & 0x7F;
    if (responseCode == 0x70 || responseCode == 0x71) {
        //  0: valid | response code   2: sense key (low 4 bits)   3-6: information
        //  7: additional length        12: ASC   13: ASCQ
        if (length < 3) return false;
        sense.key = bytes[2] & 0x0F;
        if (length > 12) sense.asc = bytes[12];
        if (length > 13) sense.ascq = bytes[13];
        if ((bytes[0] & 0x80) && length >= 7) {
            sense.sectorKnown = true;
            sense.sector = readBe(bytes + 3, 4);
        }
        return true;
    }
    if (responseCode == 0x72 || responseCode == 0x73) {
        //  1: sense key   2: ASC   3: ASCQ   7: length of the descriptors that follow;
        //  each descriptor: type, length, then its bytes. Type 0, information, holds the
        //  block in its last 8 bytes when its valid bit is set.
        if (length < 4) return false;
        sense.key = bytes[1] & 0x0F;
        sense.asc = bytes[2];
        sense.ascq = bytes[3];
        size_t end = length < 8 ? length : std::min<size_t>(length, 8 + size_t(bytes[7]));
        for (size_t at = 8; at + 2 <= end; at += 2 + size_t(bytes[at + 1])) {
            if (bytes[at] == 0x00 && at + 12 <= end && (bytes[at + 2] & 0x80)) {
                sense.sectorKnown = true;
                sense.sector = readBe(bytes + at + 4, 8);
            }
        }
        return true;
    }
    return false;
}

Result causeOfSense(const SenseData& sense) {
    // A missing medium, and a medium of no format the drive can read, are told alike
    // whatever the key, as drives differ in the key they give them.
    if (sense.asc == 0x3A) return Result(Failure::noDisk);
    if (sense.asc == 0x30 || sense.asc == 0x31) return Result(Failure::notFormatted);
    switch (sense.key) {
    case senseNotReady:
        return Result(Failure::driveFailed, "the drive is not ready");
    case senseUnitAttention:
        if (sense.asc == 0x28) return Result(Failure::driveFailed, "the disk was changed");
        if (sense.asc == 0x29) return Result(Failure::driveFailed, "the drive was reset");
        return Result(Failure::driveFailed, "the drive needs attention (" + senseCode(sense) + ")");
    case senseDataProtect:
        return Result(Failure::writeProtected);
    case senseMediumError:
        switch (sense.asc) {
        case 0x11:
            return Result(Failure::mediumError, "unrecovered read error" + atSector(sense));
        case 0x0C:
            return Result(Failure::mediumError, "write error" + atSector(sense));
        case 0x10:
        case 0x12:
        case 0x13:
        case 0x14:
        case 0x15:
            return Result(Failure::mediumError, "sector not found" + atSector(sense));
        default:
            return Result(Failure::mediumError, senseCode(sense) + atSector(sense));
        }
    case senseIllegalRequest:
        // A block past the end: the disk in the drive is of a smaller layout.
        if (sense.asc == 0x21)
            return Result(Failure::notFormatted,
                          (sense.sectorKnown ? "sector " + std::to_string(sense.sector)
                                             : std::string("a sector")) +
                              " lies past the end of the disk");
        if (sense.asc == 0x20)
            return Result(Failure::driveFailed, "the drive does not know the command");
        if (sense.asc == 0x26)
            return Result(Failure::layoutNotFormattable, "the drive refused the layout");
        return Result(Failure::driveFailed,
                      "the drive refused the command (" + senseCode(sense) + ")");
    case senseHardwareError:
        return Result(Failure::driveFailed, "hardware failure (" + senseCode(sense) + ")");
    case senseAbortedCommand:
        return Result(Failure::driveFailed, "the drive aborted the command");
    default:
        return Result(Failure::driveFailed, senseCode(sense));
    }
}
