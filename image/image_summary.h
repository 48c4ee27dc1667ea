// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a catalogue of a collection records of one image: its layout, the names and
// numbers in its boot sector, what its file system holds, the check's findings, and with
// files asked for, a record of every file with the SHA-256 of its bytes.

#include "image/result.h"
#include "image/volume_check.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class FatVolume;

struct FileSummary {
    std::string path;     // short names, "\DOCS\README.TXT"
    std::string longPath; // long names where the entries have them
    uint32_t size = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    uint8_t attributes = 0;
    std::optional<std::string> sha256; // nothing when the chain does not hold the bytes
};

struct ImageSummary {
    std::string layout; // "1.44M", "720K", or the capacity in KB for the rest
    uint32_t cylinders = 0;
    uint32_t heads = 0;
    uint32_t sectorsPerTrack = 0;
    std::optional<std::string> oemName; // UTF-8, trailing blanks dropped
    std::optional<std::string> serial;  // "1A2B-3C4D", from an extended boot sector
    std::optional<std::string> label;   // the root's label, else the boot sector's
    uint32_t files = 0;
    uint32_t directories = 0;
    uint64_t bytesUsed = 0;
    uint64_t bytesFree = 0;
    std::vector<Finding> findings;
    std::vector<FileSummary> fileRecords; // only with files asked for
};

// Summarises the volume, whose image is present and whose FAT reads. Fails only when
// the check can't start (see checkVolume).
Result summarizeImage(FatVolume& volume, bool withFiles, ImageSummary& summary);
