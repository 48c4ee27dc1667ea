// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/image_summary.h"

#include "image/cluster_chain.h"
#include "image/fat_volume.h"
#include "image/on_disk.h"
#include "image/volume_label.h"
#include "platform/checksum.h"
#include "platform/code_page.h"

#include <cstdio>

namespace {

// Only an exact byte count takes a name from the table. Other sizes are divided by 1024 with the
// remainder dropped, so 737280 bytes give "720K".
std::string layoutName(uint64_t bytes) {
    static const struct {
        uint64_t bytes;
        const char* name;
    } named[] = {{1228800, "1.2M"}, {1474560, "1.44M"}, {2949120, "2.88M"}};
    for (const auto& n : named)
        if (n.bytes == bytes) return n.name;
    return std::to_string(bytes / 1024) + "K";
}

// Image text, trailing blanks dropped, as UTF-8 safe to show; nothing when blank.
std::optional<std::string> trimmedText(const uint8_t* bytes, size_t length) {
    while (length > 0 && (bytes[length - 1] == ' ' || bytes[length - 1] == 0))
        --length;
    if (length == 0) return std::nullopt;
    return imageTextToDisplay(reinterpret_cast<const char*>(bytes), length);
}

// Leaves every field as it was when the geometry came from the media byte or the sector can't be
// read.
void readBootSectorNames(FatVolume& volume, ImageSummary& summary) {
    uint8_t sector[512];
    if (volume.geometry().boot.fromMediaByte || !volume.readBytes(0, sizeof sector, sector)) return;
    summary.oemName = trimmedText(sector + 3, 8);
    summary.serial = volumeSerialText(sector);
    // The label field is read only when byte 38 holds the extended signature 0x29, and never over
    // a label already found. Trimming comes first, so the padded placeholder "NO NAME    " is
    // recognised and dropped.
    if (sector[38] == 0x29 && !summary.label) {
        std::optional<std::string> label = trimmedText(sector + 43, 11);
        if (label && *label != "NO NAME") summary.label = label;
    }
}

// An empty file gets the digest of no bytes, whatever its chain looks like. A broken chain or a
// failed read gives nothing, never the digest of part of a file.
std::optional<std::string> fileSha256(FatVolume& volume, const CheckedEntry& entry) {
    Sha256 sum;
    if (entry.size == 0) return sum.hexDigest();
    if (!entry.chainIntact) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = readChain(volume, entry.startCluster, entry.size);
    if (!bytes) return std::nullopt;
    sum.update(bytes->data(), bytes->size());
    return sum.hexDigest();
}

} // namespace

Result summarizeImage(FatVolume& volume, bool withFiles, ImageSummary& summary) {
    summary = {};
    VolumeCheck check;
    if (Result checked = checkVolume(volume, check); !checked) return checked;
    const VolumeGeometry& geometry = volume.geometry();
    const BootSector& boot = geometry.boot;
    // Widened before multiplying, so the product is not cut to 32 bits.
    summary.layout = layoutName(uint64_t(boot.totalSectors) * boot.bytesPerSector);
    summary.heads = boot.heads;
    summary.sectorsPerTrack = boot.sectorsPerTrack;
    uint32_t trackSectors = uint32_t(boot.sectorsPerTrack) * boot.heads;
    // A partial last cylinder is dropped: 2880 sectors at 18 per track and 2 heads give 80. Zero
    // heads or sectors per track give 0 instead of a division by zero.
    summary.cylinders = trackSectors ? boot.totalSectors / trackSectors : 0;
    if (check.label) {
        // The entry's bytes as the label holds them: a first 0x05 stands for 0xE5.
        std::string bytes = labelBytesOf(*check.label);
        if (!bytes.empty()) summary.label = imageTextToDisplay(bytes.data(), bytes.size());
    }
    // Has to follow the root label above, because it fills the label only while that is unset.
    readBootSectorNames(volume, summary);
    summary.files = check.files;
    summary.directories = check.directories;
    uint64_t total = uint64_t(geometry.dataClusters) * geometry.clusterBytes;
    summary.bytesFree = volume.freeBytes();
    // Unsigned subtraction would wrap if more bytes were free than the clusters hold, so that case
    // counts as 0.
    summary.bytesUsed = total > summary.bytesFree ? total - summary.bytesFree : 0;
    if (withFiles) {
        for (const CheckedEntry& entry : check.entries) {
            if (entry.isDirectory) continue;
            summary.fileRecords.push_back({entry.path, entry.longPath, entry.size, entry.date,
                                           entry.time, entry.attributes,
                                           fileSha256(volume, entry)});
        }
    }
    summary.findings = std::move(check.findings);
    return Result::ok();
}
