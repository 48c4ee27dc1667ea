// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The directory tree, read whole at mount: every directory's entries as nodes that own
// their subdirectories' nodes, the current directory and its path, and the label. The
// file list of the current directory is made from it.

#include "image/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class FatVolume;

// One node, built from a 32-byte directory entry.
struct DirNode {
    char name[8] = {};         // space padded, as on the disk
    char ext[3] = {};          // space padded
    uint8_t attributes = 0;    // 0x08 label, 0x10 directory; other bits carried along
    uint16_t time = 0;         // DOS time
    uint16_t date = 0;         // DOS date
    uint16_t startCluster = 0; // 0 for an empty file
    uint32_t size = 0;         // 0 for directories
    uint8_t caseFlags = 0;     // byte 12: base name or extension shown in small letters
    // The long name (UTF-8) of the pieces right before the entry; empty without a whole,
    // matching set.
    std::string longName;
    // A directory one can go into: a subdirectory, a "." entry, or a ".." entry below
    // the root.
    bool isDirectory = false;
    std::vector<DirNode> children; // a subdirectory's own nodes; empty for "." and ".."
    // What keeps a subdirectory from being read ("its cluster chain is broken"); empty
    // for every other node. Such a directory has no children and can't be gone into.
    std::string damage;
};

// How deep below the root a walk of the tree reads directories. A directory chain that
// leads back into the tree is caught by its clusters; the depth bound keeps the recursion
// itself small. DOS paths hold 64 characters, so no tree a DOS wrote comes near it.
constexpr uint32_t maxDirectoryDepth = 64;

// The "." and ".." entries at the head of every subdirectory.
inline bool isDotNode(const DirNode& node) { return node.name[0] == '.' && node.name[1] == ' '; }
inline bool isDotDotNode(const DirNode& node) { return node.name[0] == '.' && node.name[1] == '.'; }

DirNode nodeFromEntry(const uint8_t* entry);
// "name.ext" in lower case, zero-terminated, into 13 bytes. Only trailing blanks are
// padding.
void formatDisplayName(char* buffer, const char* name, const char* ext);
// The name the entry was given, as UTF-8 text to show: its long name, or its short name
// as stored, in small letters where its case bits say so.
std::string givenNameOf(const DirNode& node);

// One record of the file list shown for the current directory.
struct FileEntry {
    char name[8];
    char ext[3];
    char displayName[13]; // "name.ext" in lower case, zero-terminated
    uint8_t attributes;
    bool isDirectory; // one can go into it (directories and "..")
    uint16_t time;
    uint16_t date;
    uint32_t size;
    uint32_t nodeIndex; // index in the current directory's nodes; the hidden "." counts
    bool selected;
    // With long names asked for: the name given (givenNameOf), UTF-8; empty otherwise.
    std::string givenName;
    // What keeps a directory from being read (DirNode::damage); empty otherwise.
    std::string damage;
};

// A subdirectory that could not be read, and why.
struct DamagedDirectory {
    std::vector<uint32_t> levels; // the node index of each step from the root to its node
    std::string path;             // as ls shows it: \docs\old, UTF-8 made safe to show
    std::string givenPath;        // the same by given names
    std::string reason;           // "its cluster chain is broken"
};
// "the directory \docs\old can't be read: its cluster chain is broken" (by given names
// with longNames).
std::string damageText(const DamagedDirectory& damaged, bool longNames = false);

// Sort keys of the file list.
constexpr uint8_t sortNone = 'H';
constexpr uint8_t sortByName = 'I';
constexpr uint8_t sortByType = 'J';
constexpr uint8_t sortBySize = 'K';
constexpr uint8_t sortByDate = 'L';

class DirectoryTree {
  public:
    // Reads the tree of the volume, whose FAT is loaded, as far as it can be read: a
    // subdirectory that can't be read is kept as a node with its damage, and the rest is
    // read on. Fails (leaving the tree empty) only when the root itself can't be read.
    Result build(FatVolume& volume);
    void clear();
    bool isLoaded() const { return loaded; }
    // The subdirectories that could not be read, in the order of the tree.
    const std::vector<DamagedDirectory>& damaged() const { return damagedDirectories; }
    // Those that are among the records of the current directory, or below those of them
    // that are directories: what a walk of the records could not read.
    std::vector<DamagedDirectory> damagedAmong(const std::vector<FileEntry>& records) const;

    const std::vector<DirNode>& current() const;
    // For changing the nodes: drops the kept host names (a reference held across a later
    // hostNameOf must not be used to change them).
    std::vector<DirNode>& current();
    const std::vector<DirNode>& root() const { return rootNodes; }
    bool inRoot() const { return levels.empty(); }
    // The first cluster of the current subdirectory as the entry leading to it gives it.
    uint16_t currentCluster() const;
    // The parent's node for the current subdirectory; null in the root.
    const DirNode* currentDirectoryNode() const;
    // "\\" for the root, then "\\name" for each level; no length limit.
    const std::string& path() const { return currentPath; }
    // The same path of given names (givenNameOf), UTF-8.
    const std::string& givenPath() const { return currentGivenPath; }

    // The moves of the current directory; false (and nothing moved) when the move can't
    // be made.
    void goToRoot();
    bool goUp(); // through the ".." node at index 1
    bool enter(uint32_t index);

    // Where the current directory is, to come back to it after a walk.
    struct Position {
        std::vector<uint32_t> levels;
        std::string path;
        std::vector<size_t> pathStarts;
        std::string givenPath;
        std::vector<size_t> givenPathStarts;
    };
    Position position() const {
        return {levels, currentPath, pathStarts, currentGivenPath, givenPathStarts};
    }
    void restore(const Position& saved);

    // The label's 11 bytes as the image holds them, if it has one.
    const std::optional<std::string>& label() const { return labelBytes; }
    void setLabel(std::optional<std::string> label) { labelBytes = std::move(label); }

    uint32_t listEntryCount() const;
    // With longNames, each record carries its given name, and the names sorted are those.
    std::vector<FileEntry> fileList(uint8_t sortKey, bool longNames = false) const;
    // The host name that extraction gives current()[index]: its display form (its given
    // name with longNames), unique among the host names of the current directory's
    // entries. numbered (if given) tells whether it took a numeric tail for that. The
    // directory's host names are worked out together on the first call and kept until
    // the current directory or its nodes change.
    std::string hostNameOf(uint32_t index, bool longNames = false, bool* numbered = nullptr) const;
    void append(DirNode node) { current().push_back(std::move(node)); }

  private:
    struct Builder;

    std::vector<DirNode> rootNodes;
    std::vector<uint32_t> levels; // the node index of each subdirectory from the root on
    std::string currentPath = "\\";
    // Where each part of currentPath starts, one per step down.
    std::vector<size_t> pathStarts;
    std::string currentGivenPath = "\\";
    std::vector<size_t> givenPathStarts;
    std::optional<std::string> labelBytes;
    std::vector<DamagedDirectory> damagedDirectories;
    bool loaded = false;

    // The host names of one directory (levels) of one kind, for extraction.
    struct HostNames {
        bool valid = false;
        std::vector<uint32_t> levels;
        bool longNames = false;
        std::vector<std::string> names;
        std::vector<bool> numbered;
    };
    mutable HostNames hostNames;
};
