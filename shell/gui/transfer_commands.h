// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disk transfers of the menu and the toolbar, on the window's current drive: Read
// disk, Write disk, Format and write disk and Compare disk. Each shows the "DISK" dialog
// while it runs, then keeps the title, the modified flag and the list in step. The
// caller checks that an image is there for the three that need one.

class MainWindow;

// Asks to save unsaved changes, empties the image and reads the disk into it: an image
// without a file ("(Untitled)"), modified, once the whole disk was read.
void readDiskCommand(MainWindow& window);
// Writes the image to the disk, formatting every track first when asked; a plain write
// that put the whole image on the disk leaves nothing unsaved.
void writeDiskCommand(MainWindow& window, bool formatFirst);
// Compares the disk with the image; every difference is asked about as a disk error.
void compareDiskCommand(MainWindow& window);

#include <string>

// With READRECORD on, the record and the sector map of the last disk read are written
// beside the image the first time it is saved after that read (PATH.log, PATH.map); with
// it off, only the map of a read that was stopped.
// Nothing when no record is waiting; a file that can't be written is reported.
void writeReadRecordBeside(MainWindow& window, const std::string& imagePath);
// Whether the record waiting may be written beside imagePath: true when nothing is at the
// names it would take or the user answers Yes to the question naming what is there.
// True when no record is waiting.
bool mayReplaceReadRecordBeside(MainWindow& window, const std::string& imagePath);
// The image the record belongs to is gone (Open, New, Close image): nothing is written.
void forgetReadRecord();
