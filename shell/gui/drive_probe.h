// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The floppy drives the machine has, as the main window needs them: which exist (their
// menu items and toolbar buttons) and of which size (the buttons' pictures).

#include <cstdint>
#include <string>

void probeDrives();
// The PC drive type of drive 0 (A:) or 1 (B:): 0 absent, 1 360 KB, 2 1.2 MB, 3 720 KB,
// 4 1.44 MB, 5 and 6 2.88 MB.
uint8_t driveTypeOf(int drive);
bool isThreeAndAHalfInchDrive(uint8_t type);
// "A: (/dev/fd0)", or for a drive whose driver says more, what it is and what it holds:
// "A: (USB floppy drive (TEAC FD-05PUB, /dev/sdb): 1.44 MB disk)".
std::string driveName(int drive);
