// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About box "ABOUTBOX", with the memory that is free and the disk space of the
// folder files are extracted to.

#include <string>

class QWidget;

void runAboutBox(QWidget* owner);
// "%ld KB free" figures of the machine; empty when they cannot be read.
std::string freeMemoryText();
std::string freeDiskText(const std::string& folder);
