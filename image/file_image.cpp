// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/file_image.h"

#include "image/on_disk.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace {

// How long a change waits for another command to finish with the image.
constexpr int changeLockWaitMilliseconds = 2000;

} // namespace

// Opens the file and records its size and time as the state later reads are checked against.
// Without forChange the first successful open is used, no lock is taken and locked stays false.
// Clearing comes first, so a failed attach also drops the image held before.
bool FileImage::attach(const std::string& path, bool forChange) {
    clear();
    // clear() leaves the last failure text in place, so it is emptied here.
    whyNotAttached.clear();
    // A save by another command puts a new file at the name: the lock taken on the old
    // one is then no lock on the image, which is opened again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        file.emplace(path);
        if (!file->isOpen()) {
            whyNotAttached = file->failure();
            file.reset();
            return false;
        }
        if (!forChange) break;
        pid_t holder = 0;
        if (!file->lockForChange(changeLockWaitMilliseconds, holder)) {
            whyNotAttached = holder ? "the image is in use by process " + std::to_string(holder)
                                    : "the image is in use by another program";
            file.reset();
            return false;
        }
        // The name is looked up only once the lock is held: equal device and inode numbers show
        // that the path still leads to the locked file.
        struct stat named;
        HostFileIdentity opened;
        if (::stat(path.c_str(), &named) == 0 && file->identity(opened) &&
            opened.device == named.st_dev && opened.inode == named.st_ino) {
            locked = true;
            break;
        }
        file.reset();
    }
    // No file is left here when all ten attempts found the name leading elsewhere. identity() also
    // fills attached, which supplies the length and time below.
    if (!file || (forChange && !locked) || !file->identity(attached)) {
        whyNotAttached = "it keeps being replaced by another program";
        file.reset();
        locked = false;
        return false;
    }
    filePath = path;
    fileLength = attached.size;
    fileModified = attached.modified;
    startImageAt(0);
    return true;
}

uint64_t FileImage::changedEnd() const {
    // The result counts whole blocks: a single byte written at 5000 gives 8192.
    for (size_t index = changed.size(); index > 0; --index)
        if (changed[index - 1]) return uint64_t(index) * changedBlockBytes;
    return 0;
}

ssize_t FileImage::readFileAt(uint64_t offset, void* buffer, size_t length) {
    // The offset counts from the file's start, so the header is not added, and changed blocks are
    // not looked at.
    return file ? file->readAt(offset, buffer, length) : -1;
}

void FileImage::startImageAt(uint32_t headerLength) {
    header = headerLength;
    fileBytes = fileLength > header ? fileLength - header : 0;
    // The cached block was numbered from the previous start, so it can't serve the new one.
    blockIndex = UINT64_MAX;
}

bool FileImage::loadBlock(uint64_t index) {
    if (index == blockIndex) return true;
    if (!block) block.reset(new (std::nothrow) uint8_t[blockBytes]);
    if (!block || !file) return false;
    uint64_t start = index * blockBytes;
    // The index must lie below the end of fileBytes, or the subtraction wraps; readFromFile checks
    // that first. With 20000 bytes, block 1 starts at 16384 and wants 3616.
    uint32_t wanted = uint32_t(std::min<uint64_t>(blockBytes, fileBytes - start));
    ssize_t got = file->readAt(header + start, block.get(), wanted);
    // Fewer bytes than the file held when it was opened: it changed under us.
    if (got != ssize_t(wanted)) {
        // The failed read may have overwritten part of the buffer, so the block cached before is
        // forgotten too.
        blockIndex = UINT64_MAX;
        return false;
    }
    blockIndex = index;
    blockFilled = wanted;
    return true;
}

bool FileImage::readFromFile(uint64_t position, uint64_t length, uint8_t* out) {
    uint64_t end = position + length;
    while (position < end) {
        if (position >= fileBytes) {
            // Reached at once for a position past the file's end, or on a later pass once the
            // file's part is copied.
            std::memset(out, unwrittenByte, size_t(end - position));
            return true;
        }
        // A read of a block or more (a save) goes straight to the caller's buffer.
        uint64_t direct = std::min(end, fileBytes) - position;
        if (direct >= blockBytes) {
            if (!file || file->readAt(header + position, out, size_t(direct)) != ssize_t(direct))
                return false;
            out += direct;
            position += direct;
            continue;
        }
        uint64_t index = position / blockBytes;
        if (!loadBlock(index)) return false;
        uint32_t inBlock = uint32_t(position - index * blockBytes);
        // blockFilled keeps a short last block from being read past its filled part; the next pass
        // then fills in the rest.
        uint32_t piece = uint32_t(std::min<uint64_t>(blockFilled - inBlock, end - position));
        std::memcpy(out, block.get() + inBlock, piece);
        out += piece;
        position += piece;
    }
    return true;
}

bool FileImage::readBytes(uint32_t offset, uint32_t length, void* buffer) {
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t position = offset;
    uint64_t end = position + length;
    while (position < end) {
        // The run of blocks that all come from the same place: memory or the file.
        uint64_t index = position / changedBlockBytes;
        bool inMemory = index < changed.size() && changed[index];
        // Reading 10000 bytes at 5000 with only block 2 changed takes 3192 bytes from the file,
        // 4096 from memory and 2712 from the file.
        uint64_t runEnd = (index + 1) * changedBlockBytes;
        while (runEnd < end) {
            uint64_t next = runEnd / changedBlockBytes;
            if ((next < changed.size() && changed[next]) != inMemory) break;
            runEnd += changedBlockBytes;
        }
        uint64_t piece = std::min(runEnd, end) - position;
        if (!inMemory) {
            if (!readFromFile(position, piece, out)) return false;
        } else {
            // Changed blocks are separate allocations, so a run of them is still copied block by
            // block.
            for (uint64_t at = position; at < position + piece;) {
                uint64_t inBlock = at % changedBlockBytes;
                uint64_t part = std::min(changedBlockBytes - inBlock, position + piece - at);
                std::memcpy(out + (at - position), changed[at / changedBlockBytes].get() + inBlock,
                            size_t(part));
                at += part;
            }
        }
        out += piece;
        position += piece;
    }
    return true;
}

uint8_t* FileImage::changedBlock(uint64_t index) {
    if (index < changed.size() && changed[index]) return changed[index].get();
    try {
        // The added entries are null, which counts as unchanged, so a failure further down leaves
        // the contents as they were.
        if (index >= changed.size()) changed.resize(size_t(index + 1));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[changedBlockBytes]);
    if (!copy || !readFromFile(index * changedBlockBytes, changedBlockBytes, copy.get()))
        return nullptr;
    // Stored only once completely filled, so a failed read never leaves a partial block in the
    // list.
    changed[index] = std::move(copy);
    return changed[index].get();
}

bool FileImage::writeBytes(uint32_t offset, uint32_t length, const void* buffer) {
    if (!file) return false;
    // Returns before any block is copied, so an empty write does not make isChanged() true.
    if (length == 0) return true;
    uint64_t end = uint64_t(offset) + length;
    // Every block is copied before any byte changes, so that a failure changes nothing
    // (a copy holds the file's own bytes).
    for (uint64_t index = offset / changedBlockBytes; index * changedBlockBytes < end; ++index)
        if (!changedBlock(index)) return false;
    auto* in = static_cast<const uint8_t*>(buffer);
    // The loop above made every block used here. Writing 6000 bytes at 3000 copies 1096, 4096 and
    // 808.
    for (uint64_t position = offset; position < end;) {
        uint64_t inBlock = position % changedBlockBytes;
        uint64_t piece = std::min(changedBlockBytes - inBlock, end - position);
        std::memcpy(changed[position / changedBlockBytes].get() + inBlock, in, size_t(piece));
        in += piece;
        position += piece;
    }
    // A write inside the image leaves its size alone; one past the end extends it.
    if (end > size()) setSize(uint32_t(end));
    return true;
}

uint8_t* FileImage::storageAt(uint32_t, uint32_t, uint32_t& room) {
    // No direct storage is offered: bytes stored through such a pointer would bypass the changed
    // blocks. readInto takes the null as a failure, so this class is filled through attach.
    room = 0;
    return nullptr;
}

bool FileImage::isChanged() const {
    return std::any_of(changed.begin(), changed.end(),
                       [](const auto& block) { return bool(block); });
}

Result FileImage::checkSource() {
    // The saving functions call this after their last read and before the commit, so a file
    // altered midway is not saved as a mix.
    uint64_t length = 0;
    timespec modified{};
    if (!file || !file->lengthAndTime(length, modified))
        return {Failure::hostReadFailed, "it can no longer be read"};
    if (length != fileLength || modified.tv_sec != fileModified.tv_sec ||
        modified.tv_nsec != fileModified.tv_nsec)
        return {Failure::hostReadFailed, "it was changed since it was opened"};
    return Result::ok();
}

void FileImage::clear() {
    FatVolume::clear();
    file.reset();
    filePath.clear();
    attached = {};
    locked = false;
    fileLength = 0;
    fileModified = {};
    header = 0;
    fileBytes = 0;
    // Marks the cache as empty; the buffer itself is kept for the next image.
    blockIndex = UINT64_MAX;
    blockFilled = 0;
    changed.clear();
    changed.shrink_to_fit();
}
