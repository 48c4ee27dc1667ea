// The directory tree, read whole at mount, and the file list of the current directory.

#include "image/fat_volume.h"

#include "platform/host_names.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A directory chain that leads back into the tree is caught by its clusters; the depth
// bound keeps the recursion itself small. DOS paths hold 64 characters, so no tree a DOS
// wrote comes near it.
constexpr uint32_t maxDirectoryDepth = 64;

bool isDeleted(const uint8_t* entry) { return entry[0] == 0xE5; }
bool isEndOfDirectory(const uint8_t* entry) { return entry[0] == 0; }
// Long-name pieces written by later systems look like labels (their attributes include
// 0x08); they are neither a file nor the label.
bool isLongNamePiece(const uint8_t* entry) { return entry[11] == attributeLongName; }
bool isLabelEntry(const uint8_t* entry) {
    return (entry[11] & attributeVolumeLabel) && !isLongNamePiece(entry);
}

int compareBytes(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) break;
    }
    return 0;
}

template <typename T> int sign(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

int compareEntries(const FileEntry& a, const FileEntry& b, uint8_t key) {
    if (a.isDirectory != b.isDirectory) return a.isDirectory ? -1 : 1;
    int nameOrder = compareBytes(a.name, b.name, sizeof a.name);
    int extOrder = compareBytes(a.ext, b.ext, sizeof a.ext);
    int sizeOrder = sign(a.size, b.size);
    int dateOrder = a.date != b.date ? sign(a.date, b.date) : sign(a.time, b.time);
    switch (key) {
    case sortByName: return nameOrder ? nameOrder : extOrder;
    case sortByType: return extOrder ? extOrder : nameOrder;
    case sortBySize: return sizeOrder ? sizeOrder : (nameOrder ? nameOrder : extOrder);
    case sortByDate: return dateOrder ? dateOrder : (nameOrder ? nameOrder : extOrder);
    default: return 0;
    }
}

}  // namespace

void FatVolume::nodeFromEntry(const uint8_t* entry, DirNode& node) {
    std::memcpy(node.name, entry, 8);
    std::memcpy(node.ext, entry + 8, 3);
    node.attributes = entry[11];
    node.time = readLe16(entry + 22);
    node.date = readLe16(entry + 24);
    node.startCluster = readLe16(entry + 26);
    node.size = readLe32(entry + 28);
    node.children = nullptr;
    node.childCount = 0;
}

void FatVolume::freeTree(DirNode* array, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        DirNode& node = array[i];
        if (node.name[0] == 0) break;  // the unfilled rest of an array whose build failed
        if (node.name[0] == '.' || !node.children) continue;  // "." and ".." own nothing
        freeTree(node.children, node.childCount);
    }
    delete[] array;
}

// Builds one directory level from a buffer of entries. Directory clusters already seen
// (visitedClusters) mean a chain that leads back into the tree: the build fails.
DirNode* FatVolume::buildLevel(const uint8_t* entries, uint32_t maxEntries, DirNode* parent,
                               uint32_t parentCount, uint32_t& count, uint32_t depth,
                               uint8_t* visitedClusters, Result& status) {
    count = 0;
    uint32_t listed = 0;
    for (uint32_t i = 0; i < maxEntries; ++i) {
        const uint8_t* entry = entries + i * directoryEntryBytes;
        if (isEndOfDirectory(entry)) break;
        if (isDeleted(entry) || isLongNamePiece(entry) || isLabelEntry(entry)) continue;
        ++listed;
    }

    // The labels are taken in the same walk order as the nodes below.
    DirNode* nodes = listed ? new (std::nothrow) DirNode[listed]() : nullptr;
    if (listed && !nodes) {
        status = Failure::noMemory;
        return nullptr;
    }

    uint32_t filled = 0;
    for (uint32_t i = 0; i < maxEntries && status; ++i) {
        const uint8_t* entry = entries + i * directoryEntryBytes;
        if (isEndOfDirectory(entry)) break;
        if (isDeleted(entry) || isLongNamePiece(entry)) continue;
        if (isLabelEntry(entry)) {
            hasLabel = 1;
            std::memcpy(label, entry, 11);
            label[11] = 0;
            continue;
        }
        DirNode& node = nodes[filled++];
        nodeFromEntry(entry, node);
        if (!(node.attributes & attributeDirectory)) continue;
        if (isDotDotNode(node)) {
            node.children = parent;
            node.childCount = parentCount;
        } else if (node.name[0] == '.') {
            node.children = nodes;
            node.childCount = listed;
        } else {
            status = enterSubdirectory(node, nodes, listed, depth, visitedClusters);
        }
    }

    if (!status) {
        if (nodes) freeTree(nodes, listed);
        count = 0;
        return nullptr;
    }
    count = listed;
    return nodes;
}

Result FatVolume::enterSubdirectory(DirNode& node, DirNode* level, uint32_t levelCount,
                                   uint32_t depth, uint8_t* visitedClusters) {
    char display[13];
    formatDisplayName(display, node.name, node.ext);
    std::string name = display;
    if (depth + 1 >= maxDirectoryDepth)
        return {Failure::directoryBroken, "directories nested more than " +
                                              std::to_string(maxDirectoryDepth) + " deep"};
    if (chainLength(node.startCluster) == 0)
        return {Failure::directoryBroken, "the cluster chain of directory " + name + " is broken"};
    for (uint16_t c = node.startCluster; c < fatChainEnd; c = fat[c]) {
        if (visitedClusters[c])
            return {Failure::directoryBroken, "directory " + name + " leads back into the tree"};
        visitedClusters[c] = 1;
    }
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> chain = readChain(node.startCluster, size);
    if (!chain) return {Failure::outsideImage, "directory " + name};
    Result status;
    node.children = buildLevel(chain.get(), size / directoryEntryBytes, level, levelCount,
                               node.childCount, depth + 1, visitedClusters, status);
    if (!status) return status;
    // A directory with no entry at all, not even its dot entries, is damaged.
    if (node.childCount == 0)
        return {Failure::directoryBroken, "directory " + name + " holds no entry"};
    return status;
}

Result FatVolume::mount() {
    if (!imagePresent) return {Failure::imageReadFailed, "no image is loaded"};
    if (treeLoaded) return Result::ok();
    Result table = loadFatTable();
    if (!table) return table;
    // Every cluster the boot sector counts must lie inside the image.
    uint64_t dataEnd = uint64_t(dataOffset) + uint64_t(dataClusterCount) * clusterBytes;
    if (dataEnd > imageSize)
        return {Failure::outsideImage, "its data area ends at byte " + std::to_string(dataEnd) +
                                           ", the image at " + std::to_string(imageSize)};
    hasLabel = 0;
    std::memset(label, 0, sizeof label);

    uint32_t rootBytes = uint32_t(rootEntryCount) * directoryEntryBytes;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[rootBytes + 1]());
    std::unique_ptr<uint8_t[]> visited(new (std::nothrow) uint8_t[fatEntryCount]());
    if (!buffer || !visited) return Failure::noMemory;
    if (!readBytes(rootOffset, rootBytes, buffer.get())) return Failure::imageReadFailed;

    Result status;
    uint32_t count = 0;
    DirNode* nodes = buildLevel(buffer.get(), rootEntryCount, nullptr, 0, count, 0,
                                visited.get(), status);
    if (!status) {
        hasLabel = 0;
        return status;
    }
    rootNodes = currentNodes = nodes;
    rootCount = currentCount = count;
    currentPath = "\\";
    pathStarts.clear();
    treeLoaded = 1;
    return Result::ok();
}

void FatVolume::forgetTree() {
    freeTree(rootNodes, rootCount);
    rootNodes = currentNodes = nullptr;
    rootCount = currentCount = 0;
    treeLoaded = 0;
}

bool FatVolume::currentDirectoryHolds(const char* shortName) const {
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    for (uint32_t i = 0; i < currentCount; ++i) {
        const DirNode& node = currentNodes[i];
        bool same = true;
        for (size_t k = 0; k < 11 && same; ++k) {
            char existing = k < 8 ? node.name[k] : node.ext[k - 8];
            same = upper(existing) == upper(shortName[k]);
        }
        if (same) return true;
    }
    return false;
}

uint32_t FatVolume::listEntryCount() {
    if (!mountTree()) return 0;
    if (currentCount > 0 && isDotNode(currentNodes[0])) return currentCount - 1;
    return currentCount;
}

uint32_t FatVolume::fillFileList(FileEntry* records, uint8_t sortKey) {
    if (!mountTree()) return 0;
    uint32_t skip = (currentCount > 0 && isDotNode(currentNodes[0])) ? 1 : 0;
    FileEntry* record = records;
    for (uint32_t i = skip; i < currentCount; ++i, ++record) {
        const DirNode& node = currentNodes[i];
        std::memcpy(record->name, node.name, sizeof record->name);
        std::memcpy(record->ext, node.ext, sizeof record->ext);
        formatDisplayName(record->displayName, node.name, node.ext);
        record->attributes = node.attributes;
        record->time = node.time;
        record->date = node.date;
        record->size = node.size;
        record->isDirectory = node.children != nullptr;
        record->nodeIndex = i;
        record->selected = 0;
    }
    if (sortKey != sortNone) {
        std::sort(records, records + (currentCount - skip),
                  [sortKey](const FileEntry& a, const FileEntry& b) {
                      return compareEntries(a, b, sortKey) < 0;
                  });
    }
    return 1;
}

uint32_t FatVolume::changeDirectory(uint8_t mode, uint32_t index) {
    if (!mountTree()) return 0;
    bool inRoot = currentNodes == rootNodes;
    if (mode == '2') {
        currentNodes = rootNodes;
        currentCount = rootCount;
        currentPath = "\\";
        pathStarts.clear();
        return 1;
    }
    if (mode == '3') {
        if (inRoot) return 0;
        index = 1;
    } else if (mode != '4') {
        return 0;
    }
    if (index >= currentCount) return 0;
    const DirNode& node = currentNodes[index];
    if (!node.children) return 0;
    // Going up is allowed only through a real ".." node.
    bool isParent = isDotDotNode(node);
    if (mode == '3' && !isParent) return 0;

    // The path follows the node's own name, so that a directory without dot entries
    // can't cut the path where it should grow.
    // Each step down remembers where its part of the path starts: a damaged name may hold
    // a backslash, which a search for the last one would take for a separator.
    if (!inRoot && isParent) {
        size_t start = pathStarts.empty() ? 0 : pathStarts.back();
        if (!pathStarts.empty()) pathStarts.pop_back();
        currentPath.erase(start);
        if (currentPath.empty()) currentPath = "\\";
    } else if (inRoot || node.name[0] != '.') {
        char display[13];
        formatDisplayName(display, node.name, node.ext);
        if (currentPath == "\\") currentPath.clear();
        pathStarts.push_back(currentPath.size());
        currentPath += '\\';
        currentPath += display;
    }
    currentNodes = node.children;
    currentCount = node.childCount;
    return 1;
}

uint32_t FatVolume::getCurrentPath(char* buffer, uint32_t capacity) {
    if (!mountTree()) return 0;
    size_t length = currentPath.size();
    if (capacity != 0 && length >= capacity) return 0;
    std::memcpy(buffer, currentPath.c_str(), length + 1);
    return 1;
}

bool FatVolume::getCurrentPath(std::string& path) {
    if (!mountTree()) return false;
    path = currentPath;
    return true;
}

uint32_t FatVolume::getLabel(char* buffer) {
    buffer[0] = 0;
    if (!mountTree() || !hasLabel) return 0;
    std::memcpy(buffer, label, 12);
    return 1;
}

void FatVolume::formatDisplayName(char* buffer, const char* name, const char* ext) {
    // Only trailing blanks are padding: "WITH SPA" is a name of its own, never "with".
    // A zero byte ends a field, as it always did.
    auto fieldLength = [](const char* field, size_t width) {
        size_t length = 0;
        while (length < width && field[length] != 0) ++length;
        while (length > 0 && field[length - 1] == ' ') --length;
        return length;
    };
    size_t nameLength = fieldLength(name, 8);
    size_t extLength = fieldLength(ext, 3);
    char* out = buffer;
    out = std::copy(name, name + nameLength, out);
    if (extLength) {
        *out++ = '.';
        out = std::copy(ext, ext + extLength, out);
    }
    *out = 0;
    for (char* c = buffer; *c; ++c)
        if (*c >= 'A' && *c <= 'Z') *c = char(*c - 'A' + 'a');
    // A name whose first character is byte 0xE5 is stored with 0x05, since 0xE5 there
    // marks a deleted entry; it is shown by its real first character.
    if (buffer[0] == 0x05) buffer[0] = char(0xE5);
}

std::string FatVolume::hostNameOfNode(uint32_t nodeIndex) const {
    if (nodeIndex >= currentCount) return "_";
    std::vector<ImageName> directory;
    directory.reserve(currentCount);
    for (uint32_t i = 0; i < currentCount; ++i)
        directory.push_back({currentNodes[i].name, currentNodes[i].ext});
    return hostNameInDirectory(directory, nodeIndex);
}
