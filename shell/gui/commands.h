#pragma once
// The commands of the menu and the toolbar, dispatched by their ids. Each checks for an
// image where it needs one, calls the core, then keeps the title, the modified flag and
// the file list in step.

#include <cstdint>
#include <string>

class QWidget;

void dispatchCommand(QWidget* owner, uint16_t id);

// The commands other parts of the window call directly.
bool saveCommand(QWidget* owner);
bool saveAsCommand(QWidget* owner);
// Opens an image named without asking (the command line); false when it did not load.
bool openImageFile(QWidget* owner, const std::string& path);
// Extract (124): the selected entries, or all when none is, into the extract folder by
// the saved method.
uint32_t extractSelectedEntries(QWidget* owner);
