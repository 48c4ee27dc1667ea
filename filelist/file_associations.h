// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the desktop knows what to open a file with, from its three extension bytes as
// the directory entry holds them (blank padded). A key of the [Extensions] section of an
// optional win.ini in the configuration folder wins; otherwise the shared MIME database
// decides.

#include <string>

bool hasFileAssociation(const char extension[3]);
// Forgets what earlier look-ups found (after win.ini or the desktop changed).
void forgetFileAssociations();
