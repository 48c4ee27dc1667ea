// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files inside the archives collections of disk images are kept in (.zip, .7z, and
// images compressed alone or in a tar with gzip, xz or bzip2), read in place through
// libarchive: nothing is unpacked to the disk.

#include "platform/checksum.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Whether the name ends in a suffix of the archives read here (any case).
bool isArchiveName(const std::string& name);

// A member as read: its name in the archive, its length, the checksums of all of its
// bytes, and its first bytes (as many as were asked to be kept).
struct ArchiveMember {
    std::string name;
    uint64_t size = 0;
    Checksums checksums;
    std::vector<uint8_t> start;
    bool truncated = false; // longer than the bytes kept
    // Why the member's bytes could not be read to the end; empty when they could.
    std::string readError;
};

// Calls take for each regular file of the archive on the open descriptor, in the
// archive's order. A file compressed alone (disk.img.gz) has one member, named after
// the archive less its suffix. Returns the reason the archive can't be read, or an empty
// text; members taken before a failure stay taken.
std::string readArchiveMembers(int fd, const std::string& archiveName, size_t keepBytes,
                               const std::function<void(ArchiveMember&)>& take);
