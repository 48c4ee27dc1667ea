// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The host's mounted file systems, in place of drive letters: where each is mounted,
// what kind of medium it is on and its label, for the directory browser's drive box.
// Pseudo file systems of the kernel (proc, sysfs, cgroups, ...) are left out.

#include <string>
#include <vector>

enum class MountKind { removable, fixed, network, optical, ramDisk };

struct MountedFileSystem {
    std::string mountPoint; // absolute, as the kernel gives it (escapes decoded)
    std::string source;     // the device or server, e.g. /dev/sdb1 or host:/export
    std::string type;       // ext4, vfat, nfs4, tmpfs, ...
    std::string label;      // the file system's label, empty when it has none
    MountKind kind = MountKind::fixed;
};

// The mounts of this process's namespace, ordered by mount point; a mount point that is
// mounted over again is listed once. Empty when /proc/self/mountinfo can't be read.
std::vector<MountedFileSystem> mountedFileSystems();

// The same from the text of a mountinfo file. labelOf gives a device's label (empty if
// none); removableDevice tells whether a block device is removable.
std::vector<MountedFileSystem> parseMountInfo(const std::string& text,
                                              std::string (*labelOf)(const std::string& device),
                                              bool (*removableDevice)(const std::string& device));

// The kind of a file system by its type and source.
MountKind mountKindOf(const std::string& type, const std::string& source, bool removable);

// The entry whose mount point holds path (absolute): the longest mount point that is path
// itself or one of its parents; -1 when none does.
int mountHolding(const std::vector<MountedFileSystem>& mounts, const std::string& path);
