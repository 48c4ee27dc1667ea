#include "platform/host_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

HostFileReader::HostFileReader(const std::string& path) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    // A directory opens but cannot be read as an image; refuse it here.
    if (fd >= 0 && (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
        ::close(fd);
        fd = -1;
    }
}

HostFileReader::~HostFileReader() {
    if (fd >= 0) ::close(fd);
}

bool HostFileReader::seek(uint64_t offset) {
    return fd >= 0 && lseek(fd, off_t(offset), SEEK_SET) == off_t(offset);
}

ssize_t readFromDescriptor(int fd, void* buffer, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

ssize_t HostFileReader::readAt(uint64_t offset, void* buffer, size_t length) {
    if (fd < 0) return -1;
    size_t done = 0;
    while (done < length) {
        ssize_t n =
            ::pread(fd, static_cast<char*>(buffer) + done, length - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

bool HostFileReader::length(uint64_t& bytes) const {
    timespec modified;
    return lengthAndTime(bytes, modified);
}

bool HostFileReader::lengthAndTime(uint64_t& bytes, timespec& modified) const {
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < 0) return false;
    bytes = uint64_t(info.st_size);
    modified = info.st_mtim;
    return true;
}

bool writeToDescriptor(int fd, const void* buffer, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

ssize_t HostFileReader::read(void* buffer, size_t length) {
    return fd < 0 ? -1 : readFromDescriptor(fd, buffer, length);
}

AtomicFileWriter::AtomicFileWriter(const std::string& targetPath) : target(targetPath) {
    // Write beside the real file when the name is a symbolic link, so that the link stays.
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(targetPath, error);
    if (!error) target = resolved.string();

    // Only a regular file is replaced, and only one we may write: renaming over a device
    // or a pipe would put a plain file in its place, and a file made read-only is meant
    // to stay as it is.
    struct stat info;
    bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists &&
        (!S_ISREG(info.st_mode) || faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0))
        return;

    temporary = target + ".XXXXXX";
    fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        temporary.clear();
        return;
    }
    mode_t mode;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd >= 0) ::close(fd);
    if (!temporary.empty()) ::unlink(temporary.c_str());
}

bool AtomicFileWriter::write(const void* buffer, size_t length) {
    if (fd < 0 || failed) return false;
    if (!writeToDescriptor(fd, buffer, length)) failed = true;
    position += length;
    writtenEnd = position;
    return !failed;
}

bool AtomicFileWriter::skip(size_t length) {
    if (fd < 0 || failed) return false;
    if (lseek(fd, off_t(length), SEEK_CUR) < 0) failed = true;
    position += length;
    return !failed;
}

bool AtomicFileWriter::commit() {
    if (fd < 0 || failed) return false;
    // A hole at the end is no byte written: the length is set, and the hole reads as zeros.
    if (position > writtenEnd && ftruncate(fd, off_t(position)) != 0) return false;
    bool ok = fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    fd = -1;
    if (!ok) return false;
    if (::rename(temporary.c_str(), target.c_str()) != 0) return false;
    temporary.clear();
    // The rename lives in the folder: until the folder is on disk too, a crash could
    // bring back the old name or none.
    std::string folder = target.substr(0, target.find_last_of('/') + 1);
    int directory =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return false;
    bool synced = fsync(directory) == 0;
    ::close(directory);
    return synced;
}

bool hostFileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool hostDirectoryExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string absoluteHostPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    return absolute.lexically_normal().string();
}
