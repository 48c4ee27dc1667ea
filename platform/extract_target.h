// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where extracted files land on the host. Names come from untrusted images, and the
// folder may be shared with other users of the machine, so the folder the user chose is
// held open and everything below it is made relative to it, one name at a time: a file
// is never written through a symbolic link, a folder swapped for a link after it was
// made can't send anything elsewhere, and nothing is written into a device or a pipe or
// made executable. A failed extraction leaves the host as it was: a new file is removed
// again, and a file being replaced keeps its old contents until the new ones are whole.

#include <cstdint>
#include <functional>
#include <string>

// A folder that extracted files go into, held open by its descriptor.
class ExtractFolder {
  public:
    // The folder the user chose, by its path: a link in that path is the user's own
    // choice and is followed.
    explicit ExtractFolder(const std::string& path);
    // The folder name inside parent, made when it is not there; one that is there is
    // taken. A symbolic link or any other kind of file at that name is refused, and so
    // is a name that is no single plain name (empty, ".", "..", holding '/').
    ExtractFolder(const ExtractFolder& parent, const std::string& name);
    ~ExtractFolder();
    ExtractFolder(const ExtractFolder&) = delete;
    ExtractFolder& operator=(const ExtractFolder&) = delete;

    bool isOpen() const { return fd >= 0; }
    // The system's error number of the failed open, or 0.
    int error() const { return openError; }
    int descriptor() const { return fd; }
    // Whether a regular file is at name (not a link to one): what may be replaced.
    bool holdsRegularFile(const std::string& name) const;

  private:
    int fd = -1;
    int openError = 0;
};

// A host file being written by an extraction, by name inside an open folder. A new file
// gets mode 0666 less the umask. Something already at that name is taken only with
// replace (the user said yes), and only a regular file we may write: it is replaced by
// a fresh file in the same folder with its permissions (less any execute bit), renamed
// over it by commit(). Without replace, opening fails with EEXIST. Nothing is left
// behind unless commit() succeeds. The folder must outlive the file.
class ExtractedFile {
  public:
    ExtractedFile(const ExtractFolder& folder, const std::string& name, bool replace);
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
    void openReplacement(const std::string& name);
    void discard();

    int folderFd;
    std::string name;
    std::string temporaryName; // empty when writing straight into a new file
    int fd = -1;
};

// The steps of an extraction at which a test may act, to widen the window between
// making or checking a name and using it.
enum class ExtractStep {
    openFolder, // a folder was made (or found) and is about to be opened
    createFile, // a file is about to be created or replaced
};
// Tests set this to change the folder between the steps (swap a folder for a link, say);
// it is called with the step and the name about to be used, on any thread. Empty by
// default: it is no part of the program's behaviour.
void setExtractStepHook(std::function<void(ExtractStep, const std::string& name)> hook);
