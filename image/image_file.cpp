// Loading and saving image files.

#include "image/image_file.h"

#include "image/fat_volume.h"
#include "platform/host_file.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr uint32_t searchBytes = 1536;
constexpr uint32_t maxHeaderLength = 1023;
constexpr uint32_t blockBytes = 32768;

bool looksLikeBootSector(const uint8_t* sector) {
    return sector[0] == 0xEB && sector[510] == 0x55 && sector[511] == 0xAA &&
           readLe16(sector + 11) == 512 && readLe16(sector + 26) <= 2;
}

}  // namespace

uint32_t findBootSector(const std::string& path, uint32_t& headerLength) {
    HostFileReader file(path);
    if (!file.isOpen()) return 0;
    uint8_t start[searchBytes];
    // Files shorter than 1536 bytes are never images.
    if (file.read(start, searchBytes) != ssize_t(searchBytes)) return 0;
    for (uint32_t offset = 0; offset <= maxHeaderLength; ++offset) {
        if (looksLikeBootSector(start + offset)) {
            headerLength = offset;
            return 1;
        }
    }
    return 0;
}

uint32_t loadImageFile(FatVolume& volume, const std::string& path) {
    volume.clear();
    uint32_t headerLength = 0;
    if (!findBootSector(path, headerLength)) return 0;
    HostFileReader file(path);
    if (!file.isOpen()) return 0;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[blockBytes]);
    if (!block) return 0;

    bool ok = file.seek(headerLength);
    uint64_t position = 0;
    ssize_t got = ok ? file.read(block.get(), blockBytes) : 0;
    if (got < 62 || readLe16(block.get() + 11) != 512) ok = false;
    uint32_t diskBytes = ok ? uint32_t(readLe16(block.get() + 19)) * 512 : 0;
    // Bytes past the end of the disk are never saved or written to a floppy, so a long
    // file is stored only up to the block that holds the disk's last byte.
    while (ok && got > 0 && position < diskBytes) {
        if (!volume.writeBytes(uint32_t(position), uint32_t(got), block.get())) ok = false;
        position += uint64_t(got);
        if (ok) got = file.read(block.get(), blockBytes);
    }
    if (got < 0) ok = false;  // a read error is no short file

    volume.imageSize = diskBytes;
    if (ok) {
        uint32_t end = volume.usedDataEnd();
        // The file must supply every byte up to the end of the last allocated cluster.
        ok = end != 0 && position >= end;
    }
    if (!ok) volume.clear();
    volume.imagePresent = ok;
    return ok;
}

uint32_t truncatedImageLength(FatVolume& volume) {
    uint32_t end = volume.usedDataEnd();
    if (end == 0) return 0;
    uint32_t cylinderBytes =
        uint32_t(readLe16(volume.bootParams + 24)) * readLe16(volume.bootParams + 26) * 512;
    // Without a usable geometry there are no cylinders to round to.
    if (cylinderBytes == 0) return end;
    uint64_t rounded = (uint64_t(end) + cylinderBytes - 1) / cylinderBytes * cylinderBytes;
    return uint32_t(std::min<uint64_t>(rounded, std::max(end, volume.imageSize)));
}

uint32_t saveImageFile(FatVolume& volume, const std::string& path, uint32_t truncate) {
    if (!volume.imagePresent) return 0;
    uint32_t total = volume.imageSize;
    // A FAT that can't be decoded gives no truncated length: the whole image is saved.
    if (truncate) {
        uint32_t length = truncatedImageLength(volume);
        if (length != 0) total = length;
    }
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[blockBytes]);
    if (!block) return 0;
    AtomicFileWriter file(path);
    if (!file.isOpen()) return 0;
    for (uint32_t position = 0; position < total;) {
        uint32_t n = std::min(total - position, blockBytes);
        volume.readBytes(position, n, block.get());
        if (!file.write(block.get(), n)) return 0;
        position += n;
    }
    return file.commit();
}
