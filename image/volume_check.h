// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What is wrong in a FAT volume, found without changing a byte: the check walks the FAT
// and every directory's clusters itself, through readBytes and the FAT table, so that it
// reaches as far into a damaged volume as the bytes allow and says what each fault
// touches (a file, a directory, a FAT copy, a run of clusters).

#include "image/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class FatVolume;

enum class FindingKind {
    lostClusters,      // in use, but no file or directory reaches them
    crossLinked,       // a cluster two files share
    chainTooLong,      // more clusters than the size needs
    chainTooShort,     // fewer clusters than the size needs
    chainIntoFree,     // a chain reaches a free cluster
    chainIntoBad,      // a chain reaches a cluster marked bad
    chainOutOfRange,   // a FAT entry or a start cluster that names no data cluster
    chainLoop,         // a chain that comes back to itself
    fatCopiesDiffer,   // a FAT copy that is not the same as the first
    mediaByteMismatch, // the FAT's first entry and the boot sector name other media
    entryPastEnd,      // entries in use after the end marker of a directory
    badName,           // a short name DOS can't hold
    duplicateName,     // two entries of one name in one directory
    badDate,           // a date or time that is no day or hour
    directoryDamaged,  // a directory that can't be read whole, or nested too deep
    directoryLoop,     // a directory that leads back into the tree
    badDotEntry,       // a missing or wrong "." or ".." entry
    badDirectorySize,  // a directory entry with a size (a directory has none)
};

struct Finding {
    FindingKind kind;
    // What the fault touches, UTF-8 and safe to show: "\GAMES\DOOM.EXE", "FAT 2",
    // "clusters 40-45".
    std::string subject;
    // What is wrong with it, in words.
    std::string detail;
};

// A word for the kind, for scripts: "lost-clusters", "cross-linked", ...
const char* findingKindName(FindingKind kind);
// "subject: detail".
std::string findingText(const Finding& finding);

// A file or directory that the walk reached.
struct CheckedEntry {
    std::string path;     // short names, "\DOCS\README.TXT", UTF-8 and safe to show
    std::string longPath; // the same path of long names where the entries have them
    uint32_t size = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    uint8_t attributes = 0;
    uint16_t startCluster = 0;
    bool isDirectory = false;
    // Whether its chain reaches as far as its size without leaving it: only then can its
    // bytes be read.
    bool chainIntact = false;
};

struct VolumeCheck {
    std::vector<Finding> findings;
    std::vector<CheckedEntry> entries; // in the order of the walk, the root's first
    uint32_t files = 0;
    uint32_t directories = 0; // below the root, "." and ".." not counted
    // The 11 bytes of the root's label entry as the image holds them, if it has one.
    std::optional<std::string> label;
};

// Checks the volume, whose bytes are present. Fails only when the boot sector or the
// first FAT can't be read at all; every other fault becomes a finding.
Result checkVolume(FatVolume& volume, VolumeCheck& check);
