// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Injection: a host file copied into the current directory of the image.

#include "image/directory_entries.h"
#include "image/directory_names.h"
#include "image/result.h"
#include "image/short_name.h"

#include <functional>
#include <memory>
#include <string>

class FatVolume;

// Copies a host file into the current directory under its short name (short_name.h), into
// the lowest free clusters; with longNames, under its host name kept as a long name
// where it needs one (chooseEntryName). An existing name is never replaced. The file is
// read to its end, whatever size the system gives (files of /proc give 0); a file that
// changes while it is read is refused (hostReadFailed, saying so). On any failure (the
// host file can't be read, no room, directory full, name taken, bad name) the image,
// the FAT and the tree are as they were. chosen (if given) gets the names the new entry
// was given, for telling a name that had to change.
Result injectFile(FatVolume& volume, const std::string& hostPath, bool longNames = false,
                  EntryName* chosen = nullptr);

// The files of one command injected one after the other into the current directory, each
// as injectFile would: the directory's bytes and names are read with the first file and
// kept for the next, so that each file costs the same however many the directory holds.
// Nothing else may change the volume while the files are added; should the tree have
// been read again or the current directory have moved, or a file have failed after the
// image was touched, the directory is read again.
class Injection {
  public:
    Injection(FatVolume& volume, bool longNames = false) : volume(volume), longNames(longNames) {}
    Result add(const std::string& hostPath, EntryName* chosen = nullptr);

  private:
    // Whether what is kept is still the current directory as the tree holds it.
    bool keptIsCurrent() const;
    void forget();

    FatVolume& volume;
    bool longNames;
    CurrentDirectory directory;
    std::unique_ptr<DirectoryNames> names;
    const void* keptNodes = nullptr; // the tree's nodes the names are of
};

// Tests set this to change the host file after its bytes are read and before it is
// looked at again. Empty by default: it is no part of the program's behaviour.
void setInjectReadHook(std::function<void()> hook);
