#pragma once
// Host files through POSIX calls, with the two patterns the program needs: reading a
// file in blocks, and replacing a file only once its new content is complete.

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>

// A file opened for reading; closed when the object goes.
class HostFileReader {
  public:
    explicit HostFileReader(const std::string& path);
    ~HostFileReader();
    HostFileReader(const HostFileReader&) = delete;
    HostFileReader& operator=(const HostFileReader&) = delete;

    bool isOpen() const { return fd >= 0; }
    bool seek(uint64_t offset);
    // Reads up to length bytes, fewer only at the end of the file; -1 on a read error.
    ssize_t read(void* buffer, size_t length);
    // The same from an offset, leaving the file position alone.
    ssize_t readAt(uint64_t offset, void* buffer, size_t length);
    // The file's length in bytes now; false when it can't be told.
    bool length(uint64_t& bytes) const;
    // The same with the time of its last change, which tells whether it was written since.
    bool lengthAndTime(uint64_t& bytes, timespec& modified) const;

  private:
    int fd = -1;
};

// Writes a new version of a file beside it and renames it over the old one on commit,
// so that a failed or short write leaves the old file as it was. The new file keeps the
// old one's permission bits; a new file gets the usual ones (0666 less the umask). A
// target that is no regular file, or that we may not write, is refused (not open).
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(const std::string& targetPath);
    ~AtomicFileWriter(); // abandons the temporary file unless committed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool isOpen() const { return fd >= 0; }
    // Writes every byte or returns false.
    bool write(const void* buffer, size_t length);
    // Leaves the next length bytes unwritten: a hole, which reads as zeros and takes no
    // room on the disk.
    bool skip(size_t length);
    // Flushes the file to disk, puts it in place and flushes its folder; false when
    // anything failed (after a failed folder flush the new file is in place already).
    bool commit();

  private:
    std::string target;
    std::string temporary;
    int fd = -1;
    bool failed = false;
    uint64_t position = 0;   // where the next byte goes
    uint64_t writtenEnd = 0; // one past the last byte written
};

// Reads up to length bytes from a descriptor, fewer only at the end of the file, riding
// out interruptions; -1 on a read error.
ssize_t readFromDescriptor(int fd, void* buffer, size_t length);
// Writes every byte to a descriptor, riding out interruptions and partial writes.
bool writeToDescriptor(int fd, const void* buffer, size_t length);

bool hostFileExists(const std::string& path);
bool hostDirectoryExists(const std::string& path);
// The absolute, normalised form of a host path (no file system access needed).
std::string absoluteHostPath(const std::string& path);
