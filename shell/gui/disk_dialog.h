// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The progress dialog of the disk transfers ("DISK"): the drive, the steps under way
// (formatting, reading or writing, verifying) and the gauge. It is modeless: the
// transfer runs on and lets events through between its drive steps, and the dialog's
// Cancel (the button, Enter, Escape or the close box) asks it to stop at the next step.
// The transfer closes the dialog when it ends; Cancel never does.

#include "shell/gui/template_dialog.h"

#include <cstdint>

class Gauge;

class DiskDialog : public TemplateDialog {
    Q_OBJECT
  public:
    explicit DiskDialog(QWidget* owner);

    Gauge* gauge() const { return bar; }
    // The text of one of the lines: the drive (303), formatting (310), reading or
    // writing (311), verifying (312).
    QString lineText(int id) const;
    // "Drive %c:" with the letter.
    void showDrive(char letter);

    // Sets stopRequested; the dialog stays until the transfer ends.
    void reject() override;

  private:
    Gauge* bar = nullptr;
};
