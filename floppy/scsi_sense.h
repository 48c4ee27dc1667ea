// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sense data a SCSI or UFI drive returns with a failed command, and the cause it gives
// in the terms the floppy transfers already use: no disk, write-protected, not formatted,
// a damaged sector and where, the drive not ready or the disk changed.

#include "image/result.h"

#include <cstddef>
#include <cstdint>

// Sense keys (SPC): the class of what went wrong.
constexpr uint8_t senseNoSense = 0x0;
constexpr uint8_t senseRecoveredError = 0x1;
constexpr uint8_t senseNotReady = 0x2;
constexpr uint8_t senseMediumError = 0x3;
constexpr uint8_t senseHardwareError = 0x4;
constexpr uint8_t senseIllegalRequest = 0x5;
constexpr uint8_t senseUnitAttention = 0x6;
constexpr uint8_t senseDataProtect = 0x7;
constexpr uint8_t senseAbortedCommand = 0xB;

struct SenseData {
    uint8_t key = 0;
    uint8_t asc = 0;  // additional sense code
    uint8_t ascq = 0; // its qualifier
    // The block the failure is at, when the drive says (the information field).
    bool sectorKnown = false;
    uint64_t sector = 0;
};

// Decodes fixed-format (0x70, 0x71) or descriptor-format (0x72, 0x73) sense data. False
// when the bytes are neither, or too short to hold a sense key.
bool decodeSense(const uint8_t* bytes, size_t length, SenseData& sense);

// The cause a failed command's sense data gives; sectors are numbered from 0 in the
// disk's order.
Result causeOfSense(const SenseData& sense);
