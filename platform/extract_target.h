#pragma once
// Where extracted files land on the host. Names come from untrusted images, so a file
// is never written through a symbolic link, never into a device or a pipe, and never
// made executable.

#include <cstdint>
#include <string>

// A host file being written by an extraction. Opening refuses a symbolic link as the
// last part of the path and anything that is not a regular file; an existing regular
// file is emptied. A new file gets mode 0666 less the umask.
class ExtractedFile {
public:
    explicit ExtractedFile(const std::string& path);
    ~ExtractedFile();
    ExtractedFile(const ExtractedFile&) = delete;
    ExtractedFile& operator=(const ExtractedFile&) = delete;

    bool isOpen() const { return fd >= 0; }
    // Writes every byte or returns false.
    bool write(const void* buffer, size_t length);
    // Sets the last-write time from a DOS date and time (the access time stays).
    void setTime(uint16_t date, uint16_t time);
    // Closes the file; false when closing reported an error (data not written).
    bool close();

private:
    int fd = -1;
};

// Makes a folder for extracted files, or accepts one that is already there. A symbolic
// link or any other kind of file at that name is refused, so that what goes into the
// folder stays below the folder the user chose.
bool makeExtractFolder(const std::string& path);
