// SPDX-License-Identifier: GPL-3.0-or-later
#include "floppy/drive_open_failure.h"

#include "platform/mounts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

// Asks the process's own credentials, the effective group and then the supplementary ones. These
// are normally set at login, so a user added to the group since is still answered false here while
// groupOfFile finds the name listed.
bool processHoldsGroup(gid_t group) {
    if (getegid() == group) return true;
    // A size of 0 only returns the number of groups; the second call fills the list. If that one
    // fails, count is -1 and the loop below doesn't run, which gives false.
    int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    count = getgroups(count, groups.data());
    for (int i = 0; i < count; ++i)
        if (groups[size_t(i)] == group) return true;
    return false;
}

// The group's name, and whether its member list names the user, from /etc/group and
// /etc/passwd read as files (fgetgrent, fgetpwent): a statically linked program can't
// load the name service. False when the group is not in the file.
bool groupOfFile(gid_t gid, std::string& name, bool& listsUser) {
    // Stays empty when the real user id has no entry in the file; listsUser is then false for a
    // group that is found.
    std::string userName;
    if (std::FILE* users = std::fopen("/etc/passwd", "re")) {
        while (struct passwd* entry = fgetpwent(users))
            if (entry->pw_uid == getuid()) {
                // Copied, because the entry lives in storage that the next fgetpwent call reuses.
                userName = entry->pw_name;
                break;
            }
        std::fclose(users);
    }
    std::FILE* groups = std::fopen("/etc/group", "re");
    if (!groups) return false;
    bool found = false;
    while (struct group* entry = fgetgrent(groups)) {
        if (entry->gr_gid != gid) continue;
        found = true;
        name = entry->gr_name;
        listsUser = false;
        for (char** member = entry->gr_mem; member && *member; ++member)
            if (!userName.empty() && userName == *member) listsUser = true;
        break;
    }
    std::fclose(groups);
    return found;
}

// Whether a mounted source is the device or one of its partitions (/dev/sdb1 of /dev/sdb).
bool isDeviceOrPartition(const std::string& source, const struct stat& device) {
    struct stat mounted;
    // Sources that are not paths, such as "proc" or "tmpfs", end here. stat follows symbolic
    // links, so another name for the same device still matches by its number.
    if (source.empty() || source[0] != '/' || stat(source.c_str(), &mounted) != 0 ||
        !S_ISBLK(mounted.st_mode))
        return false;
    if (mounted.st_rdev == device.st_rdev) return true;
    // A partition's own directory in sysfs sits inside its disk's.
    std::string disk = "/sys/dev/block/" + std::to_string(major(device.st_rdev)) + ":" +
                       std::to_string(minor(device.st_rdev));
    std::string part = "/sys/dev/block/" + std::to_string(major(mounted.st_rdev)) + ":" +
                       std::to_string(minor(mounted.st_rdev));
    // The entries under /sys/dev/block are links named major:minor. Resolved, a partition 8:17
    // ends in block/sdb/sdb1 and its disk 8:16 in block/sdb, so the disk's path plus a slash
    // begins the partition's. The slash keeps sda from matching sdaa.
    char* diskPath = realpath(disk.c_str(), nullptr);
    char* partPath = realpath(part.c_str(), nullptr);
    bool inside =
        diskPath && partPath && std::string(partPath).rfind(std::string(diskPath) + "/", 0) == 0;
    std::free(diskPath);
    std::free(partPath);
    return inside;
}

} // namespace

// Only words the failure: the facts come from the caller, and an empty group or mount point gives
// the plainer text.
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

// Gathers just the facts that the error's message uses, then hands over to the overload above.
// When stat fails the facts stay empty.
Result driveOpenFailure(int error, const std::string& path) {
    DriveOpenFacts facts;
    struct stat device;
    bool known = stat(path.c_str(), &device) == 0;
    // The group is named only where it would let its members open the device.
    bool groupOpens = known && (device.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    // Mode 0660 passes the test above; 0640 doesn't, since members could read but not write.
    if (groupOpens && (error == EACCES || error == EPERM)) {
        std::string name;
        bool listsUser = false;
        if (groupOfFile(device.st_gid, name, listsUser)) {
            facts.group = name;
            facts.userInGroup = processHoldsGroup(device.st_gid);
            facts.groupListsUser = listsUser;
        }
    }
    // For anything but a block device the mount point stays empty, and EBUSY is then reported as
    // another program's doing.
    if (known && error == EBUSY && S_ISBLK(device.st_mode))
        for (const MountedFileSystem& mount : mountedFileSystems())
            if (isDeviceOrPartition(mount.source, device)) {
                facts.mountPoint = mount.mountPoint;
                break;
            }
    return driveOpenFailure(error, facts);
}
