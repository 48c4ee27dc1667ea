// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Host files through POSIX calls, with the patterns the program needs: reading a file in
// blocks, holding a lock on a file while it is changed, and replacing a file only once
// its new content is complete. Other users of the machine may share a folder, so no
// link is followed that the kernel's own rule for shared folders would not follow, no
// new file follows a link at its name, and nothing blocks on a FIFO or a device.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

// Which file a descriptor holds and how it was when looked at: tells whether a name still
// names it and whether anyone wrote it since.
struct HostFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t size = 0;
    timespec modified{};
    timespec changed{}; // the inode's change time: any write, chmod or rename
    bool isSameFile(const HostFileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
    bool isUnchanged(const HostFileIdentity& other) const;
};

// What a file of this mode is, for messages: "a FIFO", "a directory".
std::string hostFileKind(mode_t mode);

// A file opened for reading; closed when the object goes. Only a regular file or a
// block device is opened: the open never waits (a FIFO with no writer would block it
// for ever), and anything else is refused with its kind named.
class HostFileReader {
  public:
    explicit HostFileReader(const std::string& path);
    ~HostFileReader();
    HostFileReader(const HostFileReader&) = delete;
    HostFileReader& operator=(const HostFileReader&) = delete;

    bool isOpen() const { return fd >= 0; }
    // Why the file is not open, in words: "it is a FIFO", "it does not exist".
    const std::string& failure() const { return why; }
    bool seek(uint64_t offset);
    // Reads up to length bytes, fewer only at the end of the file; -1 on a read error.
    ssize_t read(void* buffer, size_t length);
    // The same from an offset, leaving the file position alone.
    ssize_t readAt(uint64_t offset, void* buffer, size_t length);
    // The file's length in bytes now; false when it can't be told.
    bool length(uint64_t& bytes) const;
    // The same with the time of its last change, which tells whether it was written since.
    bool lengthAndTime(uint64_t& bytes, timespec& modified) const;
    bool identity(HostFileIdentity& out) const;
    // Takes an exclusive advisory lock (flock) for changing the file, waiting up to
    // waitMilliseconds for a holder to let go; a record lock another program holds
    // (fcntl) counts as held too. False while it is held: holder then gives the process
    // that holds it, or 0 when the system does not tell.
    bool lockForChange(int waitMilliseconds, pid_t& holder);

  private:
    int fd = -1;
    std::string why;
};

// How an AtomicFileWriter treats the name it replaces.
struct AtomicWriteOptions {
    // A symbolic link at the name is followed where the kernel's rule for shared folders
    // follows one (the link is the user's, or the folder's owner's, or the folder is not
    // sticky and writable by all) and refused otherwise. With false any link at the name
    // is refused: for files the program makes anew, which must not land elsewhere.
    bool followLink = true;
    // The caller holds the lock on the file and read it as this: the writer takes no lock
    // of its own and replaces the file only while the name still leads to it unchanged.
    std::optional<HostFileIdentity> lockedOriginal;
    // Runs just before the new file is put in place: a pause point for tests.
    std::function<void()> beforeReplace;
    // Writes through a named temporary file even where the file system offers unnamed
    // ones (O_TMPFILE): for tests of the fallback.
    bool namedTemporary = false;
};

// The options for a file the program makes anew (a read's image, map and log, a
// converted image): a link at its name is refused, never followed.
AtomicWriteOptions newFileWriteOptions();

// Writes a new version of a file beside it and puts it in place on commit, so that a
// failed or short write, or a kill, leaves the old file as it was. The new file keeps
// the old one's owner, group (where permitted) and permission bits; a new file gets the
// usual ones (0666 less the umask). A target that is no regular file, or that we may not
// write, is refused (not open, failure says why). An existing file is locked (flock)
// from the start to the end of the save, and is replaced only if the name still leads
// to it and nobody wrote it meanwhile; a new file is put in place only if the name is
// still free. Other hard links of a replaced file keep the old content.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(const std::string& targetPath, AtomicWriteOptions options = {});
    ~AtomicFileWriter(); // abandons the temporary file unless committed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool isOpen() const { return fd >= 0; }
    // Why the file can't be written or was not put in place, in words.
    const std::string& failure() const { return why; }
    // How many other names (hard links) the replaced file has: they keep its old content.
    uint32_t otherNames() const { return otherLinks; }
    // Writes every byte or returns false.
    bool write(const void* buffer, size_t length);
    // Leaves the next length bytes unwritten: a hole, which reads as zeros and takes no
    // room on the disk.
    bool skip(size_t length);
    // Flushes the file to disk, puts it in place and flushes its folder; false when
    // anything failed (after a failed folder flush the new file is in place already).
    bool commit();

  private:
    bool open(const std::string& targetPath);
    bool openTemporary(mode_t mode);
    bool checkOriginal();
    bool putInPlace();
    void refuse(const std::string& reason);

    AtomicWriteOptions options;
    int folder = -1;       // the folder the file is in, after any link
    std::string name;      // the file's name in it
    std::string temporary; // the temporary file's name, while it has one
    int fd = -1;
    int original = -1; // the file being replaced, open and locked
    HostFileIdentity originalIdentity;
    bool replacing = false;
    uint32_t otherLinks = 0;
    bool failed = false;
    std::string why;
    uint64_t position = 0;   // where the next byte goes
    uint64_t writtenEnd = 0; // one past the last byte written
};

// Whether name is the name of a temporary file a save of target would leave if killed.
bool isSaveTemporaryName(const std::string& name, const std::string& target);

// Reads up to length bytes from a descriptor, fewer only at the end of the file, riding
// out interruptions; -1 on a read error.
ssize_t readFromDescriptor(int fd, void* buffer, size_t length);
// Writes every byte to a descriptor, riding out interruptions and partial writes.
bool writeToDescriptor(int fd, const void* buffer, size_t length);

bool hostFileExists(const std::string& path);
bool hostDirectoryExists(const std::string& path);
// The absolute, normalised form of a host path (no file system access needed).
std::string absoluteHostPath(const std::string& path);
