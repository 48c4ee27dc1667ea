// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help: the user's guide "QUORVAUS.HLP" beside the program, shown in a window of
// its own. The main window owns one viewer; the guide's window stays open beside it
// until the viewer closes it.

#include <QPointer>
#include <QWidget>
#include <string>

class HelpViewer {
  public:
    // Shows the guide (opening its window beside owner's the first time) and brings it to
    // the front. False when the help file cannot be found or read (nothing is shown then).
    bool showGuide(QWidget* owner);
    void closeGuide();

  private:
    QPointer<QWidget> window;
};

// The help file's path: beside the running program, or in PREFIX/share/quorvane for a
// program installed in PREFIX/bin. Where neither exists, the path beside the program.
std::string helpFilePath();
