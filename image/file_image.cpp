#include "image/file_image.h"

#include "image/on_disk.h"

#include <algorithm>
#include <cstring>
#include <new>

bool FileImage::attach(const std::string& path) {
    clear();
    file.emplace(path);
    if (!file->isOpen() || !file->length(fileLength)) {
        file.reset();
        return false;
    }
    startImageAt(0);
    return true;
}

ssize_t FileImage::readFileAt(uint64_t offset, void* buffer, size_t length) {
    return file ? file->readAt(offset, buffer, length) : -1;
}

void FileImage::startImageAt(uint32_t headerLength) {
    header = headerLength;
    fileBytes = fileLength > header ? fileLength - header : 0;
    blockIndex = UINT64_MAX;
}

bool FileImage::loadBlock(uint64_t index) {
    if (index == blockIndex) return true;
    if (!block) block.reset(new (std::nothrow) uint8_t[blockBytes]);
    if (!block || !file) return false;
    uint64_t start = index * blockBytes;
    uint32_t wanted = uint32_t(std::min<uint64_t>(blockBytes, fileBytes - start));
    ssize_t got = file->readAt(header + start, block.get(), wanted);
    // Fewer bytes than the file held when it was opened: it changed under us.
    if (got != ssize_t(wanted)) {
        blockIndex = UINT64_MAX;
        return false;
    }
    blockIndex = index;
    blockFilled = wanted;
    return true;
}

bool FileImage::readBytes(uint32_t offset, uint32_t length, void* buffer) {
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t position = offset;
    uint64_t end = position + length;
    while (position < end) {
        if (position >= fileBytes) {
            std::memset(out, unwrittenByte, size_t(end - position));
            return true;
        }
        uint64_t index = position / blockBytes;
        if (!loadBlock(index)) return false;
        uint32_t inBlock = uint32_t(position - index * blockBytes);
        uint32_t piece = uint32_t(std::min<uint64_t>(blockFilled - inBlock, end - position));
        std::memcpy(out, block.get() + inBlock, piece);
        out += piece;
        position += piece;
    }
    return true;
}

bool FileImage::writeBytes(uint32_t, uint32_t, const void*) { return false; }

uint8_t* FileImage::storageAt(uint32_t, uint32_t, uint32_t& room) {
    room = 0;
    return nullptr;
}

void FileImage::clear() {
    FatVolume::clear();
    file.reset();
    fileLength = 0;
    header = 0;
    fileBytes = 0;
    blockIndex = UINT64_MAX;
    blockFilled = 0;
}
