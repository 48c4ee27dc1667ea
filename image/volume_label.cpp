// SPDX-License-Identifier: GPL-3.0-or-later
// The volume label: one entry of the root directory with attribute 0x08, repeated in the
// label field of a boot sector that has one.

#include "image/volume_label.h"

#include "image/directory_entries.h"
#include "image/fat_volume.h"

#include "image/short_name.h"

#include "platform/code_page.h"
#include "platform/host_file_time.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Long-name pieces carry exactly 0x0F, which includes the label bit; they belong to the
// names of root files and stay.
bool isRealLabel(const uint8_t* entry) {
    return entry[0] != 0xE5 && (entry[11] & attributeVolumeLabel) && entry[11] != attributeLongName;
}

} // namespace

Result labelFromText(const std::string& text, char* label) {
    std::memset(label, ' ', 11);
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.pop_back();
    if (!trimmed.empty() && trimmed[0] == ' ')
        return {Failure::badName, "a label can't start with a blank"};
    std::vector<ImageCharacter> characters = upperImageCharacters(trimmed);
    if (characters.size() > 11) return {Failure::badName, "a label holds at most 11 characters"};
    for (size_t i = 0; i < characters.size(); ++i) {
        const ImageCharacter& c = characters[i];
        // Blanks may stand inside a label; everything else follows the short-name rule.
        if (!c.mapped)
            return {Failure::badName, "the code page has no character for one in the label"};
        if (!c.isSpace && !isShortNameByte(c.byte)) {
            auto value = static_cast<unsigned char>(c.byte);
            if (value < 0x20 || value == 0x7F)
                return {Failure::badName, "a label can't hold control characters"};
            return {Failure::badName, std::string("a label can't hold \"") + c.byte + "\""};
        }
        label[i] = c.byte;
    }
    // A first byte of 0xE5 would mark the entry deleted; it is held as 0x05.
    if (static_cast<unsigned char>(label[0]) == 0xE5) label[0] = 0x05;
    return {};
}

std::string labelBytesOf(const std::string& stored) {
    std::string bytes = stored.substr(0, std::min<size_t>(stored.size(), 11));
    bytes.resize(std::strlen(bytes.c_str()));
    while (!bytes.empty() && bytes.back() == ' ')
        bytes.pop_back();
    if (!bytes.empty() && bytes[0] == 0x05) bytes[0] = char(0xE5);
    return bytes;
}

Result setLabel(FatVolume& volume, const std::string& text) {
    char newLabel[12];
    newLabel[11] = 0;
    if (Result valid = labelFromText(text, newLabel); !valid) return valid;
    bool removing = std::memcmp(newLabel, "           ", 11) == 0;
    if (Result mounted = volume.mountForChange(); !mounted) return mounted;

    const uint32_t rootEntryCount = volume.geometry().rootEntries;
    const uint32_t rootOffset = volume.geometry().rootOffset;
    uint32_t rootBytes = rootEntryCount * directoryEntryBytes;
    std::unique_ptr<uint8_t[]> root(new (std::nothrow) uint8_t[rootBytes + 1]());
    std::unique_ptr<uint8_t[]> original(new (std::nothrow) uint8_t[rootBytes + 1]());
    if (!root || !original) return Failure::noMemory;
    if (!volume.readBytes(rootOffset, rootBytes, root.get())) return Failure::imageReadFailed;
    std::memcpy(original.get(), root.get(), rootBytes);
    for (uint32_t i = 0; i < rootEntryCount && root[i * directoryEntryBytes] != 0; ++i) {
        uint8_t* entry = &root[i * directoryEntryBytes];
        if (isRealLabel(entry)) entry[0] = 0xE5;
    }

    if (!removing) {
        SlotPlace place = placeInSlots(root.get(), rootEntryCount, 1);
        // No free slot (a full root, or entries in use past its end marker): nothing is
        // written.
        if (!place.found) return noPlaceCause(place);
        uint8_t entry[directoryEntryBytes] = {};
        std::memcpy(entry, newLabel, 11);
        entry[11] = attributeVolumeLabel;
        uint16_t date = 0, time = 0;
        dosDateTimeNow(date, time);
        writeLe16(entry + 22, time);
        writeLe16(entry + 24, date);
        putInSlots(root.get(), rootEntryCount, place, entry, 1);
    }

    // The label in memory changes only with the image, so the label box never shows
    // what the image does not hold.
    if (!volume.writeBytes(rootOffset, rootBytes, root.get())) {
        volume.writeBytes(rootOffset, rootBytes, original.get());
        return {Failure::imageWriteFailed, "the root directory can't be written"};
    }
    // A boot sector with the extended signature repeats the label; checkers want the two
    // to agree. Without the signature those bytes may be boot code and stay as they are.
    // If that copy can't be written, the root goes back as it was: the two never differ.
    uint8_t signature = 0;
    if (!volume.readBytes(38, 1, &signature)) {
        volume.writeBytes(rootOffset, rootBytes, original.get());
        return {Failure::imageReadFailed, "the boot sector can't be read"};
    }
    if (signature == 0x29) {
        // Only a directory entry holds a first 0xE5 as 0x05 (0xE5 there marks a deleted
        // entry); the boot sector keeps the label's own byte.
        char bootLabel[11];
        std::memcpy(bootLabel, removing ? "NO NAME    " : newLabel, 11);
        if (static_cast<unsigned char>(bootLabel[0]) == 0x05) bootLabel[0] = char(0xE5);
        if (!volume.writeBytes(43, 11, bootLabel)) {
            volume.writeBytes(rootOffset, rootBytes, original.get());
            return {Failure::imageWriteFailed, "the boot sector can't be written"};
        }
    }
    volume.tree().setLabel(removing ? std::nullopt
                                    : std::optional<std::string>(std::string(newLabel, 11)));
    return {};
}
