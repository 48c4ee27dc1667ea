// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a disk transfer shows in the window: while it runs the owner takes no input and
// cannot be closed, and the "DISK" dialog shows the drive, the steps and the gauge;
// events go through between the drive steps, so that the windows repaint and Cancel is
// heard. Messages and the Abort / Retry / Ignore question of a disk error (with its
// cause) are message boxes; while the dialog is up they belong to it and stand beside
// it, and after each the dialog has the keyboard again, so that Escape and Enter still
// cancel. The compare (the empty caption) says "Comparing" where the write says
// "Writing".

#include "floppy/transfer_observer.h"
#include "shell/gui/gui_questions.h"

#include <QPointer>

class DiskDialog;
class QWidget;

class DiskDialogObserver : public TransferObserver {
  public:
    explicit DiskDialogObserver(QWidget* owner);
    ~DiskDialogObserver() override;
    DiskDialogObserver(const DiskDialogObserver&) = delete;
    DiskDialogObserver& operator=(const DiskDialogObserver&) = delete;

    MessageAnswer showMessage(uint32_t stringId, const std::string& text,
                              MessageButtons buttons) override;
    MessageAnswer askDiskError(uint32_t cylinder, uint32_t head, uint8_t errorCode,
                               const Result& cause) override;
    void openProgress(const std::string& caption, uint32_t gaugeColour) override;
    void setProgressLine(uint32_t lineId, const std::string& text) override;
    void showProgress(uint32_t percent, char driveLetter) override;
    void closeProgress() override;
    void pumpEvents() override;
    // Kept, not shown: the command that started the transfer says it with the drive's name.
    void driveNotOpened(const Result& cause) override { notOpened = cause; }

    // The open dialog, or null.
    DiskDialog* dialog() const;
    // How many disk errors the user let go with Ignore: a write that ends with any did
    // not put the whole image on the disk.
    uint32_t ignoredErrors() const { return ignored; }
    // Why the transfer could not open the drive; ok when it did (or did not try).
    const Result& driveNotOpenedCause() const { return notOpened; }

  private:
    // The dialog becomes the active window with the keyboard on its Cancel button.
    void giveProgressTheKeyboard();

    QPointer<QWidget> owner;
    QPointer<DiskDialog> progress;
    QPointer<QObject> closeRefusal; // on the owner while the dialog is up
    MessageBoxQuestions questions;
    uint32_t ignored = 0;
    Result notOpened;
    bool ownerDisabled = false;
    bool comparing = false;
};
