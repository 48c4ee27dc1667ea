// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/damage_names.h"

#include "image/directory_names.h"
#include "image/fat_volume.h"
#include "platform/code_page.h"

#include <algorithm>

namespace {

// "NAME.EXT" from the entry's padded fields, through the image's code page; with
// longNames the name given.
std::string entryName(const DirNode& node, bool longNames) {
    if (longNames) return givenNameOf(node);
    std::string bytes = shortNameOf(node);
    return imageTextToDisplay(bytes.data(), bytes.size());
}

} // namespace

// The layout, the FAT and the directories are read in that order, each needing the one before. The
// first that fails ends the constructor, and the three knows flags tell the naming methods how far
// it got.
DamageNames::DamageNames(FatVolume& volume, bool longNames) {
    if (!volume.readGeometry()) return;
    const VolumeGeometry& g = volume.geometry();
    fatOffset = g.fatOffset;
    fatBytes = g.fatBytes;
    fatCount = g.fatCount;
    rootOffset = g.rootOffset;
    rootBytes = g.rootBytes();
    dataOffset = g.dataOffset;
    clusterBytes = g.clusterBytes;
    dataClusters = g.dataClusters;
    knowsLayout = clusterBytes != 0;
    if (!volume.loadFat()) return;
    knowsFat = true;
    // The marks differ with the width of the FAT; values from chainEnd up all end a chain.
    badMark = g.isFat12() ? 0xFF7 : 0xFFF7;
    const uint16_t chainEnd = g.isFat12() ? 0xFF8 : 0xFFF8;
    // Both tables are indexed by the cluster number itself, so places 0 and 1 are there but
    // unused.
    entries.assign(dataClusters + 2, 0);
    for (uint32_t c = 2; c < dataClusters + 2; ++c)
        entries[c] = volume.fat().entry(c).value_or(0);
    // Filled before the mount, because nameOfCluster looks here as soon as the FAT is known, even
    // when the directories are not.
    owners.assign(dataClusters + 2, -1);
    if (!volume.mount()) return;
    knowsFiles = true;

    // Every file and directory claims the clusters of its chain; a broken chain claims
    // what it reaches before it breaks.
    struct Walk {
        DamageNames& names;
        uint16_t chainEnd;
        bool longNames;
        std::vector<std::string> unread;
        void claim(const DirNode& node, const std::string& path) {
            // The index the path is about to get. A file without clusters gets a path too, which
            // no cluster then points to.
            int32_t owner = int32_t(names.paths.size());
            if (!node.damage.empty()) {
                names.paths.push_back(path + " (directory, can't be read: " + node.damage + ")");
                unread.push_back(path);
            } else
                names.paths.push_back(node.isDirectory ? path + " (directory)" : path);
            uint32_t cluster = node.startCluster;
            // The first claim on a cluster stands. Stopping at an owned cluster also ends a loop:
            // a chain 5, 6, 5 claims 5 and 6, then finds 5 taken.
            for (uint32_t steps = 0; cluster >= 2 && cluster < names.owners.size() &&
                                     steps < names.owners.size() && names.owners[cluster] < 0;
                 ++steps) {
                names.owners[cluster] = owner;
                uint16_t next = names.entries[cluster];
                if (next < 2 || next >= chainEnd || next == names.badMark) break;
                cluster = next;
            }
        }
        void walk(const std::vector<DirNode>& nodes, const std::string& parent) {
            for (const DirNode& node : nodes) {
                // The dot entries lead back to this directory and its parent, and would make the
                // walk endless. Attribute 0x08 marks a volume label, which has no clusters.
                if (isDotNode(node) || isDotDotNode(node) || (node.attributes & 0x08)) continue;
                std::string path = parent + "\\" + entryName(node, longNames);
                claim(node, path);
                if (node.isDirectory) walk(node.children, path);
            }
        }
    } walk{*this, chainEnd, longNames, {}};
    walk.walk(volume.tree().root(), "");
    // Two paths are first joined with a comma, then put into a phrase for several directories; a
    // single one gets the singular phrase.
    for (const std::string& path : walk.unread)
        unreadDirectories += (unreadDirectories.empty() ? "" : ", ") + path;
    if (walk.unread.size() > 1)
        unreadDirectories = "the directories " + unreadDirectories + " can't be read";
    else if (!unreadDirectories.empty())
        unreadDirectories = "the directory " + unreadDirectories + " can't be read";
}

std::string DamageNames::nameOfCluster(uint32_t cluster) const {
    std::string number = "cluster " + std::to_string(cluster);
    // Past this test the cluster is a valid index for owners as well, both tables having the same
    // length.
    if (!knowsFat || cluster >= entries.size()) return "data area (" + number + ")";
    // An owner goes before the FAT entry, so a file whose chain runs into a cluster marked free
    // still names it.
    if (owners[cluster] >= 0) return paths[size_t(owners[cluster])];
    if (entries[cluster] == 0) return "free space";
    if (entries[cluster] == badMark) return "clusters marked bad";
    if (!knowsFiles) return number + ", in use (the directories can't be read)";
    // Clusters in no file that could be read may be the files of a directory that could
    // not: the name says which.
    if (!unreadDirectories.empty())
        return "allocated, in no file that could be read (" + unreadDirectories + ")";
    return "lost clusters (allocated, in no file)";
}

std::vector<std::string> DamageNames::namesOf(uint32_t offset, uint32_t length) const {
    std::vector<std::string> names;
    // Many clusters of one file give the same name, which is listed where it first occurs.
    auto add = [&](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    uint64_t end = uint64_t(offset) + length;
    // Both ranges exclude their end, so areas that only touch don't overlap, and an area of no
    // bytes never does.
    auto overlaps = [&](uint64_t start, uint64_t bytes) {
        return bytes && offset < start + bytes && start < end;
    };
    if (!knowsLayout) {
        add("an image without a readable boot sector");
        return names;
    }
    if (overlaps(0, 512)) add("boot sector");
    // With the FAT at offset 512 there is nothing between it and the boot sector, and the length
    // is 0.
    if (overlaps(512, fatOffset > 512 ? fatOffset - 512 : 0)) add("reserved sectors");
    for (uint32_t copy = 0; copy < fatCount; ++copy)
        if (overlaps(uint64_t(fatOffset) + uint64_t(copy) * fatBytes, fatBytes))
            add("FAT " + std::to_string(copy + 1));
    if (overlaps(rootOffset, rootBytes)) add("root directory");
    uint64_t dataEnd = uint64_t(dataOffset) + uint64_t(dataClusters) * clusterBytes;
    // Goes from cluster to cluster, whatever the offset it starts at. With the data area at 6144
    // and clusters of 1024 bytes, offset 7000 lies in cluster 2, and the next step is at 7168,
    // where cluster 3 starts.
    for (uint64_t at = std::max<uint64_t>(offset, dataOffset); at < std::min(end, dataEnd);) {
        uint32_t cluster = uint32_t((at - dataOffset) / clusterBytes) + 2;
        add(nameOfCluster(cluster));
        at = dataOffset + uint64_t(cluster - 1) * clusterBytes;
    }
    if (end > dataEnd && overlaps(dataEnd, end - dataEnd)) add("past the file system");
    return names;
}
