// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands that move files between the image and the host and that name things:
// Select..., Extract, Extract as..., Inject..., Create directory... and Preference....
// Each checks for an image where it needs one, asks, reports failures one by one and
// keeps the list, the status panel and the modified flag in step.

#include <string>
#include <vector>

class MainWindow;

void preferencesCommand(MainWindow& window);
void selectCommand(MainWindow& window);
// Extract (saved method, no dialog) and Extract as... (saved method, with the dialog);
// a drag out of the list extracts without directories (useSavedMethod false). The
// selected entries, or every entry when none is. False when it stopped before extracting.
// extracted (if given) receives the full host path of each file extracted whole.
bool extractFiles(MainWindow& window, bool useSavedMethod, bool showDialog,
                  std::vector<std::string>* extracted = nullptr);
// False when no file was chosen.
bool injectFilesCommand(MainWindow& window);
// Tells, in one message after an inject, the files that went in under another name
// ("averylon.dat <- a very long file name indeed.data", a line each); nothing when
// changes is empty.
void tellChangedNames(MainWindow& window, const std::string& changes);
bool createDirectoryCommand(MainWindow& window);
