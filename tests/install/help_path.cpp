// SPDX-License-Identifier: GPL-3.0-or-later
// Prints where the Help menu looks for the user's guide, for a copy of this program put
// where an installation or a build tree would put the desktop program.
#include "shell/gui/help_window.h"

#include <cstdio>

int main() {
    std::printf("%s\n", helpFilePath().c_str());
    return 0;
}
