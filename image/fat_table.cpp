// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/fat_table.h"

#include "image/byte_store.h"
#include "image/on_disk.h"
#include "image/volume_geometry.h"

#include <algorithm>
#include <new>

namespace {

// A 12-bit FAT packs two entries into three bytes:
//   b0 = low 8 bits of the even entry | b1 = its high 4, the odd entry's low 4 |
//   b2 = the odd entry's high 8.
// Values above 0xFF0 are end and bad marks; they are held as 0xFFF1..0xFFFF.
std::vector<uint16_t> decodeFat12(const std::vector<uint8_t>& raw, uint32_t count) {
    // The count from load(), two thirds of the bytes rounded down, keeps raw[at + 1] in range: 512
    // bytes give 341 entries, and the last, entry 340, reads bytes 510 and 511.
    std::vector<uint16_t> table(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = i + i / 2;
        // Entry 3 starts at byte 4: the upper half of that byte is its low 4 bits, byte 5 its high
        // 8. Entry 2 takes byte 3 and the lower half of byte 4.
        uint16_t value = (i & 1) ? uint16_t(raw[at] >> 4 | raw[at + 1] << 4)
                                 : uint16_t(raw[at] | (raw[at + 1] & 0x0F) << 8);
        // The subtraction wraps in 16 bits: 0xFFF becomes 0xFFFF, while 0xFF0 itself stays.
        if (value > 0xFF0) value = uint16_t(value - 0x1000);
        table[i] = value;
    }
    return table;
}

void encodeFat12(const std::vector<uint16_t>& table, std::vector<uint8_t>& raw) {
    // Held end marks go back to 12 bits: 0xFFFF -> 0x0FFF, 0xFFF7 -> 0x0FF7.
    auto packed = [&table](size_t i) {
        uint16_t value = table[i];
        return uint16_t(value > 0xF000 ? value + 0x1000 : value);
    };
    // Two entries at a time fill one group of three bytes.
    size_t i = 0;
    for (; i + 1 < table.size(); i += 2) {
        uint16_t even = packed(i), odd = packed(i + 1);
        // i is even here, so the group starts at a multiple of three: entries 4 and 5 fill bytes 6
        // to 8.
        uint8_t* group = &raw[i + i / 2];
        group[0] = uint8_t(even);
        group[1] = uint8_t((even >> 8 & 0x0F) | (odd & 0x0F) << 4);
        group[2] = uint8_t(odd >> 4);
    }
    if (i < table.size()) { // a last, unpaired even entry
        uint16_t even = packed(i);
        raw[i + i / 2] = uint8_t(even);
        raw[i + i / 2 + 1] = uint8_t(even >> 8 & 0x0F);
    }
}

} // namespace

// A loaded table returns at once without touching the image, so clear() has to come before a
// reload. The loaded flag is set last: after a failure the next call tries again.
Result FatTable::load(ByteStore& bytes, const VolumeGeometry& geometry) {
    if (loaded) return Result::ok();
    bool width12 = geometry.isFat12();
    uint32_t count = uint16_t(width12 ? geometry.fatBytes * 2 / 3 : geometry.fatBytes / 2);
    std::vector<uint8_t> raw;
    try {
        raw.resize(geometry.fatBytes);
    } catch (const std::bad_alloc&) {
        return Failure::noMemory;
    }
    if (!bytes.readBytes(geometry.fatOffset, geometry.fatBytes, raw.data()))
        return Failure::imageReadFailed;
    try {
        if (width12) {
            entries = decodeFat12(raw, count);
        } else {
            entries.assign(count, 0);
            for (uint32_t i = 0; i < count; ++i)
                entries[i] = readLe16(&raw[2 * i]);
        }
    } catch (const std::bad_alloc&) {
        return Failure::noMemory;
    }
    fat12 = width12;
    dataClusters = geometry.dataClusters;
    // The scans below stop at scanEnd(), which depends on entries and dataClusters, so both must
    // be set by now. Data clusters are numbered from 2.
    firstFreeCluster = 2;
    advanceFirstFree();
    freeCount = 0;
    for (uint32_t cluster = 2; cluster < scanEnd(); ++cluster)
        if (entries[cluster] == 0) ++freeCount;
    markWritten();
    loaded = true;
    return Result::ok();
}

// Changes not yet written to the image are dropped along with the entries.
void FatTable::clear() {
    entries.clear();
    dataClusters = 0;
    loaded = false;
    firstFreeCluster = 0;
    freeCount = 0;
    markWritten();
}

uint32_t FatTable::scanEnd() const { return std::min<uint32_t>(dataClusters + 2, entryCount()); }

// Moves forward only, so the caller must make sure that no free cluster lies below
// firstFreeCluster. On a full volume it stops at scanEnd(), and findFree() then returns 0.
void FatTable::advanceFirstFree() {
    uint32_t end = scanEnd();
    while (firstFreeCluster < end && entries[firstFreeCluster] != 0)
        ++firstFreeCluster;
}

std::optional<uint16_t> FatTable::entry(uint32_t cluster) const {
    if (cluster >= entries.size()) return std::nullopt;
    return entries[cluster];
}

bool FatTable::setEntry(uint32_t cluster, uint16_t value) {
    if (cluster >= entries.size()) return false;
    // Compares with the old value, so it must run before the entry is overwritten. Relinking a
    // used cluster leaves the count alone, and entries outside the data area are not counted.
    if (isDataCluster(cluster) && (entries[cluster] == 0) != (value == 0))
        value == 0 ? ++freeCount : --freeCount;
    entries[cluster] = value;
    markChanged(cluster, cluster);
    if (value == 0 && cluster < firstFreeCluster) firstFreeCluster = uint16_t(cluster);
    // The first free cluster was just taken: if that was 5 and 6 is in use, the scan goes on to 7.
    if (cluster == firstFreeCluster && value != 0) advanceFirstFree();
    return true;
}

uint16_t FatTable::findFree() const {
    for (uint32_t cluster = firstFreeCluster; cluster < scanEnd(); ++cluster)
        if (entries[cluster] == 0) return uint16_t(cluster);
    return 0;
}

uint32_t FatTable::freeClusters() const { return freeCount; }

uint32_t FatTable::lastUsedCluster() const {
    // Everything below the first free cluster is in use, so only the clusters above it need a
    // look. With 2 to 4 and 6 in use, last starts at 4 and ends at 6; on an empty volume it stays
    // 1.
    uint32_t last = firstFreeCluster - 1u;
    for (uint32_t cluster = firstFreeCluster; cluster < scanEnd(); ++cluster)
        if (entries[cluster] != 0) last = cluster;
    return last;
}

bool FatTable::anyInUse(uint32_t first, uint32_t last) const {
    if (entries.empty()) return false;
    // The empty table is ruled out first because entryCount() - 1 would wrap. A first past the
    // clamped last gives false.
    last = std::min<uint32_t>(last, entryCount() - 1);
    for (uint32_t cluster = first; cluster <= last; ++cluster)
        if (entries[cluster] != 0) return true;
    return false;
}

uint32_t FatTable::chainLength(uint16_t start) const {
    if (!isDataCluster(start)) return 0;
    uint32_t limit = scanEnd();
    uint32_t count = 0;
    uint16_t cluster = start;
    // Counts the cluster before following its link: 2 to 3 to an end mark gives 2. A loop such as
    // 2 to 3 to 2 runs until count passes limit and gives 0.
    while (++count <= limit) {
        uint16_t next = entries[cluster];
        if (next >= fatChainEnd) return count;
        if (!isDataCluster(next)) return 0; // free, reserved or past the data area
        cluster = next;
    }
    return 0;
}

void FatTable::encode(std::vector<uint8_t>& raw) const {
    if (fat12) {
        encodeFat12(entries, raw);
    } else {
        for (size_t i = 0; i < entries.size(); ++i)
            writeLe16(&raw[2 * i], entries[i]);
    }
}

// Keeps one range, not a set: changing entries 3 and 300 marks all between them too, and they are
// rewritten with the values held.
void FatTable::markChanged(uint32_t first, uint32_t last) {
    changedFirst = std::min(changedFirst, first);
    changedLast = std::max(changedLast, last);
}

void FatTable::markWritten() {
    // These ends make the range empty and let min and max work unaided: markChanged(7, 7) next
    // gives exactly 7..7.
    changedFirst = UINT32_MAX;
    changedLast = 0;
}

bool FatTable::changedBytes(uint32_t& offset, uint32_t& length) const {
    if (changedFirst > changedLast) return false;
    if (fat12) {
        // Entry i of a 12-bit FAT lies in bytes i + i/2 and the one after.
        offset = changedFirst + changedFirst / 2;
        // For entries 3 to 4 the offset is 4 and the length 4 + 2 + 2 - 4 = 4, bytes 4 to 7.
        length = changedLast + changedLast / 2 + 2 - offset;
    } else {
        offset = changedFirst * 2;
        length = (changedLast - changedFirst + 1) * 2;
    }
    return true;
}

void FatTable::encodeChanged(uint8_t* raw, uint32_t offset) const {
    for (uint32_t i = changedFirst; i <= changedLast && changedFirst <= changedLast; ++i) {
        if (!fat12) {
            writeLe16(raw + i * 2 - offset, entries[i]);
            continue;
        }
        uint16_t value = entries[i] > 0xF000 ? uint16_t(entries[i] + 0x1000) : entries[i];
        uint8_t* at = raw + (i + i / 2) - offset;
        if (i & 1) {
            // An odd entry shares its first byte with the even one before it, whose high bits in
            // the lower half must survive. Value 0x123 puts 3 in the upper half and 0x12 in the
            // next byte.
            at[0] = uint8_t((at[0] & 0x0F) | (value & 0x0F) << 4);
            at[1] = uint8_t(value >> 4);
        } else {
            at[0] = uint8_t(value);
            at[1] = uint8_t((at[1] & 0xF0) | (value >> 8 & 0x0F));
        }
    }
}

void FatTable::restore(const Snapshot& saved) {
    if (!loaded || saved.entries.size() != entries.size()) return;
    // The entries not yet written when the change began are still not on the image, and
    // every entry that differs from the saved one was changed since.
    if (saved.changedFirst <= saved.changedLast) markChanged(saved.changedFirst, saved.changedLast);
    // Must run before the entries are replaced, or no difference would be left to find and a later
    // writeFatChanges() could leave the undone values on the image.
    for (uint32_t i = 0; i < entries.size(); ++i)
        if (entries[i] != saved.entries[i]) markChanged(i, i);
    entries = saved.entries;
    firstFreeCluster = saved.firstFree;
    freeCount = saved.freeCount;
}
