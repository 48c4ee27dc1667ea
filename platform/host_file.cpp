// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host_file.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

HostFileIdentity identityOf(const struct stat& info) {
    HostFileIdentity identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size < 0 ? 0 : uint64_t(info.st_size);
    identity.modified = info.st_mtim;
    identity.changed = info.st_ctim;
    return identity;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string systemWords(int error) { return std::strerror(error); }

// The process that holds a flock on the file, from the kernel's table of locks; 0 when
// it can't be told. The table names a file by its device and inode.
pid_t flockHolder(const struct stat& info) {
    FILE* table = std::fopen("/proc/locks", "re");
    if (!table) return 0;
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long>(info.st_ino));
    pid_t holder = 0;
    char line[512];
    while (holder == 0 && std::fgets(line, sizeof line, table)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; "->" marks a waiter.
        if (std::strstr(line, "->") || !std::strstr(line, "FLOCK")) continue;
        char* found = std::strstr(line, wanted);
        if (!found || (found[std::strlen(wanted)] != ' ' && found[std::strlen(wanted)] != '\n'))
            continue;
        char* end = found;
        while (end > line && end[-1] == ' ')
            --end;
        char* start = end;
        while (start > line && start[-1] >= '0' && start[-1] <= '9')
            --start;
        if (start < end) holder = pid_t(std::strtol(start, nullptr, 10));
    }
    std::fclose(table);
    return holder;
}

// Whether another program holds a record lock (fcntl) on any byte of the file; holder
// gets its process, or 0 for a lock of an open file description, which names none.
bool recordLockHeld(int fd, pid_t& holder) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return false;
    holder = probe.l_pid > 0 ? probe.l_pid : 0;
    return true;
}

// Splits a path into its folder and its last name ("." for a bare name).
void splitPath(const std::string& path, std::string& folderPart, std::string& namePart) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folderPart = ".";
        namePart = path;
    } else {
        folderPart = slash == 0 ? "/" : path.substr(0, slash);
        namePart = path.substr(slash + 1);
    }
}

constexpr const char* temporaryMark = ".quorvane-";
constexpr size_t temporaryRandomLength = 6;

std::string temporaryNameFor(const std::string& target) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::string result = target + temporaryMark;
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    for (size_t i = 0; i < temporaryRandomLength; ++i)
        result += letters[pick(random)];
    return result;
}

// Removes what saves of the file killed before their end left: files of our own name
// pattern, of our own user, that no running save holds (each locks its temporary file).
void removeLeftTemporaries(int folder, const std::string& target) {
    int listing = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listing < 0) return;
    DIR* entries = fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    rewinddir(entries);
    while (dirent* entry = readdir(entries)) {
        if (!isSaveTemporaryName(entry->d_name, target)) continue;
        int fd = openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info, now;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(folder, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == info.st_dev && now.st_ino == info.st_ino)
            unlinkat(folder, entry->d_name, 0);
        ::close(fd);
    }
    closedir(entries);
}

// Gives an unnamed file (O_TMPFILE) a name in the folder; fails with EEXIST when the
// name is taken, whatever it names (a link included).
bool linkUnnamed(int fd, int folder, const std::string& name) {
    if (linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
    // Without the capability AT_EMPTY_PATH asks for, the descriptor's entry in /proc.
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

} // namespace

bool HostFileIdentity::isUnchanged(const HostFileIdentity& other) const {
    return isSameFile(other) && size == other.size && sameTime(modified, other.modified) &&
           sameTime(changed, other.changed);
}

std::string hostFileKind(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "no regular file";
}

bool isSaveTemporaryName(const std::string& name, const std::string& target) {
    std::string prefix = target + temporaryMark;
    if (name.size() != prefix.size() + temporaryRandomLength ||
        name.compare(0, prefix.size(), prefix))
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

HostFileReader::HostFileReader(const std::string& path) {
    // Without O_NONBLOCK the open of a FIFO waits for a writer, for ever if none comes.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        struct stat info;
        // A socket can't be opened at all: still named by its kind.
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode))
            why = "it is " + hostFileKind(info.st_mode);
        else
            why =
                error == ENOENT ? "it does not exist" : "it can't be opened: " + systemWords(error);
        return;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        why = "it can't be examined: " + systemWords(errno);
    } else if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
        why = "it is " + hostFileKind(info.st_mode);
    } else {
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return;
        why = "it can't be read: " + systemWords(errno);
    }
    ::close(fd);
    fd = -1;
}

HostFileReader::~HostFileReader() {
    if (fd >= 0) ::close(fd);
}

bool HostFileReader::identity(HostFileIdentity& out) const {
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) return false;
    out = identityOf(info);
    return true;
}

namespace {

// See HostFileReader::lockForChange.
bool lockDescriptor(int fd, int waitMilliseconds, pid_t& holder) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
        holder = 0;
        bool held;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            held = recordLockHeld(fd, holder);
            // Network file systems (NFS, 9p) keep a flock as a record lock, which the probe
            // then finds as our own: the program takes no record lock, so it is ours.
            if (held && holder == getpid()) held = false;
            if (!held) return true;
            flock(fd, LOCK_UN);
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EWOULDBLOCK) {
            held = true;
            struct stat info;
            if (fstat(fd, &info) == 0) holder = flockHolder(info);
        } else {
            return true; // a file system without locks: nothing to honour
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

bool HostFileReader::lockForChange(int waitMilliseconds, pid_t& holder) {
    holder = 0;
    return fd >= 0 && lockDescriptor(fd, waitMilliseconds, holder);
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

namespace {

// How long a save waits for another program to let go of the file it replaces.
constexpr int saveLockWaitMilliseconds = 2000;

} // namespace

AtomicWriteOptions newFileWriteOptions() {
    AtomicWriteOptions options;
    options.followLink = false;
    return options;
}

AtomicFileWriter::AtomicFileWriter(const std::string& targetPath, AtomicWriteOptions given)
    : options(std::move(given)) {
    if (!open(targetPath)) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void AtomicFileWriter::refuse(const std::string& reason) {
    if (why.empty()) why = reason;
}

bool AtomicFileWriter::open(const std::string& targetPath) {
    std::string folderPart, namePart;
    splitPath(targetPath, folderPart, namePart);
    if (namePart.empty() || namePart == "." || namePart == "..") {
        refuse("it names no file");
        return false;
    }
    folder = ::open(folderPart.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        refuse("its folder can't be opened: " + systemWords(errno));
        return false;
    }
    name = namePart;

    // The name is looked at without following it; a link is followed by hand, each step
    // under the rule the kernel applies in folders that everyone may write (a link
    // there is followed only if it is the user's or the folder owner's), so that a link
    // another user planted never leads the save to a file of the user's elsewhere.
    struct stat info;
    for (int links = 0;; ++links) {
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                refuse("it can't be examined: " + systemWords(errno));
                return false;
            }
            if (links > 0) {
                refuse("it is a symbolic link to a file that does not exist");
                return false;
            }
            break;
        }
        if (!S_ISLNK(info.st_mode)) break;
        if (!options.followLink) {
            refuse("it is a symbolic link, and a new file is never written through one");
            return false;
        }
        struct stat folderInfo;
        if (links == 8 || fstat(folder, &folderInfo) != 0) {
            refuse("it is a symbolic link that leads too far");
            return false;
        }
        bool shared = (folderInfo.st_mode & S_ISVTX) && (folderInfo.st_mode & S_IWOTH);
        if (shared && info.st_uid != geteuid() && info.st_uid != folderInfo.st_uid) {
            refuse("it is a symbolic link of another user (uid " + std::to_string(info.st_uid) +
                   ") in a folder that everyone may write, which is not followed");
            return false;
        }
        char text[PATH_MAX];
        ssize_t length = readlinkat(folder, name.c_str(), text, sizeof text - 1);
        if (length <= 0) {
            refuse("its symbolic link can't be read");
            return false;
        }
        splitPath(std::string(text, size_t(length)), folderPart, namePart);
        int next = openat(folder, folderPart.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (next < 0 || namePart.empty() || namePart == "." || namePart == "..") {
            if (next >= 0) ::close(next);
            refuse("its symbolic link leads to no file");
            return false;
        }
        ::close(folder);
        folder = next;
        name = namePart;
    }

    mode_t mode;
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        // Only a regular file is replaced, and only one we may write: renaming over a
        // device or a pipe would put a plain file in its place, and a file made
        // read-only is meant to stay as it is.
        if (!S_ISREG(info.st_mode)) {
            refuse("it is " + hostFileKind(info.st_mode));
            return false;
        }
        if (faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) {
            refuse("it is read-only");
            return false;
        }
        replacing = true;
        if (!checkOriginal()) return false;
        mode = info.st_mode & 07777;
    } else {
        replacing = false;
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    removeLeftTemporaries(folder, name);
    if (!openTemporary(mode)) return false;
    if (replacing) {
        // Owner and group as they were (only root may give a file away; a user may give
        // it any group of theirs), then the mode, which a change of owner may clear.
        bool owned =
            fchown(fd, info.st_uid, info.st_gid) == 0 || fchown(fd, uid_t(-1), info.st_gid) == 0;
        (void)owned; // a group the user is no member of becomes theirs, as on any new file
        otherLinks = info.st_nlink > 1 ? uint32_t(info.st_nlink - 1) : 0;
    }
    fchmod(fd, mode);
    return true;
}

// Opens and locks the file being replaced, and records how it is now.
bool AtomicFileWriter::checkOriginal() {
    original = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (original < 0 || fstat(original, &info) != 0 || !S_ISREG(info.st_mode)) {
        refuse("it can't be opened: " + systemWords(errno));
        return false;
    }
    originalIdentity = identityOf(info);
    if (options.lockedOriginal) {
        if (!originalIdentity.isSameFile(*options.lockedOriginal)) {
            refuse("another file took its name since it was opened");
            return false;
        }
        if (!originalIdentity.isUnchanged(*options.lockedOriginal)) {
            refuse("another program changed it since it was opened");
            return false;
        }
        return true;
    }
    pid_t holder = 0;
    if (!lockDescriptor(original, saveLockWaitMilliseconds, holder)) {
        refuse(holder ? "it is in use by process " + std::to_string(holder)
                      : "it is in use by another program");
        return false;
    }
    // What was read before the lock was taken may be older than the file now.
    if (fstat(original, &info) != 0) return false;
    originalIdentity = identityOf(info);
    return true;
}

bool AtomicFileWriter::openTemporary(mode_t mode) {
    // An unnamed file leaves nothing behind when the program is killed.
    if (!options.namedTemporary) {
        fd = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL &&
            errno != ENOENT) {
            refuse("no file can be made in its folder: " + systemWords(errno));
            return false;
        }
    }
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = temporaryNameFor(name);
        fd = openat(folder, temporary.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC,
                    0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        temporary.clear();
        refuse("no file can be made in its folder: " + systemWords(errno));
        return false;
    }
    // Locked for its life, so that another save's clean-up leaves it alone.
    flock(fd, LOCK_EX | LOCK_NB);
    return true;
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd >= 0) ::close(fd);
    if (!temporary.empty()) unlinkat(folder, temporary.c_str(), 0);
    if (original >= 0) ::close(original);
    if (folder >= 0) ::close(folder);
}

bool AtomicFileWriter::write(const void* buffer, size_t length) {
    if (fd < 0 || failed) return false;
    if (!writeToDescriptor(fd, buffer, length)) {
        failed = true;
        refuse("it can't be written: " + systemWords(errno));
    }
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

// Puts the written file at the name: in place of the original only while the name still
// leads to it unchanged, or at a name that is still free.
bool AtomicFileWriter::putInPlace() {
    if (options.beforeReplace) options.beforeReplace();
    struct stat now;
    bool present = fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing) {
        struct stat held;
        if (!present || !identityOf(now).isSameFile(originalIdentity)) {
            refuse("another file took its name while it was written");
            return false;
        }
        if (fstat(original, &held) != 0 || !identityOf(held).isUnchanged(originalIdentity)) {
            refuse("another program changed it while it was written");
            return false;
        }
    }
    if (temporary.empty()) {
        if (!replacing) {
            if (linkUnnamed(fd, folder, name)) return true;
            refuse(errno == EEXIST ? "a file of that name appeared while it was written"
                                   : "it can't be put in place: " + systemWords(errno));
            return false;
        }
        // A replace takes a name first; the next save removes it if a kill comes between.
        for (int attempt = 0; temporary.empty() && attempt < 100; ++attempt) {
            std::string candidate = temporaryNameFor(name);
            if (linkUnnamed(fd, folder, candidate))
                temporary = candidate;
            else if (errno != EEXIST)
                break;
        }
        if (temporary.empty()) {
            refuse("it can't be put in place: " + systemWords(errno));
            return false;
        }
    }
    if (!replacing) {
        // A link fails on a taken name, where a rename would replace what took it.
        if (linkat(folder, temporary.c_str(), folder, name.c_str(), 0) != 0) {
            refuse(errno == EEXIST ? "a file of that name appeared while it was written"
                                   : "it can't be put in place: " + systemWords(errno));
            return false;
        }
        unlinkat(folder, temporary.c_str(), 0);
    } else if (renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        refuse("it can't be put in place: " + systemWords(errno));
        return false;
    }
    temporary.clear();
    return true;
}

bool AtomicFileWriter::commit() {
    if (fd < 0 || failed) return false;
    // A hole at the end is no byte written: the length is set, and the hole reads as zeros.
    if (position > writtenEnd && ftruncate(fd, off_t(position)) != 0) {
        refuse("it can't be written: " + systemWords(errno));
        return false;
    }
    if (fsync(fd) != 0) {
        refuse("it can't be written: " + systemWords(errno));
        return false;
    }
    bool placed = putInPlace();
    bool closed = ::close(fd) == 0;
    fd = -1;
    if (!placed) return false;
    // The new name lives in the folder: until the folder is on disk too, a crash could
    // bring back the old name or none.
    if (!closed || fsync(folder) != 0) {
        refuse("its folder can't be flushed to the disk");
        return false;
    }
    return true;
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
