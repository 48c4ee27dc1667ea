// Injection: a host file copied into the current directory of the image, and the three
// pieces that directory creation shares with it (the room check, the directory slot,
// the tree insertion).

#include "image/fat_volume.h"

#include "platform/dos_time.h"
#include "platform/host_file.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {


bool isFreeSlot(const uint8_t* entry) { return entry[0] == 0xE5 || entry[0] == 0; }

// Points every node of an array that refers to the old array at the new one.
void repoint(DirNode* nodes, uint32_t count, const DirNode* old, DirNode* resized,
             uint32_t resizedCount) {
    for (uint32_t i = 0; i < count; ++i) {
        if (nodes[i].children == old) {
            nodes[i].children = resized;
            nodes[i].childCount = resizedCount;
        }
    }
}

// Reads the whole host file, or fails; nothing is half read.
bool readWholeFile(int fd, uint8_t* buffer, size_t length) {
    return readFromDescriptor(fd, buffer, length) == ssize_t(length);
}

// An open host file, closed when it goes.
struct OpenHostFile {
    int fd;
    explicit OpenHostFile(const std::string& path)
        : fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~OpenHostFile() {
        if (fd >= 0) ::close(fd);
    }
};

// The first cluster of the current subdirectory, from its "." entry, which must agree
// with the entry that leads to it in the parent: on a damaged image a "." could point
// into some other file, which a new entry would then overwrite.
bool subdirectoryCluster(const FatVolume& volume, uint16_t& cluster) {
    const DirNode* nodes = volume.currentNodes;
    if (volume.currentCount < 2 || !isDotNode(nodes[0]) || !isDotDotNode(nodes[1])) return false;
    const DirNode* parent = nodes[1].children;
    for (uint32_t i = 0; parent && i < nodes[1].childCount; ++i) {
        if (parent[i].children == nodes && parent[i].name[0] != '.') {
            cluster = nodes[0].startCluster;
            return parent[i].startCluster == cluster;
        }
    }
    return false;
}

}  // namespace

uint32_t FatVolume::hasRoomFor(uint32_t bytes) {
    if (!mountTree()) return 0;
    uint32_t status = addDirEntry(nullptr);
    if (status == 0) return 0;
    uint32_t needed = uint32_t((uint64_t(bytes) + clusterBytes - 1) / clusterBytes);
    if (status == 1) needed += 1;
    // Every data cluster counts, the first one (cluster 2) included.
    uint32_t end = std::min<uint32_t>(uint32_t(dataClusterCount) + 2, fatEntryCount);
    uint32_t free = 0;
    for (uint32_t cluster = 2; cluster < end; ++cluster)
        if (fat[cluster] == 0) ++free;
    return free >= needed ? 1 : 0;
}

uint32_t FatVolume::addDirEntry(const uint8_t* entry) {
    if (!mountTree()) return 0;
    bool inSubdirectory = currentNodes != rootNodes && currentNodes && rootNodes;
    std::unique_ptr<uint8_t[]> directory;
    uint32_t directoryBytes = 0;
    uint16_t directoryCluster = 0;
    uint32_t status = 0;
    if (inSubdirectory) {
        if (!subdirectoryCluster(*this, directoryCluster)) return 0;
        directory = readChain(directoryCluster, directoryBytes);
        if (!directory) return 0;
        status = findFreeCluster() ? 1 : 0;
    } else {
        directoryBytes = uint32_t(rootEntryCount) * directoryEntryBytes;
        directory.reset(new (std::nothrow) uint8_t[directoryBytes + 1]());
        if (!directory || !readBytes(rootOffset, directoryBytes, directory.get())) return 0;
    }

    uint32_t slots = directoryBytes / directoryEntryBytes;
    uint32_t slot = 0;
    while (slot < slots && !isFreeSlot(&directory[slot * directoryEntryBytes])) ++slot;
    if (slot < slots) status = 2;
    if (!entry || status == 0) return status;

    uint16_t lastCluster = 0;
    uint16_t newCluster = 0;
    if (status == 1) {
        // The directory grows by one cluster, zeroed whole: the new entry goes first, and
        // every reader, whether it stops at the end marker or not, sees nothing after it.
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[directoryBytes + clusterBytes]());
        if (!grown) return 0;
        std::memcpy(grown.get(), directory.get(), directoryBytes);
        directory = std::move(grown);
        directoryBytes += clusterBytes;
        slots = directoryBytes / directoryEntryBytes;
        lastCluster = directoryCluster;
        while (fat[lastCluster] < fatChainEnd) lastCluster = fat[lastCluster];
        newCluster = findFreeCluster();
        setFatEntry(lastCluster, newCluster);
        setFatEntry(newCluster, fatEndOfChain);
        if (!flushFat()) {
            setFatEntry(lastCluster, fatEndOfChain);
            setFatEntry(newCluster, 0);
            flushFat();
            return 0;
        }
    }

    uint8_t* chosen = &directory[slot * directoryEntryBytes];
    // Taking the end marker moves it one slot on, so the directory still ends right
    // after the new entry.
    if (chosen[0] == 0 && slot + 1 < slots) chosen[directoryEntryBytes] = 0;
    std::memcpy(chosen, entry, directoryEntryBytes);

    bool written = true;
    if (!inSubdirectory) {
        written = changeBytes(rootOffset, directoryBytes, directory.get());
    } else {
        uint32_t done = 0;
        uint16_t cluster = directoryCluster;
        while (written && done < directoryBytes) {
            uint32_t n = std::min(clusterBytes, directoryBytes - done);
            written = writeCluster(cluster, directory.get() + done, n);
            done += n;
            if (done < directoryBytes) cluster = fat[cluster];
        }
    }
    if (!written && status == 1) {
        setFatEntry(lastCluster, fatEndOfChain);
        setFatEntry(newCluster, 0);
        flushFat();
    }
    return written ? status : 0;
}

uint32_t FatVolume::appendNode(const DirNode& node) {
    DirNode* old = currentNodes;
    uint32_t oldCount = currentCount;
    bool inRoot = currentNodes == rootNodes;
    // A subdirectory's array starts with its "." and ".." nodes; without them the
    // references to it can't be found.
    if (!inRoot && (oldCount < 2 || !isDotNode(old[0]) || !isDotDotNode(old[1]))) return 0;

    uint32_t count = oldCount + 1;
    DirNode* resized = new (std::nothrow) DirNode[count]();
    if (!resized) return 0;
    std::copy(old, old + oldCount, resized);
    resized[oldCount] = node;

    // Every reference to the old array: "." nodes in the array itself, the parent's node
    // for this directory, and the ".." node of each child directory.
    // (An empty root has no array, and nothing can refer to it but the ".." nodes of a
    // directory just made in it.)
    if (old) repoint(resized, count, old, resized, count);
    if (old && !inRoot && resized[1].children)
        repoint(resized[1].children, resized[1].childCount, old, resized, count);
    for (uint32_t i = 0; i < count; ++i) {
        DirNode& child = resized[i];
        if (!child.children || child.name[0] == '.') continue;
        if (old) {
            repoint(child.children, child.childCount, old, resized, count);
        } else if (child.childCount >= 2 && isDotDotNode(child.children[1])) {
            child.children[1].children = resized;
            child.children[1].childCount = count;
        }
    }

    if (inRoot) {
        rootNodes = resized;
        rootCount = count;
    }
    currentNodes = resized;
    currentCount = count;
    delete[] old;  // the nodes moved over with what they own
    return 1;
}

uint32_t FatVolume::injectFile(const std::string& hostPath) {
    if (!mountTree()) return 0;
    // Opened without waiting, so that a pipe can't hang the program; only regular files
    // are taken.
    OpenHostFile host(hostPath);
    struct stat info;
    if (host.fd < 0 || fstat(host.fd, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    // A file over 4 GB would pass the room check with the low bits of its size.
    if (uint64_t(info.st_size) > 0xFFFFFFFFu) return 0;
    uint32_t size = uint32_t(info.st_size);
    if (!hasRoomFor(size)) return 0;

    uint8_t entry[directoryEntryBytes] = {};
    // An existing file is never replaced.
    if (!chooseShortName(hostPath, reinterpret_cast<char*>(entry))) return 0;
    uint16_t date = 0, time = 0;
    timeToDosDateTime(info.st_mtime, date, time);
    writeLe16(entry + 22, time);
    writeLe16(entry + 24, date);
    writeLe32(entry + 28, size);

    // The whole file is read before the image is touched, so a short read leaves the
    // image exactly as it was. It fits in memory: the room check bounds it by the disk.
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size + 1]);
    // (O_NONBLOCK, kept from the open, changes nothing for a regular file.)
    if (!data || !readWholeFile(host.fd, data.get(), size))
        return 0;

    // Each cluster is the lowest free one, so the file fills earlier holes first and
    // lies in ascending order. A failure anywhere puts back every byte written.
    beginChange();
    std::vector<uint16_t> taken;
    bool ok = true;
    for (uint32_t done = 0; ok && done < size; done += clusterBytes) {
        uint16_t cluster = findFreeCluster();
        ok = cluster != 0 && setFatEntry(cluster, fatEndOfChain);
        if (!ok) break;
        if (!taken.empty()) setFatEntry(taken.back(), cluster);
        taken.push_back(cluster);
        ok = writeCluster(cluster, data.get() + done, std::min(clusterBytes, size - done));
    }
    writeLe16(entry + 26, taken.empty() ? 0 : taken.front());
    ok = ok && flushFat() && addDirEntry(entry) != 0;
    if (!ok) {
        undoChange();
        return 0;
    }
    endChange();

    DirNode node;
    nodeFromEntry(entry, node);
    if (!appendNode(node)) {
        // The entry is on the image but the tree could not take it: read the tree again.
        forgetTree();
    }
    return 1;
}
