#pragma once
// The questions the commands ask: save before going on, an image is needed, and which
// image file to open or save.

#include <QStringList>
#include <string>

class QWidget;

// True to go on: nothing unsaved, or No, or Yes and the image was saved.
bool promptSaveChanges(QWidget* owner);
void showNeedImage(QWidget* owner);
// The chosen file's path, or false when the dialog was cancelled. Opening lists *.IM?
// first; saving adds ".IMA" to a name without one and asks before replacing a file.
bool askImageFileToOpen(QWidget* owner, std::string& path);
bool askImageFileToSave(QWidget* owner, std::string& path);
// The filter list of the file dialogs from a string of "text|patterns|" pairs.
QStringList fileDialogFilters(const char* pairs);
