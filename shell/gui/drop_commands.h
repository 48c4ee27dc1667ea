// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files moving by drag and drop. Dropped on the window: one image file (or the first
// file while no image is open) is opened as the image, after the save question; any
// other drop is injected file by file into the current directory. Dragged out of the
// list: the selected files are extracted, by the Extract as dialog, for the drop.

#include "filelist/file_drop_receiver.h"

#include <string>
#include <vector>

class MainWindow;

// True when an image file was opened.
bool dropFiles(MainWindow& window, const std::vector<DroppedFile>& files);
// Runs the Extract as dialog and extracts the selected files, directories left out
// whatever method is chosen; hostPaths receives the full path of each file extracted
// whole. False when the dialog was cancelled.
bool extractForDrop(MainWindow& window, std::vector<std::string>& hostPaths);
