// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/extract_target.h"

#include "platform/host_file.h"
#include "platform/host_file_time.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(ExtractStep, const std::string&)> stepHook;

void reachStep(ExtractStep step, const std::string& name) {
    if (stepHook) stepHook(step, name);
}

// One name inside a folder, never a way to another folder.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// ".NAME.XXXXXX" with six random letters or digits, within the host's name length.
std::string temporaryNameFor(const std::string& name) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
        // No randomness: the exclusive create below still never takes another's file.
        for (unsigned char& byte : random)
            byte = static_cast<unsigned char>(::rand());
    }
    std::string tail = ".";
    for (unsigned char byte : random)
        tail += letters[byte % (sizeof letters - 1)];
    return "." + name.substr(0, NAME_MAX - 1 - tail.size()) + tail;
}

} // namespace

void setExtractStepHook(std::function<void(ExtractStep, const std::string&)> hook) {
    stepHook = std::move(hook);
}

ExtractFolder::ExtractFolder(const std::string& path) {
    // O_PATH: making names inside needs write and search permission only, not read.
    fd = ::open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) openError = errno;
}

ExtractFolder::ExtractFolder(const ExtractFolder& parent, const std::string& name) {
    if (!parent.isOpen()) {
        openError = parent.error() ? parent.error() : EBADF;
        return;
    }
    if (!isPlainName(name)) {
        openError = EINVAL;
        return;
    }
    if (::mkdirat(parent.fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
        openError = errno;
        return;
    }
    reachStep(ExtractStep::openFolder, name);
    // Opened by this one name relative to the parent and never through a link: what was
    // made a moment ago may have been swapped for a link since.
    fd = ::openat(parent.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) openError = errno;
}

ExtractFolder::~ExtractFolder() {
    if (fd >= 0) ::close(fd);
}

bool ExtractFolder::holdsRegularFile(const std::string& name) const {
    struct stat info;
    return fd >= 0 && ::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode);
}

ExtractedFile::ExtractedFile(const ExtractFolder& folder, const std::string& name, bool replace)
    : folderFd(folder.descriptor()), name(name) {
    if (!folder.isOpen()) {
        errno = folder.error() ? folder.error() : EBADF;
        return;
    }
    if (!isPlainName(name)) {
        errno = EINVAL;
        return;
    }
    reachStep(ExtractStep::createFile, name);
    // A new file is regular and empty by construction. (O_EXCL also refuses a symbolic
    // link at that name, even a dangling one.)
    fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0666);
    if (fd >= 0 || errno != EEXIST || !replace) return;
    openReplacement(name);
}

void ExtractedFile::openReplacement(const std::string& name) {
    // Only a regular file may be replaced, never a link, a folder, a device or a pipe.
    // Its contents stay until the new ones are complete, so the new file is written
    // beside it and renamed over it. (rename never follows a link that might appear
    // there meanwhile; it replaces the link itself.) A file we may not write to stays
    // too, as it would if it were written in place.
    struct stat info;
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISREG(info.st_mode)) {
        errno = EEXIST;
        return;
    }
    int existing = ::openat(folderFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (existing < 0) return;
    bool regular = fstat(existing, &info) == 0 && S_ISREG(info.st_mode);
    ::close(existing);
    if (!regular) {
        errno = EEXIST;
        return;
    }
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string candidate = temporaryNameFor(name);
        fd = ::openat(folderFd, candidate.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            temporaryName = candidate;
        else if (errno != EEXIST)
            return;
    }
    if (fd < 0) return;
    // The replacement keeps the old file's permissions, less any execute bit: what comes
    // out of an image is data, never a program ready to run.
    if (fchmod(fd, info.st_mode & 0666) != 0) discard();
}

ExtractedFile::~ExtractedFile() { discard(); }

void ExtractedFile::discard() {
    if (fd < 0) return;
    int cause = errno;
    // Only the file this one made is removed: in a folder others may write, someone
    // could have put a file of theirs at that name meanwhile.
    const std::string& written = temporaryName.empty() ? name : temporaryName;
    struct stat ours, there;
    if (fstat(fd, &ours) == 0 &&
        ::fstatat(folderFd, written.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        ours.st_dev == there.st_dev && ours.st_ino == there.st_ino)
        ::unlinkat(folderFd, written.c_str(), 0);
    ::close(fd);
    fd = -1;
    errno = cause;
}

bool ExtractedFile::write(const void* buffer, size_t length) {
    return fd >= 0 && writeToDescriptor(fd, buffer, length);
}

bool ExtractedFile::setTime(uint16_t date, uint16_t time) {
    return fd >= 0 && setHostFileTime(fd, date, time) != 0;
}

bool ExtractedFile::commit() {
    if (fd < 0) return false;
    int result = ::close(fd);
    fd = -1;
    const std::string& written = temporaryName.empty() ? name : temporaryName;
    if (result == 0 && (temporaryName.empty() ||
                        ::renameat(folderFd, written.c_str(), folderFd, name.c_str()) == 0))
        return true;
    int cause = errno;
    ::unlinkat(folderFd, written.c_str(), 0);
    errno = cause;
    return false;
}
