#include "platform/extract_target.h"

#include "platform/host_file_time.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ExtractedFile::ExtractedFile(const std::string& path) {
    // A new file is regular and empty by construction. (O_EXCL also refuses a symbolic
    // link at that name, even a dangling one.)
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return;

    // Something is there. O_NONBLOCK keeps a pipe from blocking the open; on the regular
    // file that is all we accept it changes nothing. The file is emptied only once it is
    // known to be a regular one.
    fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok && info.st_size > 0) ok = ftruncate(fd, 0) == 0;
    // A file that was there keeps its permissions, less any execute bit: what comes out
    // of an image is data, never a program ready to run.
    if (ok && (info.st_mode & 0111)) ok = fchmod(fd, info.st_mode & 0666) == 0;
    if (!ok) {
        ::close(fd);
        fd = -1;
    }
}

ExtractedFile::~ExtractedFile() {
    if (fd >= 0) ::close(fd);
}

bool ExtractedFile::write(const void* buffer, size_t length) {
    if (fd < 0) return false;
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

void ExtractedFile::setTime(uint16_t date, uint16_t time) {
    if (fd >= 0) setHostFileTime(fd, date, time);
}

bool ExtractedFile::close() {
    if (fd < 0) return false;
    int result = ::close(fd);
    fd = -1;
    return result == 0;
}

bool makeExtractFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
