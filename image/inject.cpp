// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/inject.h"

#include "image/cluster_chain.h"
#include "image/directory_entries.h"
#include "image/directory_tree.h"
#include "image/fat_volume.h"
#include "image/long_name.h"
#include "image/short_name.h"
#include "platform/dos_time.h"
#include "platform/host_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// An open host file, closed when it goes.
struct OpenHostFile {
    int fd;
    explicit OpenHostFile(const std::string& path)
        : fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~OpenHostFile() {
        if (fd >= 0) ::close(fd);
    }
};

Result hostReadFailure(int cause) {
    return {Failure::hostReadFailed, cause ? std::strerror(cause) : std::string()};
}

std::function<void()> readHook;

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Every byte of the open host file, read to its end: the size the system gives is not
// to be trusted (files of /proc say 0), and the file may change while it is read. A file
// that is not the same before and after (size, time of last change), or that gives more
// or fewer bytes than its size said, is refused: what would be stored is no state the
// file ever had. More than limit bytes (what the image could ever hold) is no room.
Result readWholeHostFile(int fd, const struct stat& before, uint64_t limit,
                         std::vector<uint8_t>& data) {
    // The first read asks for one byte more than the size said, so that a file that
    // keeps to its size is read in one go, into storage of its own size.
    constexpr size_t block = 64 * 1024;
    size_t ask =
        size_t(std::min<uint64_t>(uint64_t(std::max<off_t>(before.st_size, 0)), limit)) + 1;
    data.clear();
    while (true) {
        size_t done = data.size();
        try {
            data.resize(done + ask);
        } catch (const std::bad_alloc&) {
            return Failure::noMemory;
        }
        errno = 0;
        ssize_t got = readFromDescriptor(fd, data.data() + done, ask);
        if (got < 0) return hostReadFailure(errno);
        data.resize(done + size_t(got));
        if (data.size() > limit) return Failure::diskFull;
        if (size_t(got) < ask) break;
        ask = block;
    }
    if (readHook) readHook();
    struct stat after;
    if (fstat(fd, &after) != 0) return hostReadFailure(errno);
    bool changed = after.st_size != before.st_size || !sameTime(after.st_mtim, before.st_mtim) ||
                   !sameTime(after.st_ctim, before.st_ctim);
    // A size of 0 is what files of /proc and /sys give whatever they hold: only then are
    // the bytes read taken as the file's size.
    if (!changed && before.st_size != 0 && uint64_t(before.st_size) != data.size()) changed = true;
    if (changed)
        return {Failure::hostReadFailed, "it changed while it was read (" +
                                             std::to_string(before.st_size) + " bytes at first, " +
                                             std::to_string(data.size()) + " read, " +
                                             std::to_string(after.st_size) + " bytes after)"};
    return Result::ok();
}

} // namespace

void setInjectReadHook(std::function<void()> hook) { readHook = std::move(hook); }

Result injectFile(FatVolume& volume, const std::string& hostPath, bool longNames,
                  EntryName* chosen) {
    return Injection(volume, longNames).add(hostPath, chosen);
}

bool Injection::keptIsCurrent() const {
    const DirectoryTree& tree = volume.tree();
    return names && tree.isLoaded() && &tree.current() == keptNodes &&
           tree.current().size() == names->size();
}

void Injection::forget() {
    directory = CurrentDirectory();
    names.reset();
    keptNodes = nullptr;
}

Result Injection::add(const std::string& hostPath, EntryName* chosen) {
    Result mounted = volume.mountForChange();
    if (!mounted) return mounted;
    // Opened without waiting, so that a pipe can't hang the program; only regular files
    // are taken.
    errno = 0;
    OpenHostFile host(hostPath);
    struct stat info;
    if (host.fd < 0 || fstat(host.fd, &info) != 0) return hostReadFailure(errno);
    if (!S_ISREG(info.st_mode)) return {Failure::hostReadFailed, "it is no regular file"};
    // What the image could hold at most: a larger file is refused before it is read (a
    // file over 4 GB would pass the room check with the low bits of its size).
    const uint64_t mostBytes =
        uint64_t(volume.geometry().dataClusters) * volume.geometry().clusterBytes;
    if (uint64_t(info.st_size) > mostBytes) return Failure::diskFull;
    // The directory is read once, for the room checks and the entry's write, and kept
    // for the files after this one.
    if (!keptIsCurrent()) forget();
    if (Result room = roomFor(volume, uint32_t(info.st_size), 1, directory); !room) return room;

    // The whole file is read before the image is touched, so a failed read leaves the
    // image exactly as it was. It fits in memory: mostBytes bounds it by the disk.
    std::vector<uint8_t> data;
    if (Result read = readWholeHostFile(host.fd, info, mostBytes, data); !read) return read;
    uint32_t size = uint32_t(data.size());
    if (size != uint64_t(info.st_size))
        if (Result room = roomFor(volume, size, 1, directory); !room) return room;

    // An existing file is never replaced.
    const DirectoryTree& tree = volume.tree();
    if (!names) {
        try {
            names = std::make_unique<DirectoryNames>(tree.current());
        } catch (const std::bad_alloc&) {
            return Failure::noMemory;
        }
        keptNodes = &tree.current();
    }
    EntryName name;
    Result named = chooseEntryName(*names, hostPath, longNames, name);
    if (!named) return named;
    std::vector<uint8_t> entries = newEntryBytes(name);
    uint8_t* entry = &entries[entries.size() - directoryEntryBytes];
    uint32_t entryCount = uint32_t(entries.size() / directoryEntryBytes);
    if (entryCount > 1)
        if (Result room = roomFor(volume, size, entryCount, directory); !room) return room;
    uint16_t date = 0, time = 0;
    timeToDosDateTime(info.st_mtime, date, time);
    writeLe16(entry + 22, time);
    writeLe16(entry + 24, date);
    writeLe32(entry + 28, size);

    // Each cluster is the lowest free one, so the file fills earlier holes first and
    // lies in ascending order. A failure anywhere puts back every byte written.
    FatTable& table = volume.fat();
    const uint32_t clusterBytes = volume.geometry().clusterBytes;
    volume.beginChange();
    std::vector<uint16_t> taken;
    Result status;
    for (uint32_t done = 0; status && done < size; done += clusterBytes) {
        uint16_t cluster = table.findFree();
        if (cluster == 0 || !table.setEntry(cluster, fatEndOfChain)) {
            status = Failure::diskFull;
            break;
        }
        if (!taken.empty()) table.setEntry(taken.back(), cluster);
        taken.push_back(cluster);
        if (!writeCluster(volume, cluster, data.data() + done, std::min(clusterBytes, size - done)))
            status = Failure::imageWriteFailed;
    }
    writeLe16(entry + 26, taken.empty() ? 0 : taken.front());
    DirNode node;
    try {
        node = nodeOfNewEntry(entry, name);
    } catch (const std::bad_alloc&) {
        status = Failure::noMemory;
    }
    Result finished =
        finishNewEntry(volume, status, entries.data(), entryCount, std::move(node), &directory);
    // A failed change was put back, but not in what is kept of the directory; a tree read
    // again (for want of memory) is of other nodes.
    bool oneMore = finished && tree.isLoaded() && &tree.current() == keptNodes &&
                   tree.current().size() == names->size() + 1;
    try {
        if (oneMore) names->added();
    } catch (const std::bad_alloc&) {
        oneMore = false;
    }
    if (!oneMore) forget();
    if (finished && chosen) *chosen = name;
    return finished;
}
