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

} // namespace

Result injectFile(FatVolume& volume, const std::string& hostPath, bool longNames) {
    Result mounted = volume.mountForChange();
    if (!mounted) return mounted;
    // Opened without waiting, so that a pipe can't hang the program; only regular files
    // are taken.
    errno = 0;
    OpenHostFile host(hostPath);
    struct stat info;
    if (host.fd < 0 || fstat(host.fd, &info) != 0) return hostReadFailure(errno);
    if (!S_ISREG(info.st_mode)) return {Failure::hostReadFailed, "it is no regular file"};
    // A file over 4 GB would pass the room check with the low bits of its size.
    if (uint64_t(info.st_size) > 0xFFFFFFFFu) return Failure::diskFull;
    uint32_t size = uint32_t(info.st_size);
    // The directory is read once, for the room check and the entry's write.
    CurrentDirectory directory;
    if (Result room = roomFor(volume, size, 1, directory); !room) return room;

    // An existing file is never replaced.
    EntryName name;
    Result named = chooseEntryName(volume.tree(), hostPath, longNames, name);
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

    // The whole file is read before the image is touched, so a short read leaves the
    // image exactly as it was. It fits in memory: the room check bounds it by the disk.
    std::vector<uint8_t> data;
    try {
        data.resize(size_t(size) + 1);
    } catch (const std::bad_alloc&) {
        return Failure::noMemory;
    }
    // (O_NONBLOCK, kept from the open, changes nothing for a regular file.)
    errno = 0;
    if (readFromDescriptor(host.fd, data.data(), size) != ssize_t(size))
        return hostReadFailure(errno);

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
    return finishNewEntry(volume, status, entries.data(), entryCount, std::move(node), &directory);
}
