#include "platform/extract_target.h"

#include "platform/host_file.h"
#include "platform/host_file_time.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ExtractedFile::ExtractedFile(const std::string& path) : path(path) {
    // A new file is regular and empty by construction. (O_EXCL also refuses a symbolic
    // link at that name, even a dangling one.)
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return;

    // Something is there: only a regular file may be replaced, never a link, a folder, a
    // device or a pipe. Its contents stay until the new ones are complete, so the new
    // file is written beside it and renamed over it. (rename never follows a link that
    // might appear there meanwhile; it replaces the link itself.)
    // A file we may not write to stays too, as it would if it were written in place.
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    int existing = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (existing < 0) return;
    bool regular = fstat(existing, &info) == 0 && S_ISREG(info.st_mode);
    ::close(existing);
    if (!regular) return;
    size_t nameStart = path.find_last_of('/') + 1; // 0 without a folder
    std::string pattern = path.substr(0, nameStart) + "." + path.substr(nameStart) + ".XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return;
    temporaryPath = pattern;
    // The replacement keeps the old file's permissions, less any execute bit: what comes
    // out of an image is data, never a program ready to run.
    if (fchmod(fd, info.st_mode & 0666) != 0) discard();
}

ExtractedFile::~ExtractedFile() { discard(); }

void ExtractedFile::discard() {
    if (fd < 0) return;
    ::close(fd);
    fd = -1;
    ::unlink((temporaryPath.empty() ? path : temporaryPath).c_str());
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
    const std::string& written = temporaryPath.empty() ? path : temporaryPath;
    if (result == 0 && (temporaryPath.empty() || ::rename(written.c_str(), path.c_str()) == 0))
        return true;
    ::unlink(written.c_str());
    return false;
}

bool makeExtractFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
