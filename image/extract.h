// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Extraction: files of the image copied into folders of the host, by the entry's own
// date and time, and directories walked by one of three methods. Host paths are UTF-8
// with '/'; host names come from hostNameFromImageName (platform/host_names.h), so
// nothing lands outside the folder.

#include "image/result.h"

#include <cstdint>
#include <string>
#include <vector>

class FatVolume;
class UserQuestions;
struct FileEntry;

// How directories among extracted entries are handled. The value is the id of the
// matching radio button minus 590.
enum class ExtractMethod : char {
    NONE = '=',   // skipped
    FLAT = '>',   // their files land in the extract folder itself
    CREATE = '?', // recreated below the extract folder
};

struct ExtractOptions {
    std::string folder;
    ExtractMethod method = ExtractMethod::NONE;
    // Host names from the names given (long names where the entries have them); a file
    // whose host name had to take a numeric tail is told (message 1150).
    bool longNames = false;
};

// Copies the file node current()[nodeIndex] into folder and gives it the entry's date and
// time, replacing a regular file of that name (the caller opens what it extracted). outPath (if
// given) receives the host path tried, or stays empty when nothing was tried. A failure (a broken
// chain, a host write, a host path too long, a time not set) leaves the host as it was: no partial
// file, a file being replaced unchanged.
Result extractFile(FatVolume& volume, uint32_t nodeIndex, const std::string& folder,
                   std::string* outPath = nullptr, bool longNames = false);
// Extracts one record of the current directory's file list: a file, or a directory by
// the method. The current directory is the same afterwards. A host file that is there
// before the extraction is replaced only when questions answers Yes to 1024; a file of
// the image whose host name an earlier file of the same extraction took (two files of
// one name in different directories, under FLAT) gets the first free "~1", "~2"...
// before its extension and is told (1153); a failure is told as 1041 with the cause.
// True if extracted or walked, false if skipped or failed.
bool extractEntry(FatVolume& volume, UserQuestions& questions, const FileEntry& record,
                  const ExtractOptions& options);
// The same for several records of the current directory, in their order: while the
// image is read, host files are written on a few threads, and each file's outcome is
// still told in order. Everything is written and told when it returns. For each record:
// whether it was extracted or walked.
std::vector<bool> extractEntries(FatVolume& volume, UserQuestions& questions,
                                 const std::vector<FileEntry>& records,
                                 const ExtractOptions& options);
