#pragma once
// Where extracted files land on the host. Names come from untrusted images, so a file
// is never written through a symbolic link, never into a device or a pipe, and never
// made executable. A failed extraction leaves the host as it was: a new file is removed
// again, and a file being replaced keeps its old contents until the new ones are whole.

#include <cstdint>
#include <string>

// A host file being written by an extraction. Opening refuses a symbolic link as the
// last part of the path and anything that is not a regular file. A new file gets mode
// 0666 less the umask; an existing regular file is replaced by a fresh file in the same
// folder with its permissions (less any execute bit), renamed over it by commit().
// Nothing is left behind unless commit() succeeds.
class ExtractedFile {
  public:
    explicit ExtractedFile(const std::string& path);
    ~ExtractedFile();
    ExtractedFile(const ExtractedFile&) = delete;
    ExtractedFile& operator=(const ExtractedFile&) = delete;

    bool isOpen() const { return fd >= 0; }
    // Writes every byte or returns false.
    bool write(const void* buffer, size_t length);
    // Sets the last-write time from a DOS date and time (the access time stays); false
    // when the host refused it.
    bool setTime(uint16_t date, uint16_t time);
    // Closes the file and puts it in place; false (and nothing left behind) when closing
    // or renaming reported an error.
    bool commit();

  private:
    void discard();

    std::string path;
    std::string temporaryPath; // empty when writing straight into a new file
    int fd = -1;
};

// Makes a folder for extracted files, or accepts one that is already there. A symbolic
// link or any other kind of file at that name is refused, so that what goes into the
// folder stays below the folder the user chose.
bool makeExtractFolder(const std::string& path);
