// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Folders of the user's: configuration, and the private folder
// that extracted files go to by default. Each is returned with a trailing '/'.

#include <string>

std::string homeDirectory();
// $XDG_CONFIG_HOME/quorvane/, by default ~/.config/quorvane/.
std::string configDirectory();
// $XDG_CACHE_HOME/quorvane/extract/, by default ~/.cache/quorvane/extract/. Unlike the
// shared temporary folder, nobody else can plant links in it.
std::string privateExtractDirectory();
// Creates the folder and its missing parents; the folders it creates get mode 0700.
bool ensurePrivateDirectory(const std::string& path);
// The running program's own file.
std::string executablePath();
