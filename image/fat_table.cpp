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
    std::vector<uint16_t> table(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = i + i / 2;
        uint16_t value = (i & 1) ? uint16_t(raw[at] >> 4 | raw[at + 1] << 4)
                                 : uint16_t(raw[at] | (raw[at + 1] & 0x0F) << 8);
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
        uint8_t* group = &raw[i + i / 2];
        group[0] = uint8_t(even);
        group[1] = uint8_t((even >> 8 & 0x0F) | (odd & 0x0F) << 4);
        group[2] = uint8_t(odd >> 4);
    }
    if (i < table.size()) {  // a last, unpaired even entry
        uint16_t even = packed(i);
        raw[i + i / 2] = uint8_t(even);
        raw[i + i / 2 + 1] = uint8_t(even >> 8 & 0x0F);
    }
}

}  // namespace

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
            for (uint32_t i = 0; i < count; ++i) entries[i] = readLe16(&raw[2 * i]);
        }
    } catch (const std::bad_alloc&) {
        return Failure::noMemory;
    }
    fat12 = width12;
    dataClusters = geometry.dataClusters;
    firstFreeCluster = 2;
    advanceFirstFree();
    loaded = true;
    return Result::ok();
}

void FatTable::clear() {
    entries.clear();
    dataClusters = 0;
    loaded = false;
    firstFreeCluster = 0;
}

uint32_t FatTable::scanEnd() const {
    return std::min<uint32_t>(dataClusters + 2, entryCount());
}

void FatTable::advanceFirstFree() {
    uint32_t end = scanEnd();
    while (firstFreeCluster < end && entries[firstFreeCluster] != 0) ++firstFreeCluster;
}

std::optional<uint16_t> FatTable::entry(uint32_t cluster) const {
    if (cluster >= entries.size()) return std::nullopt;
    return entries[cluster];
}

bool FatTable::setEntry(uint32_t cluster, uint16_t value) {
    if (cluster >= entries.size()) return false;
    entries[cluster] = value;
    if (value == 0 && cluster < firstFreeCluster) firstFreeCluster = uint16_t(cluster);
    if (cluster == firstFreeCluster && value != 0) advanceFirstFree();
    return true;
}

uint16_t FatTable::findFree() const {
    for (uint32_t cluster = firstFreeCluster; cluster < scanEnd(); ++cluster)
        if (entries[cluster] == 0) return uint16_t(cluster);
    return 0;
}

uint32_t FatTable::freeClusters() const {
    uint32_t count = 0;
    for (uint32_t cluster = 2; cluster < scanEnd(); ++cluster)
        if (entries[cluster] == 0) ++count;
    return count;
}

uint32_t FatTable::lastUsedCluster() const {
    uint32_t last = firstFreeCluster - 1u;
    for (uint32_t cluster = firstFreeCluster; cluster < scanEnd(); ++cluster)
        if (entries[cluster] != 0) last = cluster;
    return last;
}

bool FatTable::anyInUse(uint32_t first, uint32_t last) const {
    if (entries.empty()) return false;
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
    while (++count <= limit) {
        uint16_t next = entries[cluster];
        if (next >= fatChainEnd) return count;
        if (!isDataCluster(next)) return 0;  // free, reserved or past the data area
        cluster = next;
    }
    return 0;
}

void FatTable::encode(std::vector<uint8_t>& raw) const {
    if (fat12) {
        encodeFat12(entries, raw);
    } else {
        for (size_t i = 0; i < entries.size(); ++i) writeLe16(&raw[2 * i], entries[i]);
    }
}

void FatTable::restore(const Snapshot& saved) {
    if (!loaded || saved.entries.size() != entries.size()) return;
    entries = saved.entries;
    firstFreeCluster = saved.firstFree;
}
