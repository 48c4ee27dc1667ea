// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving image files.

#include "image/image_file.h"

#include "image/boot_sector.h"
#include "image/fat_volume.h"
#include "image/file_image.h"
#include "platform/host_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint32_t searchBytes = 1536;
constexpr uint32_t maxHeaderLength = 1023;
constexpr uint32_t blockBytes = 32768;
// Saves write in larger blocks: fewer system calls for the same bytes.
constexpr uint32_t saveBlockBytes = 65536;

bool hasSignature(const uint8_t* sector) { return sector[510] == 0x55 && sector[511] == 0xAA; }

} // namespace

namespace {

// Why no boot sector was taken behind a header, when bytes there look like one: one that
// starts with a jump and ends in the signature but is damaged, or one whose parameter
// block is whole but that lacks the signature. Ok when nothing there looks like one.
Result refusedBehindHeader(const uint8_t* start) {
    Result withoutSignature;
    for (uint32_t offset = 1; offset <= maxHeaderLength; ++offset) {
        const uint8_t* sector = start + offset;
        if (sector[0] != 0xEB && sector[0] != 0xE9) continue;
        BootSector layout;
        Result decoded = decodeBootSector(sector, layout);
        std::string where = "behind a header of " + std::to_string(offset) + " bytes";
        if (hasSignature(sector) && decoded.failure == Failure::badField)
            return {Failure::badField, where + ", " + decoded.detail};
        if (!hasSignature(sector) && decoded && withoutSignature.detail.empty())
            withoutSignature = {Failure::noBootSector, "the boot sector " + where +
                                                           " lacks the 55 AA signature that one "
                                                           "behind a header must end in"};
    }
    return withoutSignature;
}

// The boot sector among the file's first bytes (see locateBootSector).
Result locateInStart(const uint8_t* start, ssize_t got, uint32_t& headerLength) {
    if (got < 0) return Failure::hostReadFailed;
    // Files shorter than 1536 bytes are never images.
    if (got != ssize_t(searchBytes))
        return {Failure::noBootSector, "the file is shorter than 1536 bytes"};
    BootSector layout;
    // The file's own start comes first: many disks carry no signature.
    Result atStart = decodeBootSector(start, layout);
    if (atStart) {
        headerLength = 0;
        return Result::ok();
    }
    // Behind a header the signature is asked for too, so that bytes of the header are
    // not taken for a boot sector.
    for (uint32_t offset = 1; offset <= maxHeaderLength; ++offset) {
        if (hasSignature(start + offset) && decodeBootSector(start + offset, layout)) {
            headerLength = offset;
            return Result::ok();
        }
    }
    if (layoutFromMediaByte(start, start + 512, layout)) {
        headerLength = 0;
        return Result::ok();
    }
    // A damaged boot sector at the start is told as one. Where the file starts with none,
    // the cause is what was found behind a header, if anything looked like a boot sector.
    if (atStart.failure != Failure::noBootSector) return atStart;
    if (Result behind = refusedBehindHeader(start); !behind) return behind;
    return {Failure::noBootSector, atStart.detail + ", and no boot sector ending in 55 AA "
                                                    "follows a header of up to 1023 bytes"};
}

// Reads the file from fileOffset on straight into the volume's storage at imageOffset,
// until the volume holds end bytes or the file ends; position tells how far it got.
Result readInto(FatVolume& volume, HostFileReader& file, uint64_t fileOffset, uint32_t imageOffset,
                uint64_t end, uint64_t& position) {
    position = imageOffset;
    while (position < end) {
        uint32_t wanted = uint32_t(std::min<uint64_t>(end - position, blockBytes));
        uint32_t room = 0;
        uint8_t* storage = volume.storageAt(uint32_t(position), wanted, room);
        if (!storage) return Failure::noMemory;
        ssize_t got = file.readAt(fileOffset + (position - imageOffset), storage, room);
        if (got < 0) return Failure::hostReadFailed; // a read error is no short file
        // Bytes the file does not hold read as never written.
        if (uint32_t(got) < room) std::memset(storage + got, unwrittenByte, room - uint32_t(got));
        position += uint64_t(got);
        if (uint32_t(got) < room) break;
    }
    return Result::ok();
}

// The disk's length as the boot sector gives it.
Result diskLength(FatVolume& volume, uint64_t& diskBytes) {
    Result geometry = volume.readGeometry();
    if (!geometry) return geometry;
    diskBytes = uint64_t(volume.geometry().boot.totalSectors) * 512;
    if (diskBytes > UINT32_MAX) return {Failure::badField, "the disk is over 4 GB"};
    return Result::ok();
}

// Sizes the volume to the disk and checks that the file, which supplied the bytes up to
// supplied, holds every byte up to the end of the last allocated cluster.
Result checkSupplied(FatVolume& volume, uint64_t diskBytes, uint64_t supplied) {
    volume.setSize(uint32_t(diskBytes));
    Result table = volume.loadFat();
    if (!table) return table;
    uint64_t position = std::min(supplied, diskBytes);
    uint32_t end = volume.usedDataEnd();
    if (end == 0 || position < end)
        return {Failure::outsideImage,
                "the file ends at byte " + std::to_string(position) + ", before the data it holds"};
    return Result::ok();
}

} // namespace

Result locateBootSector(const std::string& path, uint32_t& headerLength) {
    HostFileReader file(path);
    if (!file.isOpen()) return {Failure::hostReadFailed, file.failure()};
    uint8_t start[searchBytes];
    return locateInStart(start, file.readAt(0, start, searchBytes), headerLength);
}

uint32_t findBootSector(const std::string& path, uint32_t& headerLength) {
    return locateBootSector(path, headerLength) ? 1 : 0;
}

uint32_t loadImageFile(FatVolume& volume, const std::string& path) {
    return readImageFile(volume, path) ? 1 : 0;
}

Result readImageFile(FatVolume& volume, const std::string& path, ImageFileStart* found) {
    volume.clear();
    if (found) *found = ImageFileStart{};
    // One open and one pass: the file's start is searched for the boot sector, then the
    // file is read from it straight into the image's storage.
    HostFileReader file(path);
    if (!file.isOpen()) return {Failure::hostReadFailed, file.failure()};
    uint8_t start[searchBytes];
    uint32_t headerLength = 0;
    Result located = locateInStart(start, file.readAt(0, start, searchBytes), headerLength);
    if (!located) return located;
    if (found) *found = ImageFileStart{true, headerLength};

    // The first block holds the boot sector and the FAT's first bytes: enough for the
    // geometry, which gives the end of the disk. Bytes past it are never saved or
    // written to a floppy, so a long file is stored only up to the disk's last byte.
    uint64_t position = 0;
    Result stored = readInto(volume, file, headerLength, 0, blockBytes, position);
    uint64_t diskBytes = 0;
    if (stored) stored = diskLength(volume, diskBytes);
    if (stored && position == blockBytes && diskBytes > blockBytes)
        stored = readInto(volume, file, headerLength + uint64_t(blockBytes), blockBytes, diskBytes,
                          position);
    if (stored) stored = checkSupplied(volume, diskBytes, position);
    if (!stored) {
        volume.clear();
        return stored;
    }
    volume.markPresent();
    return stored;
}

Result readImageBytes(FatVolume& volume, const uint8_t* bytes, size_t length,
                      ImageFileStart* found) {
    volume.clear();
    if (found) *found = ImageFileStart{};
    uint32_t headerLength = 0;
    ssize_t got = ssize_t(std::min<size_t>(length, searchBytes));
    Result located = locateInStart(bytes, got, headerLength);
    if (!located) return located;
    if (found) *found = ImageFileStart{true, headerLength};
    size_t supplied = length - headerLength;
    if (supplied > UINT32_MAX || !volume.writeBytes(0, uint32_t(supplied), bytes + headerLength))
        return Failure::noMemory;
    volume.setSize(uint32_t(supplied));
    uint64_t diskBytes = 0;
    Result stored = diskLength(volume, diskBytes);
    if (stored) stored = checkSupplied(volume, diskBytes, supplied);
    if (!stored) {
        volume.clear();
        return stored;
    }
    volume.markPresent();
    return stored;
}

Result openImageFile(FileImage& volume, const std::string& path, ImageFileStart* found,
                     bool forChange) {
    volume.clear();
    if (found) *found = ImageFileStart{};
    // One open: the file stays open for every later read.
    if (!volume.attach(path, forChange)) return {Failure::hostReadFailed, volume.attachFailure()};
    uint8_t start[searchBytes];
    uint32_t headerLength = 0;
    Result located = locateInStart(start, volume.readFileAt(0, start, searchBytes), headerLength);
    if (!located) {
        volume.clear();
        return located;
    }
    if (found) *found = ImageFileStart{true, headerLength};
    volume.startImageAt(headerLength);
    uint64_t diskBytes = 0;
    Result opened = diskLength(volume, diskBytes);
    if (opened) opened = checkSupplied(volume, diskBytes, volume.fileImageBytes());
    if (!opened) {
        volume.clear();
        return opened;
    }
    volume.markPresent();
    return opened;
}

uint32_t truncatedImageLength(FatVolume& volume) {
    uint32_t end = volume.usedDataEnd();
    if (end == 0) return 0;
    uint32_t cylinderBytes =
        uint32_t(volume.geometry().boot.sectorsPerTrack) * volume.geometry().boot.heads * 512;
    // Without a usable geometry there are no cylinders to round to.
    if (cylinderBytes == 0) return end;
    uint64_t rounded = (uint64_t(end) + cylinderBytes - 1) / cylinderBytes * cylinderBytes;
    return uint32_t(std::min<uint64_t>(rounded, std::max(end, volume.size())));
}

namespace {

// Bytes an all-zero piece of this length or more is left as a hole for: the block of
// the usual host file systems.
constexpr uint32_t holeBytes = 4096;

bool allZero(const uint8_t* bytes, size_t length) {
    return length == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, length - 1) == 0);
}

// Writes the block, leaving its all-zero pieces as holes.
bool writeWithHoles(AtomicFileWriter& file, const uint8_t* bytes, uint32_t length) {
    uint32_t position = 0;
    while (position < length) {
        uint32_t piece = std::min(holeBytes, length - position);
        bool zero = allZero(bytes + position, piece);
        // The run of pieces alike, handed over in one call.
        uint32_t end = position + piece;
        while (end < length) {
            uint32_t next = std::min(holeBytes, length - end);
            if (allZero(bytes + end, next) != zero) break;
            end += next;
        }
        bool done = zero ? file.skip(end - position) : file.write(bytes + position, end - position);
        if (!done) return false;
        position = end;
    }
    return true;
}

} // namespace

Result writeImageFile(FatVolume& volume, const std::string& path, uint32_t truncate,
                      AtomicWriteOptions options) {
    if (!volume.isPresent()) return {Failure::imageReadFailed, "no image is loaded"};
    uint32_t total = volume.size();
    // A FAT that can't be decoded gives no truncated length: the whole image is saved.
    if (truncate) {
        uint32_t length = truncatedImageLength(volume);
        if (length != 0) total = length;
    }
    AtomicFileWriter file(path, std::move(options));
    if (!file.isOpen()) return {Failure::hostWriteFailed, file.failure()};
    if (Result written = writeVolumeBytes(volume, file, total); !written) return written;
    if (!file.commit()) return {Failure::hostWriteFailed, file.failure()};
    return Result::ok();
}

Result writeVolumeBytes(FatVolume& volume, AtomicFileWriter& file, uint32_t total) {
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[saveBlockBytes]);
    if (!block) return Failure::noMemory;
    for (uint32_t position = 0; position < total;) {
        uint32_t n = std::min(total - position, saveBlockBytes);
        // A block the image can't supply is no saved image.
        if (!volume.readBytes(position, n, block.get())) {
            Result source = volume.checkSource();
            return source ? Result(Failure::imageReadFailed) : source;
        }
        if (!writeWithHoles(file, block.get(), n))
            return {Failure::hostWriteFailed, file.failure()};
        position += n;
    }
    // Bytes read from a file that changed meanwhile are no image.
    return volume.checkSource();
}

namespace {

// Copies the file's own bytes from offset to end into the new file.
Result copyFileBytes(FileImage& image, AtomicFileWriter& file, uint8_t* block, uint64_t offset,
                     uint64_t end) {
    while (offset < end) {
        size_t n = size_t(std::min<uint64_t>(end - offset, saveBlockBytes));
        if (image.readFileAt(offset, block, n) != ssize_t(n)) {
            Result source = image.checkSource();
            return source ? Result(Failure::hostReadFailed, "it can no longer be read") : source;
        }
        if (!writeWithHoles(file, block, uint32_t(n)))
            return {Failure::hostWriteFailed, file.failure()};
        offset += n;
    }
    return Result::ok();
}

} // namespace

Result writeChangedImageFile(FileImage& image, AtomicWriteOptions options) {
    if (!image.isPresent() || !image.isLockedForChange())
        return {Failure::imageReadFailed, "the image was not opened for a change"};
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[saveBlockBytes]);
    if (!block) return Failure::noMemory;
    options.lockedOriginal = image.attachedFile();
    AtomicFileWriter file(image.attachedPath(), std::move(options));
    if (!file.isOpen()) return {Failure::hostWriteFailed, file.failure()};

    // The file's layout, kept: the header, the volume (as long as the file held it, or
    // as far as the change wrote past its end), then whatever the file held past the
    // volume.
    uint64_t header = image.headerBytes();
    uint64_t held = image.fileImageBytes();
    uint64_t volumeEnd = std::min<uint64_t>(image.size(), std::max(held, image.changedEnd()));
    Result copied = copyFileBytes(image, file, block.get(), 0, header);
    for (uint64_t position = 0; copied && position < volumeEnd;) {
        uint32_t n = uint32_t(std::min<uint64_t>(volumeEnd - position, saveBlockBytes));
        if (!image.readBytes(uint32_t(position), n, block.get())) {
            Result source = image.checkSource();
            return source ? Result(Failure::imageReadFailed) : source;
        }
        if (!writeWithHoles(file, block.get(), n))
            return {Failure::hostWriteFailed, file.failure()};
        position += n;
    }
    if (copied && held > image.size())
        copied = copyFileBytes(image, file, block.get(), header + image.size(), header + held);
    if (!copied) return copied;
    if (Result source = image.checkSource(); !source) return source;
    if (!file.commit()) return {Failure::hostWriteFailed, file.failure()};
    return Result::ok();
}

uint32_t saveImageFile(FatVolume& volume, const std::string& path, uint32_t truncate) {
    return writeImageFile(volume, path, truncate) ? 1 : 0;
}
