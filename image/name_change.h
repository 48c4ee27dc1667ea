// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a name that changed on the way into the image is told: the user must learn under
// which name a file went in, or it is as good as lost to them.

#include "image/short_name.h"

#include <string>

// The name a new entry is listed under, as ls and the window's list show it (with
// longNames, its long name where it has one).
std::string listedEntryName(const EntryName& name, bool longNames);

// "averylon.dat <- a very long file name indeed.data" when the image holds the host file
// under another name than its own; empty when the names are the same but for case.
std::string nameChangeText(const std::string& hostPath, const EntryName& name, bool longNames);
