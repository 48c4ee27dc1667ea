// SPDX-License-Identifier: GPL-3.0-or-later
#include "volume_checks.h"

#include "image/on_disk.h"

#include "fuzz_support.h"

#include <algorithm>
#include <cstring>
#include <tuple>

void readWholeImage(FatVolume& volume, std::vector<uint8_t>& bytes) {
    // Sizing the buffer first gives the read its full length of room; a caller that passes the
    // same vector each time reuses its memory.
    bytes.resize(volume.size());
    FUZZ_CHECK(volume.readBytes(0, volume.size(), bytes.data()), "the image can't be read");
}

void loadBytes(MemoryImage& volume, const std::vector<uint8_t>& bytes) {
    volume.clear();
    // The bytes go in before the size and the present mark, so a failed write stops the run before
    // the volume is declared present.
    FUZZ_CHECK(volume.writeBytes(0, uint32_t(bytes.size()), bytes.data()), "no memory");
    volume.setSize(uint32_t(bytes.size()));
    volume.markPresent();
}

namespace {

std::string nameOf(const DirNode& node) {
    // Both fields are taken at fixed width, 8 and 3 characters, so padding stays in the result:
    // "README  .TXT".
    return std::string(node.name, 8) + "." + std::string(node.ext, 3);
}

bool nameOrder(const DirNode* a, const DirNode* b) {
    // The start cluster and the attributes break ties, so that entries sharing a name still pair
    // up with their counterparts in the other tree.
    return std::make_tuple(nameOf(*a), a->startCluster, a->attributes) <
           std::make_tuple(nameOf(*b), b->startCluster, b->attributes);
}

std::vector<const DirNode*> sorted(const std::vector<DirNode>& nodes) {
    // The pointers lead into nodes, so the result may be used only while that vector lives
    // unchanged.
    std::vector<const DirNode*> order;
    for (const DirNode& node : nodes)
        order.push_back(&node);
    std::stable_sort(order.begin(), order.end(), nameOrder);
    return order;
}

} // namespace

void checkSameTree(const std::vector<DirNode>& expected, const std::vector<DirNode>& found,
                   const std::string& path) {
    // Equal counts are needed before the loop below, which indexes both sorted lists by the length
    // of the first.
    FUZZ_CHECK(expected.size() == found.size(), path + ": " + std::to_string(expected.size()) +
                                                    " entries became " +
                                                    std::to_string(found.size()));
    // Sorting both sides makes the comparison ignore the order of entries within a directory.
    std::vector<const DirNode*> a = sorted(expected), b = sorted(found);
    for (size_t i = 0; i < a.size(); ++i) {
        const DirNode& x = *a[i];
        const DirNode& y = *b[i];
        const std::string where = path + "\\" + nameOf(x);
        FUZZ_CHECK(nameOf(x) == nameOf(y), where + " became " + nameOf(y));
        FUZZ_CHECK(x.attributes == y.attributes && x.time == y.time && x.date == y.date &&
                       x.startCluster == y.startCluster && x.size == y.size &&
                       x.caseFlags == y.caseFlags && x.isDirectory == y.isDirectory,
                   where + ": the entry's fields differ");
        FUZZ_CHECK(x.longName == y.longName,
                   where + ": long name '" + x.longName + "' became '" + y.longName + "'");
        checkSameTree(x.children, y.children, where);
    }
}

namespace {

struct ChainCheck {
    FatVolume& volume;
    // Indexed by the cluster number itself, so the two numbers below the first data cluster have
    // slots too.
    std::vector<uint8_t> owned; // per cluster: 1 once a chain took it
    uint32_t ownedCount = 0;

    // Takes every cluster of the chain from start; returns its length.
    uint32_t take(uint16_t start, const std::string& path) {
        const FatTable& fat = volume.fat();
        uint32_t length = 0;
        // A start at or above fatChainEnd takes nothing and gives length 0. A chain that loops
        // back ends the run too, since its second visit to a cluster finds it owned.
        for (uint32_t cluster = start; cluster < fatChainEnd;) {
            // This has to come before owned is indexed, because a damaged link could hold a number
            // beyond the vector.
            FUZZ_CHECK(fat.isDataCluster(cluster), path + ": chain leaves the data area");
            FUZZ_CHECK(!owned[cluster],
                       path + ": cluster " + std::to_string(cluster) + " belongs to two chains");
            owned[cluster] = 1;
            ++ownedCount;
            ++length;
            // An entry that has no value is treated like a free one, so the check below stops on
            // both.
            cluster = fat.entry(cluster).value_or(0);
            FUZZ_CHECK(cluster != 0, path + ": chain reaches a free cluster");
        }
        return length;
    }

    void walk(const std::vector<DirNode>& nodes, const std::string& path) {
        const uint32_t clusterBytes = volume.geometry().clusterBytes;
        for (const DirNode& node : nodes) {
            // The dot entries point back to this directory and its parent, whose clusters would
            // otherwise be taken twice; 0x08 marks a volume label, which has no chain.
            if (isDotNode(node) || isDotDotNode(node) || (node.attributes & 0x08)) continue;
            const std::string where = path + "\\" + nameOf(node);
            if (node.isDirectory) {
                FUZZ_CHECK(take(node.startCluster, where) >= 1,
                           where + ": directory of no cluster");
                walk(node.children, where);
            } else if (node.size == 0) {
                FUZZ_CHECK(node.startCluster == 0, where + ": empty file holds clusters");
            } else {
                // Rounds up to whole clusters: 1500 bytes in clusters of 512 need (1500 + 511) /
                // 512 = 3. A chain that is longer fails just as a shorter one does.
                uint32_t needed = (node.size + clusterBytes - 1) / clusterBytes;
                uint32_t length = take(node.startCluster, where);
                FUZZ_CHECK(length == needed, where + ": " + std::to_string(node.size) +
                                                 " bytes in a chain of " + std::to_string(length) +
                                                 " clusters");
            }
        }
    }
};

} // namespace

void checkCleanVolume(FatVolume& volume) {
    const VolumeGeometry& layout = volume.geometry();
    const FatTable& fat = volume.fat();
    ChainCheck check{volume, std::vector<uint8_t>(fat.entryCount() + 2, 0)};
    // The walk fills ownedCount, so it must run before the totals are compared.
    check.walk(volume.tree().root(), "");
    uint32_t inUse = 0;
    // Data clusters are numbered from 2, so the last one is dataClusters + 1. Counting nonzero
    // entries straight from the table also finds clusters that no directory entry leads to: they
    // raise inUse but not ownedCount.
    for (uint32_t cluster = 2; cluster < layout.dataClusters + 2; ++cluster)
        if (fat.entry(cluster).value_or(0) != 0) ++inUse;
    FUZZ_CHECK(inUse == check.ownedCount, std::to_string(inUse) + " clusters in use, " +
                                              std::to_string(check.ownedCount) + " in chains");
    FUZZ_CHECK(fat.freeClusters() == layout.dataClusters - inUse, "free count is off");

    std::vector<uint8_t> first(layout.fatBytes), copy(layout.fatBytes);
    FUZZ_CHECK(volume.readBytes(layout.fatOffset, layout.fatBytes, first.data()), "FAT unreadable");
    // The copies lie back to back, copy k starting k * fatBytes after the first; a volume with a
    // single FAT skips the loop.
    for (uint32_t k = 1; k < layout.fatCount; ++k) {
        FUZZ_CHECK(
            volume.readBytes(layout.fatOffset + k * layout.fatBytes, layout.fatBytes, copy.data()),
            "FAT copy unreadable");
        FUZZ_CHECK(copy == first, "FAT copy " + std::to_string(k) + " differs from the first");
    }
}
