// The volume label: one entry of the root directory with attribute 0x08, repeated in the
// label field of a boot sector that has one.

#include "image/fat_volume.h"

#include "platform/code_page.h"
#include "platform/host_file_time.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Long-name pieces carry exactly 0x0F, which includes the label bit; they belong to the
// names of root files and stay.
bool isRealLabel(const uint8_t* entry) {
    return entry[0] != 0xE5 && (entry[11] & attributeVolumeLabel) &&
           entry[11] != attributeLongName;
}

}  // namespace

uint32_t FatVolume::setLabel(const char* text) {
    if (!mountTree()) return 0;
    bool removing = !text || !*text;
    char newLabel[12];
    std::memset(newLabel, ' ', 11);
    newLabel[11] = 0;
    if (!removing) {
        std::string bytes = hostTextToImage(text);
        std::memcpy(newLabel, bytes.data(), std::min<size_t>(bytes.size(), 11));
    }

    uint32_t rootBytes = uint32_t(rootEntryCount) * directoryEntryBytes;
    std::unique_ptr<uint8_t[]> root(new (std::nothrow) uint8_t[rootBytes + 1]());
    if (!root || !readBytes(rootOffset, rootBytes, root.get())) return 0;
    for (uint32_t i = 0; i < rootEntryCount && root[i * directoryEntryBytes] != 0; ++i) {
        uint8_t* entry = &root[i * directoryEntryBytes];
        if (isRealLabel(entry)) entry[0] = 0xE5;
    }

    if (!removing) {
        uint32_t slot = 0;
        while (slot < rootEntryCount && root[slot * directoryEntryBytes] != 0 &&
               root[slot * directoryEntryBytes] != 0xE5)
            ++slot;
        if (slot == rootEntryCount) return 0;  // a full root: nothing is written
        uint8_t* entry = &root[slot * directoryEntryBytes];
        if (entry[0] == 0 && slot + 1 < rootEntryCount) entry[directoryEntryBytes] = 0;
        std::memset(entry, 0, directoryEntryBytes);
        std::memcpy(entry, newLabel, 11);
        entry[11] = attributeVolumeLabel;
        uint16_t date = 0, time = 0;
        dosDateTimeNow(date, time);
        writeLe16(entry + 22, time);
        writeLe16(entry + 24, date);
    }

    // The label in memory changes only with the image, so the label box never shows
    // what the image does not hold.
    if (!writeBytes(rootOffset, rootBytes, root.get())) return 0;
    // A boot sector with the extended signature repeats the label; checkers want the two
    // to agree. Without the signature those bytes may be boot code and stay as they are.
    uint8_t signature = 0;
    if (readBytes(38, 1, &signature) && signature == 0x29) {
        const char* bootLabel = removing ? "NO NAME    " : newLabel;
        writeBytes(43, 11, bootLabel);
        std::memcpy(bootParams + 43, bootLabel, 11);
    }
    std::memcpy(label, newLabel, sizeof label);
    hasLabel = removing ? 0 : 1;
    return 1;
}
