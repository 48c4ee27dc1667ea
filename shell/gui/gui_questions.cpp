// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/gui_questions.h"

#include "controls/message_box.h"

// Turns a question of the program into a message box and the button pressed into a MessageAnswer.
// The first switch picks the buttons, showMessageTextLike shows the box for the owner, and the
// second switch translates the result. The string id is not used; the text arrives ready to show.
MessageAnswer MessageBoxQuestions::showMessage(uint32_t, const std::string& text,
                                               MessageButtons buttons) {
    QMessageBox::StandardButtons shown = QMessageBox::Ok;
    MessageBoxLook look;
    look.beside = beside;
    switch (buttons) {
    case MessageButtons::Ok:
        shown = QMessageBox::Ok;
        break;
    case MessageButtons::OkCancel:
        shown = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MessageButtons::YesNo:
        shown = QMessageBox::Yes | QMessageBox::No;
        break;
    case MessageButtons::YesNoCancel:
        shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    // shown keeps its initial Ok in this case; the three buttons travel in look.ordered instead.
    case MessageButtons::AbortRetryIgnore:
        // In this order on every desktop, each with its letter; Escape and the close box
        // abort.
        look.ordered = {{QMessageBox::Abort, "&Abort"},
                        {QMessageBox::Retry, "&Retry"},
                        {QMessageBox::Ignore, "&Ignore"}};
        look.escapeAnswer = QMessageBox::Abort;
        break;
    }
    switch (showMessageTextLike(owner, text, shown, look)) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Abort:
        return MessageAnswer::Abort;
    case QMessageBox::Retry:
        return MessageAnswer::Retry;
    case QMessageBox::Ignore:
        return MessageAnswer::Ignore;
    default:
        // A box closed without a button: the most careful answer it offered.
        if (buttons == MessageButtons::YesNo) return MessageAnswer::No;
        if (buttons == MessageButtons::AbortRetryIgnore) return MessageAnswer::Abort;
        if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
        // What remains is OkCancel and YesNoCancel, which both offer Cancel. A new MessageButtons
        // value would also end here, so it needs its own line above if it has no Cancel.
        return MessageAnswer::Cancel;
    }
}
