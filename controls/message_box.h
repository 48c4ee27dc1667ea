#pragma once
// Message boxes with texts of the string table, for every window of the program.

#include <QMessageBox>
#include <cstdint>
#include <string>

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
