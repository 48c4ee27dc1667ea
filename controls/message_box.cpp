/*
 * Turns string table ids into finished text and shows it in a modal box. The functions that take a
 * text id only prepare the text, with or without an argument, and pass it to showMessageText, so
 * caption and plain-text format are settled in one place.
 */
#include "controls/message_box.h"

#include "resources/resource_ids.h"
#include "resources/string_table.h"

QMessageBox::StandardButton showMessageText(QWidget* owner, const std::string& text,
                                            uint32_t captionId,
                                            QMessageBox::StandardButtons buttons) {
    const char* caption = captionId ? loadString(captionId) : loadString(stringTitleNoImage);
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(caption), QString::fromStdString(text),
                    buttons, owner);
    // Names come from untrusted images: never let them be read as markup.
    box.setTextFormat(Qt::PlainText);
    // Blocks in its own event loop until the box is closed. With only standard buttons in it, the
    // result of exec is the value of one of them.
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton showMessage(QWidget* owner, uint32_t textId, uint32_t captionId,
                                        QMessageBox::StandardButtons buttons) {
    return showMessageText(owner, loadString(textId), captionId, buttons);
}

QMessageBox::StandardButton showMessageFormatted(QWidget* owner, uint32_t textId,
                                                 uint32_t captionId,
                                                 QMessageBox::StandardButtons buttons,
                                                 const std::string& argument) {
    return showMessageText(owner, formatString(textId, argument), captionId, buttons);
}
