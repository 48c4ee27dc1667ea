// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "CREATEDIRBOX": asks for the name of a new directory, at most 12 characters (an 8.3
// name with its dot), typed in capitals. The image's Create directory... and the
// browser's Make... both use it.

#include <QString>

class QWidget;

// The name typed, or false when the dialog was cancelled.
bool askDirectoryName(QWidget* owner, QString& name);

constexpr int directoryNameLength = 12;
