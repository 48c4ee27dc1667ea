#pragma once
// The FAT12 volume: everything the program knows about the file system inside a floppy
// image, written only against two virtual byte-range operations so that it never cares
// where the bytes live. Results follow one rule throughout: non-zero is success, zero is
// failure; no exception leaves these operations.

#include "image/boot_sector.h"
#include "image/result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UserQuestions;
class TransferObserver;
enum class ExtractMethod : char;

// One node of the in-memory directory tree, built from a 32-byte directory entry.
struct DirNode {
    char name[8];           // space padded, as on the disk
    char ext[3];            // space padded
    uint8_t attributes;     // 0x08 label, 0x10 directory; other bits carried along
    uint16_t time;          // DOS time
    uint16_t date;          // DOS date
    uint16_t startCluster;  // 0 for an empty file
    uint32_t size;          // 0 for directories
    // A subdirectory's own nodes; for "." the array holding it, for ".." the parent's
    // array (neither owns what it points to); null for files.
    DirNode* children;
    uint32_t childCount;
};

// The "." and ".." entries at the head of every subdirectory.
inline bool isDotNode(const DirNode& node) { return node.name[0] == '.' && node.name[1] == ' '; }
inline bool isDotDotNode(const DirNode& node) { return node.name[0] == '.' && node.name[1] == '.'; }

// Bytes of one directory entry on the disk.
constexpr uint32_t directoryEntryBytes = 32;

// One record of the file list shown for the current directory.
struct FileEntry {
    char name[8];
    char ext[3];
    char displayName[13];  // "name.ext" in lower case, zero-terminated
    uint8_t attributes;
    uint32_t isDirectory;  // the node has a children array (directories and "..")
    uint16_t time;
    uint16_t date;
    uint32_t size;
    uint32_t nodeIndex;  // index in currentNodes; the hidden "." counts
    uint32_t selected;
};

// Sort keys of the file list.
constexpr uint8_t sortNone = 'H';
constexpr uint8_t sortByName = 'I';
constexpr uint8_t sortByType = 'J';
constexpr uint8_t sortBySize = 'K';
constexpr uint8_t sortByDate = 'L';

// Directory entry attribute bits.
constexpr uint8_t attributeReadOnly = 0x01;
constexpr uint8_t attributeHidden = 0x02;
constexpr uint8_t attributeSystem = 0x04;
constexpr uint8_t attributeVolumeLabel = 0x08;
constexpr uint8_t attributeDirectory = 0x10;
constexpr uint8_t attributeArchive = 0x20;
// Long-name entries of later systems carry exactly these four bits.
constexpr uint8_t attributeLongName = 0x0F;

// FAT entries at or above this value end a chain; new ends are stored as fatEndOfChain.
constexpr uint16_t fatChainEnd = 0xFFF0;
constexpr uint16_t fatBadCluster = 0xFFF7;
constexpr uint16_t fatEndOfChain = 0xFFFF;

// Bytes an image holds where nothing was ever written; also what formatting leaves.
constexpr uint8_t unwrittenByte = 0xF6;

class FatVolume {
public:
    FatVolume() = default;
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;
    virtual ~FatVolume();

    // The virtual slots, in this order.
    virtual void init();
    virtual void clear();
    virtual uint32_t readBytes(uint32_t offset, uint32_t length, void* buffer) = 0;
    virtual uint32_t writeBytes(uint32_t offset, uint32_t length, const void* buffer) = 0;

    // Boot parameters, the FAT and cluster chains (fat_table.cpp).
    // Reads the boot sector (or, without a parameter block, the media byte that starts
    // the FAT) and derives the geometry; the failure names the field that can't be right.
    Result decodeBootParameters();
    uint32_t readBootParameters() { return decodeBootParameters() ? 1 : 0; }
    Result loadFatTable();
    uint32_t loadFat() { return loadFatTable() ? 1 : 0; }
    uint32_t flushFat();
    // The entry (0 is a free cluster), or nothing when the FAT can't be decoded or the
    // cluster lies past it.
    std::optional<uint16_t> getFatEntry(uint16_t cluster);
    uint16_t setFatEntry(uint16_t cluster, uint16_t value);
    uint16_t findFreeCluster();
    uint32_t freeBytes();
    uint32_t usedDataEnd();
    uint16_t clusterOfOffset(uint32_t offset) const;
    uint32_t isRangeInUse(uint32_t position, uint32_t offset, uint32_t length);
    uint32_t readCluster(uint16_t cluster, void* buffer, uint32_t length);
    uint32_t writeCluster(uint16_t cluster, const void* buffer, uint32_t length);
    // The chain's bytes in a new buffer, or null. With size 0 the chain is measured and
    // size receives its length; otherwise exactly size bytes are read along the chain.
    std::unique_ptr<uint8_t[]> readChain(uint16_t startCluster, uint32_t& size);
    // Number of clusters in the chain from startCluster, 0 when the chain is broken
    // (loops, leaves the data area, or reaches a free entry).
    uint32_t chainLength(uint16_t startCluster);
    bool isDataCluster(uint16_t cluster) const;
    // The width follows the number of data clusters, as every FAT implementation has it.
    bool isFat12() const { return dataClusterCount < 4085; }

    // A change of several writes (injection, a new directory, a grown directory) happens
    // whole or not at all: from beginChange every byte that changeBytes replaces is kept,
    // with the FAT table, and undoChange puts them all back. endChange forgets them.
    void beginChange();
    void undoChange();
    void endChange();
    // writeBytes, keeping the bytes it replaces while a change is open.
    uint32_t changeBytes(uint32_t offset, uint32_t length, const void* buffer);

    // The directory tree and the file list (directory_tree.cpp).
    // Reads the whole tree unless it is read; the failure says what stopped it.
    Result mount();
    uint32_t mountTree() { return mount() ? 1 : 0; }
    uint32_t listEntryCount();
    uint32_t fillFileList(FileEntry* records, uint8_t sortKey);
    uint32_t changeDirectory(uint8_t mode, uint32_t index);
    uint32_t getCurrentPath(char* buffer, uint32_t capacity);
    // The whole path, however deep; false when there is no tree.
    bool getCurrentPath(std::string& path);
    uint32_t getLabel(char* buffer);
    static void formatDisplayName(char* buffer, const char* name, const char* ext);
    // The host name that extraction gives currentNodes[nodeIndex]: its display form,
    // unique among the host names of the current directory's entries (hostNameInDirectory
    // in platform/host_names.h), so that no two entries ever land in one host file.
    std::string hostNameOfNode(uint32_t nodeIndex) const;
    static void freeTree(DirNode* array, uint32_t count);
    static void nodeFromEntry(const uint8_t* entry, DirNode& node);

    // Extraction, injection, directories and label, new images.
    // Extraction (extract.cpp). Host paths are UTF-8 with '/'; host names come from
    // hostNameFromImageName (platform/host_names.h), so nothing lands outside the folder.
    // Copies the file node currentNodes[nodeIndex] into folder and gives it the entry's
    // date and time. outPath (if given) receives the host path tried, or stays empty when
    // nothing was tried. 1 on success; a failure leaves the host as it was (no partial
    // file, a file being replaced unchanged).
    uint32_t extractFile(uint32_t nodeIndex, const std::string& folder, std::string* outPath) {
        return copyFileOut(nodeIndex, folder, outPath) ? 1 : 0;
    }
    // extractFile with the cause of a failure (a broken chain, a host write, a host path
    // too long).
    Result copyFileOut(uint32_t nodeIndex, const std::string& folder, std::string* outPath);
    // Extracts one record of the current directory's file list: a file (asking 1024
    // through questions before replacing a host file when settings.confirmOverwrite is
    // on, reporting 1041 on failure), or a directory by the method (NONE skips it, FLAT
    // puts its files into folder, CREATE makes a host folder of its name). The current
    // directory is the same afterwards. 1 if extracted or walked, 0 if skipped or failed.
    uint32_t extractEntry(UserQuestions& questions, const FileEntry& record,
                          const std::string& folder, ExtractMethod method);

    // Injection (inject.cpp). Copies a host file into the current directory under its
    // 8.3 name, into the lowest free clusters. 1 on success; on any failure the image,
    // the FAT and the tree are as they were. An existing name is never replaced.
    uint32_t injectFile(const std::string& hostPath);
    // The 8.3 form of the last part of a host path (UTF-8), in the image's code page
    // (short_name.cpp): upper case; leading dots and blanks dropped; the last dot
    // separates the extension; other dots, control characters and the characters no
    // short name may hold ("*+,./:;<=>?[\]| and those without a code page byte) made
    // '_'; name and extension cut to 8 and 3. readme.txt gives README/TXT, a.b.c gives
    // A_B/C. True when nothing but upper-casing was needed (the host name was a valid
    // 8.3 name already).
    static bool hostNameToShortName(const std::string& path, char* name, char* ext);
    // The short name (11 bytes) a new entry of the current directory gets for a host
    // name: its 8.3 form, or, when that is taken and the host name was no valid 8.3 name,
    // the form with the first free numeric tail (NAME~1, NAME~2). badName when nothing
    // usable remains, nameTaken when a valid 8.3 host name is taken.
    Result chooseShortName(const std::string& hostPath, char* shortName) const;
    static bool isUsableShortName(const char* name);
    // 1 if the current directory can take one more entry and enough clusters are free
    // for bytes (one more when the directory has to grow).
    uint32_t hasRoomFor(uint32_t bytes);
    // With null: 0 no slot and no growth, 1 the subdirectory can grow by a cluster, 2 a
    // free slot exists. With a 32-byte entry: also writes it into the current directory.
    uint32_t addDirEntry(const uint8_t* entry);
    // Appends a node to the current directory's array and repoints every tree reference
    // to that array (".", the parent's node, each child's ".."). 1 on success.
    uint32_t appendNode(const DirNode& node);

    // Directories and the label (directory_create.cpp, volume_label.cpp).
    // Creates a directory of the 8.3 form of name in the current directory. 1 on success;
    // 0 with the image unchanged when there is no room or the name exists.
    uint32_t makeDirectory(const std::string& name);
    // Replaces every label of the image by text (UTF-8, stored upper-cased in the image's
    // code page, space padded); null, empty or blank removes every label. Only real label
    // entries are touched, never long-name pieces. A boot sector with the extended
    // signature gets the label (or "NO NAME") in its label field too. Fails with badName
    // (labelFromText) before anything changes; any other failure leaves the image and
    // the label as they were.
    Result setLabel(const char* text);
    // The 11 space-padded bytes a label text is stored as: upper-cased, at most 11
    // characters, no leading blank, none of the characters "*+,./:;<=>?[\]| nor control
    // characters, nothing the code page lacks. Trailing blanks are padding. badName,
    // with the reason in words, otherwise. The label field and quorvane-cli share it.
    static Result labelFromText(const std::string& text, char* label);

    // New images (new_image.cpp). Replaces the contents by a blank image of diskFormats
    // row (new_image.h). 1 on success; on failure the volume is left empty.
    uint32_t newImage(uint32_t row);

    // Disk transfers (floppy/disk_transfer.cpp).
    // Reads the whole floppy in drive (0 A:, 1 B:) into the volume, which the caller has
    // emptied, track by track. readMode 2 reads every track; any other value reads only
    // the tracks that hold allocated data and fills the rest with 0xF6. 1 when the whole
    // disk was read; a cancelled or aborted read leaves the volume empty.
    uint32_t readDisk(TransferObserver& observer, uint8_t drive, uint32_t readMode);
    // Writes the volume to the floppy (writeMode 2 every track, 1 the tracks in use),
    // formatting each track first when format is non-zero (or when the disk turns out
    // unformatted), verifying (verifyMode 2 every track, 1 the tracks in use, 0 the tracks
    // in use on cylinders 0 and 1); with writeMode 0 and format 0 only compares. Never
    // changes the volume. 1 when the operation ran to its end without being stopped.
    uint32_t writeDisk(TransferObserver& observer, uint8_t drive, uint32_t format,
                       uint32_t writeMode, uint32_t verifyMode);

    // Fields, in declaration order. Other parts of the program read them directly.
    uint32_t fatLoaded = 0;
    uint32_t treeLoaded = 0;
    uint32_t hasLabel = 0;
    uint16_t* fat = nullptr;
    uint16_t fatEntryCount = 0;
    DirNode* rootNodes = nullptr;
    DirNode* currentNodes = nullptr;
    uint32_t rootCount = 0;
    uint32_t currentCount = 0;
    std::string currentPath;  // "\\" for the root; no length limit
    char label[12] = {};
    uint16_t fatOffset = 0;
    uint16_t clusterCount = 0;
    uint16_t fatBytes = 0;
    uint16_t firstFreeCluster = 0;
    uint32_t clusterBytes = 0;
    uint16_t rootOffset = 0;
    uint16_t dataOffset = 0;
    uint16_t dataClusterCount = 0;
    uint16_t rootEntryCount = 0;
    uint16_t fatCount = 0;
    uint8_t bootParams[62] = {};
    uint32_t imageSize = 0;
    uint32_t imagePresent = 0;
    // The decoded boot sector behind the geometry above (a DOS 1.x disk's has no
    // parameter block of its own in bootParams).
    BootSector bootSector;

private:
    // What a change replaced: ranges of image bytes, oldest first, and the FAT table.
    struct SavedRange {
        uint32_t offset;
        std::vector<uint8_t> bytes;
    };
    // Where each part of currentPath starts, one per level below the root.
    std::vector<size_t> pathStarts;
    bool changeOpen = false;
    std::vector<SavedRange> changeRanges;
    std::vector<uint16_t> changeFat;
    uint16_t changeFirstFree = 0;

    // One past the highest cluster number a scan may look at.
    uint32_t clusterScanEnd() const;
    void advanceFirstFreeCluster();
    // Drops the directory tree, so that the next use reads it again from the image.
    void forgetTree();
    // Whether the current directory holds an entry of that 8+3-byte short name, letters
    // compared without regard to case (as DOS looks names up).
    bool currentDirectoryHolds(const char* shortName) const;
    // Reads a subdirectory's chain and builds its level below node.
    Result enterSubdirectory(DirNode& node, DirNode* level, uint32_t levelCount, uint32_t depth,
                             uint8_t* visitedClusters);
    DirNode* buildLevel(const uint8_t* entries, uint32_t maxEntries, DirNode* parent,
                        uint32_t parentCount, uint32_t& count, uint32_t depth,
                        uint8_t* visitedClusters, Result& status);
};

// Little-endian field access in on-disk structures.
inline uint16_t readLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t readLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void writeLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void writeLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
