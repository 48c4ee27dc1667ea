// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A change of several writes (injection, a new directory, a grown directory) happens whole
// or not at all: from begin on, every byte range a change replaces is kept, with the FAT
// table, and undo puts them all back. end forgets them.

#include "image/fat_table.h"

#include <cstdint>
#include <vector>

class ByteStore;

class ChangeJournal {
  public:
    void begin(const FatTable& table);
    bool isOpen() const { return open; }
    // Keeps the bytes a write of length bytes at offset is about to replace.
    bool keep(ByteStore& bytes, uint32_t offset, uint32_t length);
    // Newest first, so that a range written twice gets its first bytes back.
    void undo(ByteStore& bytes, FatTable& table);
    void end();

  private:
    struct SavedRange {
        uint32_t offset;
        std::vector<uint8_t> bytes;
    };
    bool open = false;
    std::vector<SavedRange> ranges;
    FatTable::Snapshot savedTable;
};
