#pragma once
// The help: the user's guide "QUORVAUS.HLP" beside the program, shown in a window of
// its own. The index request opens it, the quit request closes it.

#include <string>

class QWidget;

enum class HelpRequest { Index, Quit };

// False when the help file cannot be found or read (nothing is shown then).
bool showHelp(QWidget* owner, HelpRequest request);
// The help file's path beside the running program.
std::string helpFilePath();
