// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz_support.h"

#include "floppy/sector_map.h"
#include "image/on_disk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Empty until the first fuzzScratchFolder call creates the folder; every later call returns this
// same path.
std::string scratch;

void removeScratch() {
    // A check can fail before a folder has been made, and then there is nothing to remove.
    if (!scratch.empty()) removeTree(scratch);
}

} // namespace

const std::string& fuzzScratchFolder() {
    if (scratch.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        // A relative TMPDIR is passed over for /tmp, so the path stays good whatever the working
        // directory.
        std::string pattern =
            std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/quorvane-fuzz.XXXXXX";
        // mkdtemp overwrites the X's in place, so pattern holds the real name only after this
        // call.
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        scratch = pattern;
        std::atexit(removeScratch);
    }
    return scratch;
}

void writeWholeFile(const std::string& path, const uint8_t* data, size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0, path);
    size_t done = 0;
    while (done < size) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; size 0
        // skips it and leaves an empty file.
        ssize_t wrote = ::write(fd, data + done, size - done);
        FUZZ_CHECK(wrote > 0, path);
        done += size_t(wrote);
    }
    ::close(fd);
}

void removeTree(const std::string& path) {
    struct stat info;
    // lstat doesn't follow a symbolic link, so a link is unlinked itself and what it points to
    // stays.
    if (::lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        if (DIR* folder = ::opendir(path.c_str())) {
            while (dirent* entry = ::readdir(folder)) {
                std::string name = entry->d_name;
                // Following "." would recurse without end, and ".." would climb out of the tree.
                if (name != "." && name != "..") removeTree(path + "/" + name);
            }
            ::closedir(folder);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

namespace {

// The length of a disk starting with these bytes, as its boot sector gives it (the total
// sector count) up to a 2.88 MB disk, and never shorter than the bytes; their own length
// when the boot sector gives none.
uint32_t floppyDiskLength(const std::vector<uint8_t>& start) {
    constexpr uint64_t largest = 2880 * 1024;
    uint32_t sectors = 0;
    // The 32-bit count ends at byte 35, so fewer than 36 bytes give no count.
    if (start.size() >= 36) {
        // Little-endian: 0x40, 0x0B gives 0x0B40 = 2880 sectors, or 1474560 bytes. A zero here
        // defers to the 32-bit count.
        sectors = uint32_t(start[19] | start[20] << 8);
        if (sectors == 0)
            sectors =
                uint32_t(start[32] | start[33] << 8 | start[34] << 16 | uint32_t(start[35]) << 24);
    }
    // In 32 bits, 0x800000 sectors times 512 would wrap to 0; in 64 bits it is seen to be over the
    // largest.
    const uint64_t bytes = uint64_t(sectors) * 512;
    if (bytes == 0 || bytes > largest) return uint32_t(start.size());
    return uint32_t(std::max<uint64_t>(bytes, start.size()));
}

} // namespace

void writeFuzzDisk(const std::vector<uint8_t>& start, const std::string& path,
                   std::vector<uint8_t>& disk) {
    disk.assign(floppyDiskLength(start), unwrittenByte);
    // Fits because floppyDiskLength never returns less than start.size().
    std::copy(start.begin(), start.end(), disk.begin());
    writeWholeFile(path, disk.data(), disk.size());
}

void checkSameSectors(const SectorMap& expected, const SectorMap& found, const char* what) {
    // Checked first, so that the loop asks both maps only for sectors they have.
    FUZZ_CHECK(found.sectorCount() == expected.sectorCount(),
               std::string(what) + ": " + std::to_string(expected.sectorCount()) +
                   " sectors became " + std::to_string(found.sectorCount()));
    for (uint32_t s = 0; s < expected.sectorCount(); ++s)
        FUZZ_CHECK(found.state(s) == expected.state(s),
                   std::string(what) + ": sector " + std::to_string(s) + " changed state");
}

// The first byte taken picks the length: with maxLength 64, a byte of 200 gives 200 % 65 = 5.
std::string FuzzInput::text(size_t maxLength) {
    size_t length = std::min<size_t>(byte() % (maxLength + 1), size - std::min(position, size));
    std::string result(reinterpret_cast<const char*>(data + std::min(position, size)), length);
    position += length;
    return result;
}

std::vector<uint8_t> FuzzInput::rest() {
    std::vector<uint8_t> bytes(data + std::min(position, size), data + size);
    // Everything is now consumed, so a second call returns an empty vector.
    position = size;
    return bytes;
}

void fuzzCheckFailed(const char* condition, const std::string& message, const char* file,
                     int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", file, line, condition, message.c_str());
    // abort runs no exit handler; libFuzzer saves the input from memory.
    removeScratch();
    std::abort();
}
