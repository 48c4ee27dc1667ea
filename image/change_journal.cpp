// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/change_journal.h"

#include "image/byte_store.h"

void ChangeJournal::begin(const FatTable& table) {
    open = true;
    ranges.clear();
    savedTable = table.isLoaded() ? table.snapshot() : FatTable::Snapshot{};
}

bool ChangeJournal::keep(ByteStore& bytes, uint32_t offset, uint32_t length) {
    if (!open) return true;
    SavedRange saved{offset, std::vector<uint8_t>(length)};
    if (length && !bytes.readBytes(offset, length, saved.bytes.data())) return false;
    ranges.push_back(std::move(saved));
    return true;
}

void ChangeJournal::undo(ByteStore& bytes, FatTable& table) {
    if (!open) return;
    // Each range was written once already, so its storage exists and the write back
    // can't fail for want of memory.
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range)
        bytes.writeBytes(range->offset, uint32_t(range->bytes.size()), range->bytes.data());
    table.restore(savedTable);
    end();
}

void ChangeJournal::end() {
    open = false;
    ranges.clear();
    savedTable = {};
}
