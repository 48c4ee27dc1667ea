// SPDX-License-Identifier: GPL-3.0-or-later
#include "floppy/drive_open_failure.h"

#include "platform/mounts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

bool processHoldsGroup(gid_t group) {
    if (getegid() == group) return true;
    int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    count = getgroups(count, groups.data());
    for (int i = 0; i < count; ++i)
        if (groups[size_t(i)] == group) return true;
    return false;
}

// The colon-separated fields of the line of a system file (/etc/group, /etc/passwd) whose
// field at keyIndex is key. Read as files, not through the name service, which a
// statically linked program can't load.
std::vector<std::string> systemFileEntry(const char* path, size_t keyIndex,
                                         const std::string& key) {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t colon; (colon = line.find(':', start)) != std::string::npos; start = colon + 1)
            fields.push_back(line.substr(start, colon - start));
        fields.push_back(line.substr(start));
        if (fields.size() > keyIndex && fields[keyIndex] == key) return fields;
    }
    return {};
}

// Whether a mounted source is the device or one of its partitions (/dev/sdb1 of /dev/sdb).
bool isDeviceOrPartition(const std::string& source, const struct stat& device) {
    struct stat mounted;
    if (source.empty() || source[0] != '/' || stat(source.c_str(), &mounted) != 0 ||
        !S_ISBLK(mounted.st_mode))
        return false;
    if (mounted.st_rdev == device.st_rdev) return true;
    // A partition's own directory in sysfs sits inside its disk's.
    std::string disk = "/sys/dev/block/" + std::to_string(major(device.st_rdev)) + ":" +
                       std::to_string(minor(device.st_rdev));
    std::string part = "/sys/dev/block/" + std::to_string(major(mounted.st_rdev)) + ":" +
                       std::to_string(minor(mounted.st_rdev));
    char* diskPath = realpath(disk.c_str(), nullptr);
    char* partPath = realpath(part.c_str(), nullptr);
    bool inside =
        diskPath && partPath && std::string(partPath).rfind(std::string(diskPath) + "/", 0) == 0;
    std::free(diskPath);
    std::free(partPath);
    return inside;
}

} // namespace

Result driveOpenFailure(int error, const DriveOpenFacts& facts) {
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return Result(Failure::driveNotOpened, "no such device");
    case ENOMEDIUM:
        return Result(Failure::noDisk);
    case EACCES:
    case EPERM: {
        std::string text = "permission denied";
        if (!facts.group.empty() && !facts.userInGroup)
            text += facts.groupListsUser ? " (the user was added to the " + facts.group +
                                               " group after logging in: log in again)"
                                         : " (the user is not in the " + facts.group + " group)";
        return Result(Failure::driveNotOpened, text);
    }
    case EBUSY:
        return Result(Failure::driveNotOpened, facts.mountPoint.empty()
                                                   ? "busy: another program has it open"
                                                   : "busy: mounted on " + facts.mountPoint);
    default:
        return Result(Failure::driveNotOpened, std::strerror(error));
    }
}

Result driveOpenFailure(int error, const std::string& path) {
    DriveOpenFacts facts;
    struct stat device;
    bool known = stat(path.c_str(), &device) == 0;
    // The group is named only where it would let its members open the device.
    bool groupOpens = known && (device.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (groupOpens && (error == EACCES || error == EPERM)) {
        // name:password:gid:members, and name:password:uid:...
        std::vector<std::string> owner =
            systemFileEntry("/etc/group", 2, std::to_string(device.st_gid));
        if (owner.size() >= 4) {
            facts.group = owner[0];
            facts.userInGroup = processHoldsGroup(device.st_gid);
            std::vector<std::string> user =
                systemFileEntry("/etc/passwd", 2, std::to_string(getuid()));
            std::string members = "," + owner[3] + ",";
            facts.groupListsUser =
                !user.empty() && members.find("," + user[0] + ",") != std::string::npos;
        }
    }
    if (known && error == EBUSY && S_ISBLK(device.st_mode))
        for (const MountedFileSystem& mount : mountedFileSystems())
            if (isDeviceOrPartition(mount.source, device)) {
                facts.mountPoint = mount.mountPoint;
                break;
            }
    return driveOpenFailure(error, facts);
}
