// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Message boxes with texts of the string table, for every window of the program.

#include <QMessageBox>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

// A message box with a text of the string table (plain text, never rich), the caption
// string or, with captionId 0, the program's name, and the buttons given.
QMessageBox::StandardButton showMessage(QWidget* owner, uint32_t textId, uint32_t captionId,
                                        QMessageBox::StandardButtons buttons);
// The same with the text's one argument filled in (a name, a path).
QMessageBox::StandardButton showMessageFormatted(QWidget* owner, uint32_t textId,
                                                 uint32_t captionId,
                                                 QMessageBox::StandardButtons buttons,
                                                 const std::string& argument);
QMessageBox::StandardButton showMessageText(QWidget* owner, const std::string& text,
                                            uint32_t captionId,
                                            QMessageBox::StandardButtons buttons);

// One button of a question: the answer it gives and its text, mnemonic included.
struct QuestionButton {
    QMessageBox::StandardButton answer;
    const char* text;
};

// Where a box goes and what it looks like beyond its text.
struct MessageBoxLook {
    // The box belongs to this window and stands beside it, never over it, so that what
    // the window shows stays in sight; null: over the middle of the owner.
    QWidget* beside = nullptr;
    // The buttons in the order they stand, whatever the desktop's usual order; empty:
    // the standard buttons in the desktop's order.
    std::vector<QuestionButton> ordered;
    // What Escape and the close box answer when the buttons are ordered.
    QMessageBox::StandardButton escapeAnswer = QMessageBox::NoButton;
};

// A box of the program's name with the text and either standard buttons or look.ordered.
QMessageBox::StandardButton showMessageTextLike(QWidget* owner, const std::string& text,
                                                QMessageBox::StandardButtons buttons,
                                                const MessageBoxLook& look);

// Where a window of the given frame size stands beside another window's frame within the
// screen's area: to its right, else to its left, else below it, else above it, else at
// the screen's right edge; vertically level with its top where it can be.
QPoint placeBeside(const QRect& other, QSize size, const QRect& screen);
