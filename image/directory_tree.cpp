// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/directory_tree.h"

#include "image/cluster_chain.h"
#include "image/fat_volume.h"
#include "image/long_name.h"
#include "platform/code_page.h"
#include "platform/display_text.h"
#include "platform/host_names.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

bool isDeleted(const uint8_t* entry) { return entry[0] == 0xE5; }
bool isEndOfDirectory(const uint8_t* entry) { return entry[0] == 0; }
// Long-name pieces written by later systems look like labels (their attributes include
// 0x08); they are neither a file nor the label.
bool isLongNamePiece(const uint8_t* entry) { return entry[11] == attributeLongName; }
bool isLabelEntry(const uint8_t* entry) {
    return (entry[11] & attributeVolumeLabel) && !isLongNamePiece(entry);
}

template <typename T> int sign(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Given names in the order people read them: letters of either case together, then byte
// by byte.
int compareGiven(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        auto x = static_cast<unsigned char>(lower(a[i]));
        auto y = static_cast<unsigned char>(lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

// The part of a given name after its last dot; none when the dot leads the name.
std::string_view givenExtension(std::string_view name) {
    size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

// The order of records by their given names (see sortKeyOf for short names).
int compareGivenEntries(const FileEntry& a, const FileEntry& b, uint8_t key) {
    if (a.isDirectory != b.isDirectory) return a.isDirectory ? -1 : 1;
    // Each order is worked out only when the key needs it: a sort compares often.
    auto nameOrder = [&] { return compareGiven(a.givenName, b.givenName); };
    auto extOrder = [&] {
        return compareGiven(givenExtension(a.givenName), givenExtension(b.givenName));
    };
    auto byName = [&] {
        int order = nameOrder();
        return order ? order : extOrder();
    };
    switch (key) {
    case sortByName:
        return byName();
    case sortByType: {
        int order = extOrder();
        return order ? order : nameOrder();
    }
    case sortBySize: {
        int order = sign(a.size, b.size);
        return order ? order : byName();
    }
    case sortByDate: {
        int order = a.date != b.date ? sign(a.date, b.date) : sign(a.time, b.time);
        return order ? order : byName();
    }
    default:
        return 0;
    }
}

// A record's place in an order by short names, as bytes that memcmp puts in that order:
// directories first, then the key's fields, most significant byte first; ties in one
// field go by the next, and by name and extension last. A field ends at a zero byte, so
// the bytes after it are zeroed. Sorting these small keys moves and compares far less
// than sorting the records themselves.
struct SortKey {
    uint8_t bytes[16];
    uint32_t record;
};

SortKey sortKeyOf(const FileEntry& entry, uint8_t key, uint32_t record) {
    SortKey sortKey{};
    sortKey.record = record;
    uint8_t* at = sortKey.bytes;
    *at++ = entry.isDirectory ? 0 : 1;
    auto field = [&at](const char* bytes, size_t width) {
        for (size_t i = 0; i < width && bytes[i] != 0; ++i)
            at[i] = static_cast<uint8_t>(bytes[i]);
        at += width;
    };
    auto number = [&at](uint32_t value, int width) {
        for (int i = width - 1; i >= 0; --i)
            *at++ = uint8_t(value >> (8 * i));
    };
    if (key == sortBySize) number(entry.size, 4);
    if (key == sortByDate) {
        number(entry.date, 2);
        number(entry.time, 2);
    }
    if (key == sortByType) field(entry.ext, sizeof entry.ext);
    field(entry.name, sizeof entry.name);
    if (key != sortByType) field(entry.ext, sizeof entry.ext);
    return sortKey;
}

bool isKnownSortKey(uint8_t key) {
    return key == sortByName || key == sortByType || key == sortBySize || key == sortByDate;
}

std::string displayNameOf(const DirNode& node) {
    char display[13];
    formatDisplayName(display, node.name, node.ext);
    return display;
}

} // namespace

DirNode nodeFromEntry(const uint8_t* entry) {
    DirNode node;
    std::memcpy(node.name, entry, 8);
    std::memcpy(node.ext, entry + 8, 3);
    node.attributes = entry[11];
    node.time = readLe16(entry + 22);
    node.date = readLe16(entry + 24);
    node.startCluster = readLe16(entry + 26);
    node.size = readLe32(entry + 28);
    node.caseFlags = entry[12] & (caseSmallBase | caseSmallExtension);
    return node;
}

std::string givenNameOf(const DirNode& node) {
    // A long name is UTF-16 from the image: it may hold controls no name should show.
    if (!node.longName.empty()) return safeDisplayText(node.longName);
    auto field = [](const char* bytes, size_t width, bool small) {
        size_t length = 0;
        while (length < width && bytes[length] != 0)
            ++length;
        while (length > 0 && bytes[length - 1] == ' ')
            --length;
        std::string text(bytes, length);
        if (small)
            for (char& c : text)
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return text;
    };
    std::string bytes = field(node.name, 8, node.caseFlags & caseSmallBase);
    std::string extension = field(node.ext, 3, node.caseFlags & caseSmallExtension);
    if (!extension.empty()) bytes += '.' + extension;
    // A first byte 0xE5 is held as 0x05, since 0xE5 there marks a deleted entry.
    if (!bytes.empty() && bytes[0] == 0x05) bytes[0] = char(0xE5);
    return imageTextToDisplay(bytes.data(), bytes.size());
}

void formatDisplayName(char* buffer, const char* name, const char* ext) {
    // Only trailing blanks are padding: "WITH SPA" is a name of its own, never "with".
    // A zero byte ends a field, as it always did.
    auto fieldLength = [](const char* field, size_t width) {
        size_t length = 0;
        while (length < width && field[length] != 0)
            ++length;
        while (length > 0 && field[length - 1] == ' ')
            --length;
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

// Builds the levels of one mount. A subdirectory that can't be read becomes a node with
// its damage and no children, and the build goes on with the next entry: one damaged
// directory must not hide the rest of the disk. Directory clusters already seen mean a
// chain that leads back into the tree.
struct DirectoryTree::Builder {
    FatVolume& volume;
    std::optional<std::string>& label;
    std::vector<DamagedDirectory>& damaged;
    std::vector<bool> visitedClusters;
    // Where the build stands: node indices and both paths, as shown.
    std::vector<uint32_t> levels;
    std::string path;
    std::string givenPath;

    void buildLevel(const std::vector<uint8_t>& entries, uint32_t maxEntries, bool isRoot,
                    uint32_t depth, std::vector<DirNode>& nodes) {
        LongNameAssembler longName;
        for (uint32_t i = 0; i < maxEntries; ++i) {
            const uint8_t* entry = entries.data() + i * directoryEntryBytes;
            if (isEndOfDirectory(entry)) break;
            if (isLongNamePiece(entry) && !isDeleted(entry)) {
                longName.add(entry);
                continue;
            }
            if (isDeleted(entry) || isLongNamePiece(entry)) {
                longName.reset();
                continue;
            }
            if (isLabelEntry(entry)) {
                longName.reset();
                // The volume's label lives in the root; one in a subdirectory is no label
                // (and no file) and would hide the root's.
                if (isRoot) label = std::string(reinterpret_cast<const char*>(entry), 11);
                continue;
            }
            nodes.push_back(nodeFromEntry(entry));
            DirNode& node = nodes.back();
            // Dot entries have no long names.
            if (node.name[0] == '.')
                longName.reset();
            else
                node.longName = longName.take(entry);
            if (!(node.attributes & attributeDirectory)) continue;
            if (isDotDotNode(node)) {
                node.isDirectory = !isRoot; // the root has no parent to go up to
            } else if (node.name[0] == '.') {
                node.isDirectory = true;
            } else {
                enterSubdirectory(node, uint32_t(nodes.size() - 1), depth);
            }
        }
    }

    void enterSubdirectory(DirNode& node, uint32_t index, uint32_t depth) {
        size_t pathLength = path.size(), givenLength = givenPath.size();
        std::string shown = displayNameOf(node);
        path += '\\' + imageTextToDisplay(shown.data(), shown.size());
        givenPath += '\\' + givenNameOf(node);
        levels.push_back(index);
        node.isDirectory = true;
        std::string reason = readSubdirectory(node, depth);
        if (!reason.empty()) {
            node.children.clear();
            node.damage = reason;
            damaged.push_back({levels, path, givenPath, reason});
        }
        levels.pop_back();
        path.resize(pathLength);
        givenPath.resize(givenLength);
    }

    // Reads the subdirectory's entries into its children; what is wrong with it when it
    // can't be read, empty when it could.
    std::string readSubdirectory(DirNode& node, uint32_t depth) {
        if (depth + 1 >= maxDirectoryDepth)
            return "it lies more than " + std::to_string(maxDirectoryDepth) + " directories deep";
        const FatTable& table = volume.fat();
        if (node.startCluster == 0) return "its first cluster is 0";
        if (!table.isDataCluster(node.startCluster))
            return "its first cluster " + std::to_string(node.startCluster) +
                   " lies outside the data area";
        if (table.chainLength(node.startCluster) == 0) return "its cluster chain is broken";
        for (uint16_t c = node.startCluster; c < fatChainEnd; c = *table.entry(c))
            if (visitedClusters[c]) return "its clusters belong to another directory of the tree";
        for (uint16_t c = node.startCluster; c < fatChainEnd; c = *table.entry(c))
            visitedClusters[c] = true;
        std::optional<std::vector<uint8_t>> chain = readChain(volume, node.startCluster);
        if (!chain) return "its clusters lie past the end of the image";
        buildLevel(*chain, uint32_t(chain->size() / directoryEntryBytes), false, depth + 1,
                   node.children);
        // A directory with no entry at all, not even its dot entries, is damaged.
        if (node.children.empty()) return "it holds no entry";
        return {};
    }
};

std::string damageText(const DamagedDirectory& damaged, bool longNames) {
    return "the directory " + (longNames ? damaged.givenPath : damaged.path) +
           " can't be read: " + damaged.reason;
}

Result DirectoryTree::build(FatVolume& volume) {
    clear();
    const VolumeGeometry& geometry = volume.geometry();
    std::vector<uint8_t> root;
    std::optional<std::string> foundLabel;
    std::vector<DamagedDirectory> foundDamage;
    std::vector<DirNode> nodes;
    try {
        root.assign(geometry.rootBytes() + 1, 0);
        if (!volume.readBytes(geometry.rootOffset, geometry.rootBytes(), root.data()))
            return Failure::imageReadFailed;
        Builder builder{
            volume, foundLabel, foundDamage, std::vector<bool>(volume.fat().entryCount()),
            {},     {},         {}};
        builder.buildLevel(root, geometry.rootEntries, true, 0, nodes);
    } catch (const std::bad_alloc&) {
        return Failure::noMemory;
    }
    rootNodes = std::move(nodes);
    hostNames.valid = false;
    labelBytes = std::move(foundLabel);
    damagedDirectories = std::move(foundDamage);
    loaded = true;
    return Result::ok();
}

void DirectoryTree::clear() {
    hostNames.valid = false;
    rootNodes.clear();
    levels.clear();
    currentPath = "\\";
    pathStarts.clear();
    currentGivenPath = "\\";
    givenPathStarts.clear();
    labelBytes.reset();
    damagedDirectories.clear();
    loaded = false;
}

const std::vector<DirNode>& DirectoryTree::current() const {
    const std::vector<DirNode>* nodes = &rootNodes;
    for (uint32_t index : levels)
        nodes = &(*nodes)[index].children;
    return *nodes;
}

std::vector<DirNode>& DirectoryTree::current() {
    hostNames.valid = false;
    std::vector<DirNode>* nodes = &rootNodes;
    for (uint32_t index : levels)
        nodes = &(*nodes)[index].children;
    return *nodes;
}

const DirNode* DirectoryTree::currentDirectoryNode() const {
    if (levels.empty()) return nullptr;
    const std::vector<DirNode>* nodes = &rootNodes;
    for (size_t i = 0; i + 1 < levels.size(); ++i)
        nodes = &(*nodes)[levels[i]].children;
    return &(*nodes)[levels.back()];
}

uint16_t DirectoryTree::currentCluster() const {
    const DirNode* node = currentDirectoryNode();
    return node ? node->startCluster : 0;
}

void DirectoryTree::goToRoot() {
    levels.clear();
    currentPath = "\\";
    pathStarts.clear();
    currentGivenPath = "\\";
    givenPathStarts.clear();
}

bool DirectoryTree::goUp() {
    if (inRoot()) return false;
    const std::vector<DirNode>& nodes = current();
    // Going up is allowed only through a real ".." node.
    if (nodes.size() < 2 || !nodes[1].isDirectory || !isDotDotNode(nodes[1])) return false;
    return enter(1);
}

bool DirectoryTree::enter(uint32_t index) {
    const std::vector<DirNode>& nodes = current();
    if (index >= nodes.size() || !nodes[index].isDirectory || !nodes[index].damage.empty())
        return false;
    const DirNode& node = nodes[index];
    bool wasInRoot = inRoot();
    // The path follows the node's own name, so that a directory without dot entries
    // can't cut the path where it should grow. Each step down remembers where its part
    // of the path starts: a damaged name may hold a backslash, which a search for the
    // last one would take for a separator.
    auto cut = [](std::string& path, std::vector<size_t>& starts) {
        size_t start = starts.empty() ? 0 : starts.back();
        if (!starts.empty()) starts.pop_back();
        path.erase(start);
        if (path.empty()) path = "\\";
    };
    auto grow = [](std::string& path, std::vector<size_t>& starts, const std::string& name) {
        if (path == "\\") path.clear();
        starts.push_back(path.size());
        path += '\\';
        path += name;
    };
    if (!wasInRoot && isDotDotNode(node)) {
        cut(currentPath, pathStarts);
        cut(currentGivenPath, givenPathStarts);
        levels.pop_back();
        return true;
    }
    if (wasInRoot || node.name[0] != '.') {
        grow(currentPath, pathStarts, displayNameOf(node));
        grow(currentGivenPath, givenPathStarts, givenNameOf(node));
    }
    // A "." node leads to the directory it stands in.
    if (node.name[0] != '.') levels.push_back(index);
    return true;
}

void DirectoryTree::restore(const Position& saved) {
    levels = saved.levels;
    currentPath = saved.path;
    pathStarts = saved.pathStarts;
    currentGivenPath = saved.givenPath;
    givenPathStarts = saved.givenPathStarts;
}

std::vector<DamagedDirectory>
DirectoryTree::damagedAmong(const std::vector<FileEntry>& records) const {
    std::vector<DamagedDirectory> found;
    for (const DamagedDirectory& damaged : damagedDirectories) {
        if (damaged.levels.size() <= levels.size() ||
            !std::equal(levels.begin(), levels.end(), damaged.levels.begin()))
            continue;
        uint32_t below = damaged.levels[levels.size()];
        for (const FileEntry& record : records) {
            if (record.nodeIndex == below && record.isDirectory) {
                found.push_back(damaged);
                break;
            }
        }
    }
    return found;
}

uint32_t DirectoryTree::listEntryCount() const {
    const std::vector<DirNode>& nodes = current();
    if (!nodes.empty() && isDotNode(nodes[0])) return uint32_t(nodes.size() - 1);
    return uint32_t(nodes.size());
}

std::vector<FileEntry> DirectoryTree::fileList(uint8_t sortKey, bool longNames) const {
    const std::vector<DirNode>& nodes = current();
    uint32_t skip = (!nodes.empty() && isDotNode(nodes[0])) ? 1 : 0;
    std::vector<FileEntry> records;
    records.reserve(nodes.size() - skip);
    for (uint32_t i = skip; i < nodes.size(); ++i) {
        const DirNode& node = nodes[i];
        FileEntry record{};
        std::memcpy(record.name, node.name, sizeof record.name);
        std::memcpy(record.ext, node.ext, sizeof record.ext);
        formatDisplayName(record.displayName, node.name, node.ext);
        record.attributes = node.attributes;
        record.time = node.time;
        record.date = node.date;
        record.size = node.size;
        record.isDirectory = node.isDirectory;
        record.nodeIndex = i;
        record.selected = false;
        if (longNames) record.givenName = givenNameOf(node);
        record.damage = node.damage;
        records.push_back(std::move(record));
    }
    if (!isKnownSortKey(sortKey)) return records; // sortNone: in image order
    if (longNames) {
        std::sort(records.begin(), records.end(),
                  [sortKey](const FileEntry& a, const FileEntry& b) {
                      return compareGivenEntries(a, b, sortKey) < 0;
                  });
        return records;
    }
    std::vector<SortKey> keys;
    keys.reserve(records.size());
    for (uint32_t i = 0; i < records.size(); ++i)
        keys.push_back(sortKeyOf(records[i], sortKey, i));
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) < 0;
    });
    std::vector<FileEntry> sorted;
    sorted.reserve(records.size());
    for (const SortKey& key : keys)
        sorted.push_back(std::move(records[key.record]));
    return sorted;
}

std::string DirectoryTree::hostNameOf(uint32_t index, bool longNames, bool* numbered) const {
    if (numbered) *numbered = false;
    const std::vector<DirNode>& nodes = current();
    if (index >= nodes.size()) return "_";
    if (!hostNames.valid || hostNames.longNames != longNames || hostNames.levels != levels) {
        hostNames.valid = false;
        hostNames.numbered.clear();
        if (longNames) {
            std::vector<std::string> given;
            given.reserve(nodes.size());
            for (const DirNode& node : nodes)
                given.push_back(givenNameOf(node));
            hostNames.names = uniqueGivenHostNames(given, &hostNames.numbered);
        } else {
            std::vector<ImageName> directory;
            directory.reserve(nodes.size());
            for (const DirNode& node : nodes)
                directory.push_back({node.name, node.ext});
            hostNames.names = hostNamesInDirectory(directory);
            hostNames.numbered.assign(nodes.size(), false);
        }
        hostNames.levels = levels;
        hostNames.longNames = longNames;
        hostNames.valid = true;
    }
    if (numbered) *numbered = hostNames.numbered[index];
    return hostNames.names[index];
}
