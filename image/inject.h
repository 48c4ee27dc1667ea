#pragma once
// Injection: a host file copied into the current directory of the image.

#include "image/result.h"

#include <string>

class FatVolume;

// Copies a host file into the current directory under its short name (short_name.h), into
// the lowest free clusters; with longNames, under its host name kept as a long name
// where it needs one (chooseEntryName). An existing name is never replaced. On any
// failure (the host file can't be read, no room, directory full, name taken, bad name)
// the image, the FAT and the tree are as they were.
Result injectFile(FatVolume& volume, const std::string& hostPath, bool longNames = false);
