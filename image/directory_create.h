// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Directory creation: a new subdirectory of one cluster in the current directory.

#include "image/result.h"
#include "image/short_name.h"

#include <string>

class FatVolume;

// Creates a directory of the short name of name in the current directory; with
// longNames, of the name kept whole as injection keeps it. The name is typed, so a
// character it can't hold or a device name is refused (checkTypedName) rather than
// changed. chosen (if given) gets the names the entry was given. On failure (no room,
// directory full, name taken, bad name) the image is unchanged.
Result makeDirectory(FatVolume& volume, const std::string& name, bool longNames = false,
                     EntryName* chosen = nullptr);
