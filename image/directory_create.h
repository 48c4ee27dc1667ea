#pragma once
// Directory creation: a new subdirectory of one cluster in the current directory.

#include "image/result.h"

#include <string>

class FatVolume;

// Creates a directory of the short name of name in the current directory; with
// longNames, of the name kept whole as injection keeps it. On failure (no room,
// directory full, name taken, bad name) the image is unchanged.
Result makeDirectory(FatVolume& volume, const std::string& name, bool longNames = false);
