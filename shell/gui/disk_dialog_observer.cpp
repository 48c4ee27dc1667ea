// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/disk_dialog_observer.h"

#include "controls/centre_window.h"
#include "controls/gauge.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/gui/disk_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace {

// The owner stays while a transfer runs inside one of its commands: closing it then
// would take the window away from under the transfer.
class CloseRefusal : public QObject {
  public:
    explicit CloseRefusal(QObject* parent) : QObject(parent) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        event->ignore();
        return true;
    }
};

} // namespace

DiskDialogObserver::DiskDialogObserver(QWidget* owner) : owner(owner), questions(owner) {}

DiskDialogObserver::~DiskDialogObserver() { closeProgress(); }

DiskDialog* DiskDialogObserver::dialog() const { return progress.data(); }

MessageAnswer DiskDialogObserver::showMessage(uint32_t stringId, const std::string& text,
                                              MessageButtons buttons) {
    questions.keepInSight(progress.data());
    MessageAnswer answer = questions.showMessage(stringId, text, buttons);
    // Otherwise the disabled owner could be left the active window, deaf to the keys.
    giveProgressTheKeyboard();
    return answer;
}

void DiskDialogObserver::giveProgressTheKeyboard() {
    if (!progress) return;
    progress->activateWindow();
    if (QWidget* cancel = progress->control(controlCancel)) cancel->setFocus(Qt::OtherFocusReason);
}

MessageAnswer DiskDialogObserver::askDiskError(uint32_t cylinder, uint32_t head, uint8_t errorCode,
                                               const Result& cause) {
    MessageAnswer answer = TransferObserver::askDiskError(cylinder, head, errorCode, cause);
    if (answer == MessageAnswer::Ignore) ++ignored;
    return answer;
}

void DiskDialogObserver::openProgress(const std::string& caption, uint32_t gaugeColour) {
    closeProgress();
    // The owner first: a window made under a disabled owner still takes input, while
    // one that is there already would be disabled with it.
    if (owner) {
        owner->setEnabled(false);
        closeRefusal = new CloseRefusal(owner);
        owner->installEventFilter(closeRefusal);
    }
    ownerDisabled = true;
    progress = new DiskDialog(owner);
    // Only the compare has no caption of its own.
    comparing = caption.empty();
    progress->setWindowTitle(comparing ? QString::fromUtf8(loadString(stringComparingDiskCaption))
                                       : QString::fromStdString(caption));
    progress->gauge()->setColour(QColor::fromRgb(QRgb(gaugeColour)));
    centreWindow(progress);
    progress->show();
    giveProgressTheKeyboard();
}

void DiskDialogObserver::setProgressLine(uint32_t lineId, const std::string& text) {
    if (!progress) return;
    // The compare runs as a write that writes nothing.
    const bool compareLine = comparing && lineId == progressLineTransfer;
    progress->setControlText(int(lineId), compareLine
                                              ? QString::fromUtf8(loadString(stringComparing))
                                              : QString::fromStdString(text));
}

void DiskDialogObserver::showProgress(uint32_t percent, char driveLetter) {
    if (!progress) return;
    if (driveLetter) progress->showDrive(driveLetter);
    progress->gauge()->setPercent(percent);
}

void DiskDialogObserver::closeProgress() {
    if (ownerDisabled && owner) owner->setEnabled(true);
    ownerDisabled = false;
    delete closeRefusal.data();
    delete progress.data();
}

void DiskDialogObserver::pumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }
