// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mounts.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Kernel file systems that hold no user files.
const std::set<std::string> pseudoTypes = {
    "autofs",    "binfmt_misc", "bpf",      "cgroup",          "cgroup2",    "configfs",
    "debugfs",   "devpts",      "devtmpfs", "efivarfs",        "fusectl",    "hugetlbfs",
    "mqueue",    "nsfs",        "proc",     "pstore",          "rpc_pipefs", "securityfs",
    "selinuxfs", "sysfs",       "tracefs",  "fuse.gvfsd-fuse", "fuse.portal"};

const std::set<std::string> networkTypes = {
    "nfs",  "nfs4",      "cifs",       "smb3",  "smbfs", "ncpfs",       "9p",         "afs",
    "ceph", "glusterfs", "fuse.sshfs", "sshfs", "davfs", "fuse.davfs2", "fuse.rclone"};

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo (octal).
std::string decodeOctalEscapes(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        // The bound makes sure that all three digits are there; a shorter tail is copied as it
        // stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
        if (text[i] == '\\' && i + 3 < text.size() &&
            std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 3]))) {
            decoded +=
                char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// udev names the links of /dev/disk/by-label with \xHH for unsafe bytes.
std::string decodeHexEscapes(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            decoded += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// Follows links, so that two names of one device compare equal; a name that can't be resolved
// comes back unchanged.
std::string canonicalDevice(const std::string& device) {
    char resolved[PATH_MAX];
    if (!realpath(device.c_str(), resolved)) return device;
    return resolved;
}

// Goes from label to device: each link in the folder is named after a label, so the name of the
// one that leads to this device is the answer. Empty when none does.
std::string labelFromDiskLinks(const std::string& device) {
    if (device.rfind("/dev/", 0) != 0) return {};
    std::string wanted = canonicalDevice(device);
    const std::string folder = "/dev/disk/by-label/";
    std::string label;
    if (auto* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (canonicalDevice(folder + name) == wanted) {
                label = decodeHexEscapes(name);
                break;
            }
        }
        closedir(dir);
    }
    return label;
}

bool blockDeviceIsRemovable(const std::string& device) {
    if (device.rfind("/dev/", 0) != 0) return false;
    std::string name = canonicalDevice(device);
    name = name.substr(name.rfind('/') + 1);
    // A partition's own folder has no "removable"; its disk's has.
    for (const std::string& path : {"/sys/class/block/" + name + "/removable",
                                    "/sys/class/block/" + name + "/../removable"}) {
        // The class entry is itself a link into the device tree, so for sdb1 the ".." in the
        // second path leads to the folder of sdb. A missing file fails the read, and the next path
        // is tried.
        std::ifstream file(path);
        char flag = 0;
        if (file >> flag) return flag == '1';
    }
    return false;
}

} // namespace

// The order of the tests decides: a disc in /dev/sr0 is optical even when its device is flagged
// removable, and removable counts only once the kinds above it are ruled out.
MountKind mountKindOf(const std::string& type, const std::string& source, bool removable) {
    if (networkTypes.count(type) || source.rfind("//", 0) == 0) return MountKind::network;
    if (type == "iso9660" || type == "udf" || source.rfind("/dev/sr", 0) == 0)
        return MountKind::optical;
    if (type == "tmpfs" || type == "ramfs" || source.rfind("/dev/ram", 0) == 0 ||
        source.rfind("/dev/zram", 0) == 0)
        return MountKind::ramDisk;
    if (removable || source.rfind("/dev/fd", 0) == 0) return MountKind::removable;
    return MountKind::fixed;
}

std::vector<MountedFileSystem> parseMountInfo(const std::string& text,
                                              std::string (*labelOf)(const std::string&),
                                              bool (*removableDevice)(const std::string&)) {
    std::vector<MountedFileSystem> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super
        std::istringstream fields(line);
        // Split before decoding: a blank inside a field is still \040 here and can't break it in
        // two.
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        // The number of optional fields varies, so type and source are counted from the "-". In
        // "36 35 8:1 / /mnt rw shared:1 - ext4 /dev/sda1 rw" the "-" is word 7, the type word 8
        // and the source word 9, counting from 0.
        auto separator = std::find(words.begin(), words.end(), "-");
        if (words.size() < 5 || separator == words.end() || words.end() - separator < 3) continue;
        MountedFileSystem mount;
        mount.mountPoint = decodeOctalEscapes(words[4]);
        mount.type = decodeOctalEscapes(*(separator + 1));
        mount.source = decodeOctalEscapes(*(separator + 2));
        if (mount.mountPoint.empty() || mount.mountPoint[0] != '/') continue;
        if (pseudoTypes.count(mount.type)) continue;
        bool isBlockDevice = mount.source.rfind("/dev/", 0) == 0;
        bool removable = isBlockDevice && removableDevice && removableDevice(mount.source);
        mount.kind = mountKindOf(mount.type, mount.source, removable);
        if (isBlockDevice && labelOf) mount.label = labelOf(mount.source);
        // A later mount over the same point hides the earlier one.
        auto same = std::find_if(mounts.begin(), mounts.end(), [&](const MountedFileSystem& m) {
            return m.mountPoint == mount.mountPoint;
        });
        if (same != mounts.end())
            *same = mount;
        else
            mounts.push_back(mount);
    }
    // Sorted only after the last line, since the replacing above relies on the order of the text.
    std::sort(mounts.begin(), mounts.end(),
              [](const MountedFileSystem& a, const MountedFileSystem& b) {
                  return a.mountPoint < b.mountPoint;
              });
    return mounts;
}

std::vector<MountedFileSystem> mountedFileSystems() {
    std::ifstream file("/proc/self/mountinfo");
    if (!file) return {};
    std::stringstream text;
    text << file.rdbuf();
    return parseMountInfo(text.str(), labelFromDiskLinks, blockDeviceIsRemovable);
}

int mountHolding(const std::vector<MountedFileSystem>& mounts, const std::string& path) {
    int best = -1;
    size_t bestLength = 0;
    for (size_t i = 0; i < mounts.size(); ++i) {
        const std::string& point = mounts[i].mountPoint;
        // "/mnt" holds "/mnt" and "/mnt/a" but not "/mntx", as the character after it must be '/'.
        // Root needs its own test: it already ends in the '/' that would be looked for after it.
        bool holds = point == "/" ? !path.empty() && path[0] == '/'
                                  : path.compare(0, point.size(), point) == 0 &&
                                        (path.size() == point.size() || path[point.size()] == '/');
        // The longest wins whatever the order of the list: with "/", "/home" and "/home/a", the
        // path "/home/ab/x" gives "/home".
        if (holds && (best < 0 || point.size() > bestLength)) {
            best = int(i);
            bestLength = point.size();
        }
    }
    return best;
}
