// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the desktop has an application for a file: an application installed in the
// user's or the system's data folders (a ".desktop" file) that declares the file's type,
// or that an association list ("mimeapps.list") names for it. A file's type is the one its
// name gives, or any type it inherits from ("text/x-csrc" opens with what opens
// "text/plain").

#include <QString>
#include <QStringList>

struct DesktopFolders {
    QStringList config; // where "mimeapps.list" may be: the user's first
    QStringList data;   // their "applications" subfolders hold the applications
};

// $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, $XDG_DATA_HOME and $XDG_DATA_DIRS, or their
// defaults when they are unset.
DesktopFolders desktopFoldersFromEnvironment();

// True when an installed application opens files of this name's type.
bool hasRegisteredApplication(const QString& fileName, const DesktopFolders& folders);
