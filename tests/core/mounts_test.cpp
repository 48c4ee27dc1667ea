// SPDX-License-Identifier: GPL-3.0-or-later
// The mounted file systems that the directory browser offers as drives.

#include "platform/mounts.h"

#include <gtest/gtest.h>

namespace {

// Runs a fixed mount table in the Linux mountinfo format through the parser, then asks which mount
// holds a given path. Labels and the removable flag come from the two small lookups here, so those
// results don't depend on the machine. The last test reads the real table instead and expects only
// that something is mounted and that "/" is found.
std::string labelOf(const std::string& device) {
    if (device == "/dev/sda1") return "SYSTEM";
    if (device == "/dev/sdb1") return "MY STICK";
    return {};
}

bool removable(const std::string& device) { return device == "/dev/sdb1"; }

// The rows mix real file systems with proc, sysfs and devtmpfs, which must be dropped. "\\040" is
// the octal escape for a blank in a mount point, and the last row has no " - " separator, so it
// must be skipped without spoiling the others.
const char mountInfo[] =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
    "24 22 0:22 / /sys rw - sysfs sysfs rw\n"
    "25 22 0:5 / /dev rw shared:2 - devtmpfs udev rw\n"
    "26 22 0:23 / /tmp rw - tmpfs tmpfs rw\n"
    "27 22 8:17 / /media/user/MY\\040STICK rw shared:3 master:1 - vfat /dev/sdb1 rw\n"
    "28 22 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
    "29 22 0:40 / /mnt/server rw - nfs4 server:/export rw\n"
    "30 22 0:41 / /mnt/share rw - cifs //nas/share rw\n"
    "31 22 2:0 / /mnt/floppy rw - vfat /dev/fd0 rw\n"
    "32 26 0:42 / /tmp rw - tmpfs other rw\n"
    "broken line\n";

TEST(MountsTest, ListsRealFileSystemsWithKindAndLabel) {
    std::vector<MountedFileSystem> mounts = parseMountInfo(mountInfo, labelOf, removable);
    struct Expected {
        const char* point;
        MountKind kind;
        const char* label;
    };
    // Sorted by mount point, not in table order. The floppy is removable although the lookup says
    // no for /dev/fd0.
    const Expected expected[] = {
        {"/", MountKind::fixed, "SYSTEM"},
        {"/media/cdrom", MountKind::optical, ""},
        {"/media/user/MY STICK", MountKind::removable, "MY STICK"},
        {"/mnt/floppy", MountKind::removable, ""},
        {"/mnt/server", MountKind::network, ""},
        {"/mnt/share", MountKind::network, ""},
        {"/tmp", MountKind::ramDisk, ""},
    };
    ASSERT_EQ(mounts.size(), std::size(expected));
    for (size_t i = 0; i < mounts.size(); ++i) {
        EXPECT_EQ(mounts[i].mountPoint, expected[i].point);
        EXPECT_EQ(mounts[i].kind, expected[i].kind) << mounts[i].mountPoint;
        EXPECT_EQ(mounts[i].label, expected[i].label) << mounts[i].mountPoint;
    }
    // /tmp was mounted over: the later mount is the one listed.
    EXPECT_EQ(mounts.back().source, "other");
}

TEST(MountsTest, FindsTheMountHoldingAPath) {
    std::vector<MountedFileSystem> mounts = parseMountInfo(mountInfo, labelOf, removable);
    auto pointOf = [&](const std::string& path) {
        int index = mountHolding(mounts, path);
        // A negative index means no mount holds the path.
        return index < 0 ? std::string("none") : mounts[size_t(index)].mountPoint;
    };
    EXPECT_EQ(pointOf("/home/user"), "/");
    EXPECT_EQ(pointOf("/tmp"), "/tmp");
    EXPECT_EQ(pointOf("/tmp/a/b"), "/tmp");
    // "/tmp" is a prefix of this text but not a parent folder of it, so the match must end at a
    // slash.
    EXPECT_EQ(pointOf("/tmpx"), "/");
    EXPECT_EQ(pointOf("/media/user/MY STICK/docs"), "/media/user/MY STICK");
    EXPECT_EQ(pointOf("relative"), "none");
}

TEST(MountsTest, ReadsThisMachine) {
    std::vector<MountedFileSystem> mounts = mountedFileSystems();
    ASSERT_FALSE(mounts.empty());
    EXPECT_GE(mountHolding(mounts, "/"), 0);
}

} // namespace
