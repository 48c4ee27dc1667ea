// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of the menu and the toolbar, dispatched by their ids. Each checks for an
// image where it needs one, calls the core, then keeps the title, the modified flag and
// the file list of the window in step.

#include <cstdint>
#include <string>

class MainWindow;

void dispatchCommand(MainWindow& window, uint16_t id);

// The commands other parts of the window call directly.
// Asks to save unsaved changes. True to go on: nothing unsaved, or No, or Yes and the
// image was saved.
bool promptSaveChanges(MainWindow& window);
bool saveCommand(MainWindow& window);
// Opens an image named without asking (the command line); false when it did not load.
bool openImageFile(MainWindow& window, const std::string& path);
