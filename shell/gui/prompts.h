// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The questions the commands ask: an image is needed, and which image file to open or
// save.

#include <QStringList>
#include <string>

class QWidget;

void showNeedImage(QWidget* owner);
// The chosen file's path, or false when the dialog was cancelled. The dialog opens in
// the folder of currentFile when there is one. Opening lists *.IM? first and adds
// ".IMA" only to a name that names no file; saving adds ".IMA" to a name without one
// and asks before replacing a file.
bool askImageFileToOpen(QWidget* owner, const std::string& currentFile, std::string& path);
bool askImageFileToSave(QWidget* owner, const std::string& currentFile, std::string& path);
// The filter list of the file dialogs from a string of "text|patterns|" pairs.
QStringList fileDialogFilters(const char* pairs);
