// Directory creation: a new subdirectory of one cluster in the current directory.

#include "image/fat_volume.h"

#include "platform/host_file_time.h"

#include <cstring>
#include <new>

namespace {

void putDotEntry(uint8_t* entry, const char* name, uint16_t cluster, uint16_t date,
                 uint16_t time) {
    std::memset(entry, 0, directoryEntryBytes);
    std::memset(entry, ' ', 11);
    std::memcpy(entry, name, std::strlen(name));
    entry[11] = attributeDirectory;
    writeLe16(entry + 22, time);
    writeLe16(entry + 24, date);
    writeLe16(entry + 26, cluster);
}

}  // namespace

uint32_t FatVolume::makeDirectory(const std::string& name) {
    // One free slot (or room to grow the directory) and one cluster, two if it grows.
    if (!hasRoomFor(64)) return 0;
    uint16_t cluster = findFreeCluster();
    if (cluster == 0) return 0;
    uint16_t parentCluster = 0;
    if (currentNodes != rootNodes && currentCount > 0 && isDotNode(currentNodes[0]))
        parentCluster = currentNodes[0].startCluster;

    uint8_t parentEntry[directoryEntryBytes] = {};
    char* shortName = reinterpret_cast<char*>(parentEntry);
    if (!chooseShortName(name, shortName)) return 0;
    uint16_t date = 0, time = 0;
    dosDateTimeNow(date, time);
    parentEntry[11] = attributeDirectory;
    writeLe16(parentEntry + 22, time);
    writeLe16(parentEntry + 24, date);
    writeLe16(parentEntry + 26, cluster);

    // The new cluster is written whole: ".", "..", then zeros, so that no reader finds
    // stale bytes behind the end marker.
    std::unique_ptr<uint8_t[]> contents(new (std::nothrow) uint8_t[clusterBytes]());
    DirNode* level = new (std::nothrow) DirNode[2]();
    if (!contents || !level) {
        delete[] level;
        return 0;
    }
    putDotEntry(&contents[0], ".", cluster, date, time);
    putDotEntry(&contents[directoryEntryBytes], "..", parentCluster, date, time);

    // A failure anywhere puts back every byte written, the FAT table with them.
    beginChange();
    setFatEntry(cluster, fatEndOfChain);
    if (!writeCluster(cluster, contents.get(), clusterBytes) || !flushFat() ||
        !addDirEntry(parentEntry)) {
        undoChange();
        delete[] level;
        return 0;
    }
    endChange();

    // "." refers to the new level, ".." to the current array; appendNode repoints the
    // latter when the current array is resized.
    nodeFromEntry(&contents[0], level[0]);
    level[0].children = level;
    level[0].childCount = 2;
    nodeFromEntry(&contents[directoryEntryBytes], level[1]);
    level[1].children = currentNodes;
    level[1].childCount = currentCount;
    DirNode node;
    nodeFromEntry(parentEntry, node);
    node.children = level;
    node.childCount = 2;
    if (!appendNode(node)) {
        // The directory is on the image; the tree is read again on next use.
        delete[] level;
        forgetTree();
    }
    return 1;
}
