#pragma once
// Injection: a host file copied into the current directory of the image.

#include "image/result.h"

#include <functional>
#include <string>

class FatVolume;

// Copies a host file into the current directory under its short name (short_name.h), into
// the lowest free clusters; with longNames, under its host name kept as a long name
// where it needs one (chooseEntryName). An existing name is never replaced. The file is
// read to its end, whatever size the system gives (files of /proc give 0); a file that
// changes while it is read is refused (hostReadFailed, saying so). On any failure (the
// host file can't be read, no room, directory full, name taken, bad name) the image,
// the FAT and the tree are as they were.
Result injectFile(FatVolume& volume, const std::string& hostPath, bool longNames = false);

// Tests set this to change the host file after its bytes are read and before it is
// looked at again. Empty by default: it is no part of the program's behaviour.
void setInjectReadHook(std::function<void()> hook);
