// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files of a collection: every file under the paths given, folders recursed without
// following a symbolic link (another user could have planted one), in a stable order.
// A path given by the user is taken as the kernel resolves it; below it, nothing is
// followed, and a file is later opened the same way (openFoundFile), so that a folder
// swapped for a link in between is refused rather than followed.

#include <string>
#include <vector>

struct FoundFile {
    std::string path;     // as shown: the given path, then the names below it
    size_t root = 0;      // which given path it was found under
    std::string relative; // below that path; empty for a path given as a file
    // Empty for a regular file; otherwise why it can't be read as an image ("a symbolic
    // link, not followed", "a folder that can't be read: ...").
    std::string reason;
};

struct CollectionWalk {
    std::vector<std::string> roots; // the paths given
    std::vector<FoundFile> files;   // sorted by path within each root
};

// Every file under the paths. A path that does not exist is listed with its reason.
CollectionWalk findCollectionFiles(const std::vector<std::string>& paths);
// Opens a found regular file for reading without following a link below its root; -1
// with errno set when it can't be (ELOOP for a link).
int openFoundFile(const CollectionWalk& walk, const FoundFile& file);
