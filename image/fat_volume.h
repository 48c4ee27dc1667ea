// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The FAT12 volume inside an image: the byte store it lives in, with the parts read from
// it on first use (the geometry, the FAT table, the directory tree) and the journal that
// makes a change of several writes whole or nothing. The operations on a volume
// (extract, inject, create directory, label, new image) are free functions of their own
// files. No exception leaves the volume.

#include "image/byte_store.h"
#include "image/change_journal.h"
#include "image/directory_tree.h"
#include "image/fat_table.h"
#include "image/on_disk.h"
#include "image/result.h"
#include "image/volume_geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class FatVolume : public ByteStore {
  public:
    // Forgets the bytes and everything read from them.
    void clear() override;

    // The geometry, read again from the boot sector; left as it was on failure.
    Result readGeometry();
    const VolumeGeometry& geometry() const { return layout; }
    // The geometry and the FAT table, read once.
    Result loadFat();
    FatTable& fat() { return table; }
    const FatTable& fat() const { return table; }
    // Writes the table to every FAT copy through the journal; after a failed write the
    // other copies are left alone.
    bool flushFat();
    // Writes only the entries changed since the table was last written, the same way:
    // a change of a few clusters writes a few bytes.
    bool writeFatChanges();
    // How the FAT copies agree: the table is decoded from the first copy; the entries
    // of any other copy that differ from it are counted. Kept until the FAT is written.
    struct FatCopies {
        uint32_t copies = 0;
        uint32_t differingEntries = 0;
        uint32_t copyUsed = 1; // numbered from 1
        bool readable = true;  // false when a copy past the first can't be read
    };
    const FatCopies& fatCopies();
    // Bytes of free data clusters; 0 when the FAT can't be read.
    uint32_t freeBytes();
    // Where the data in use ends: the end of the last cluster in use.
    uint32_t usedDataEnd();
    // Whether an image range holds anything in use: the system area always does, and so
    // does any range when the FAT can't be read; the cluster holding the first byte after
    // the range counts too. position is where the transfer stands.
    bool isRangeInUse(uint32_t position, uint32_t offset, uint32_t length);

    // The directory tree, read as far as it can be unless it is read; fails only when
    // the FAT or the root can't be read (tree().damaged() names the directories that
    // could not be read).
    Result mount();
    // The tree for a change of the image: refused, naming the first damaged directory,
    // while any directory can't be read, since a change on a tree known only in part
    // could give away what an unread directory holds.
    Result mountForChange();
    DirectoryTree& tree() { return directories; }
    const DirectoryTree& tree() const { return directories; }
    // Drops the tree, so that the next use reads it again from the image.
    void forgetTree() { directories.clear(); }
    // The current directory, mounting first; 0 or empty when the tree can't be read.
    uint32_t listEntryCount();
    // With longNames, the records carry their given names and are sorted by them.
    std::vector<FileEntry> fileList(uint8_t sortKey, bool longNames = false);
    bool goToRoot();
    bool goUp();
    bool enterDirectory(uint32_t nodeIndex);
    // The whole path of the current directory, however deep; nothing without a tree.
    std::optional<std::string> currentPath();
    // The same path of given names, UTF-8 (long names where the entries have them).
    std::optional<std::string> currentGivenPath();
    // The label's 11 bytes as the image holds them; nothing without a tree or a label.
    std::optional<std::string> label();

    // A change of several writes (see change_journal.h).
    void beginChange() { journal.begin(table); }
    void undoChange() { journal.undo(*this, table); }
    void endChange() { journal.end(); }
    // writeBytes, keeping the bytes it replaces while a change is open.
    bool changeBytes(uint32_t offset, uint32_t length, const void* buffer);

  private:
    VolumeGeometry layout;
    FatTable table;
    DirectoryTree directories;
    ChangeJournal journal;
    std::optional<FatCopies> copiesCompared;
};
