// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's hold on its image file: while the image has unsaved changes the file is
// locked (flock), so that a command-line edit of the same file waits or is refused
// instead of being overwritten by the next Save; and a Save over the file replaces it
// only if nobody changed it since it was opened.

#include "platform/host_file.h"
#include "shell/gui/shell_state.h"

#include <string>

// Notes the image file as it is now (after an open or a save) and lets go of any lock.
void rememberImageFile(ShellState& state);
// Takes the lock when the image has unsaved changes, lets go of it when it has none.
void holdImageLockWhileChanged(ShellState& state);
// How a save to path treats the image file: Save over it (overChecked) asks that it is
// still the file opened, unchanged; Save As, chosen with the overwrite question, takes
// it as it is now. Either way the window's own lock, taken now if it was not held,
// counts as the save's.
AtomicWriteOptions imageSaveOptions(ShellState& state, const std::string& path, bool overChecked);
