// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/message_box.h"

#include "resources/resource_ids.h"
#include "resources/string_table.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// A box that, once it has its size, moves beside a window instead of over it.
class BesideMessageBox : public QMessageBox {
  public:
    BesideMessageBox(const QString& caption, const QString& text, StandardButtons buttons,
                     QWidget* owner, QWidget* beside)
        : QMessageBox(NoIcon, caption, text, buttons, beside ? beside : owner), beside(beside) {}

  protected:
    void showEvent(QShowEvent* event) override {
        // QMessageBox sizes itself here, before the box is on the screen.
        QMessageBox::showEvent(event);
        if (!beside) return;
        QScreen* screen = beside->screen() ? beside->screen() : QGuiApplication::primaryScreen();
        QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
        // The frames a window manager adds are not known before the box is shown: a
        // margin stands for them.
        const int margin = 8;
        QSize size = frameGeometry().size() + QSize(margin, margin);
        QPoint at = placeBeside(beside->frameGeometry(), size, area);
        move(at + QPoint(margin / 2, margin / 2));
    }

  private:
    QWidget* beside;
};

} // namespace

QPoint placeBeside(const QRect& other, QSize size, const QRect& screen) {
    const int top = std::clamp(other.top(), screen.top(),
                               std::max(screen.top(), screen.bottom() + 1 - size.height()));
    const int left = std::clamp(other.left(), screen.left(),
                                std::max(screen.left(), screen.right() + 1 - size.width()));
    if (other.right() + size.width() <= screen.right()) return {other.right() + 1, top};
    if (other.left() - size.width() >= screen.left()) return {other.left() - size.width(), top};
    if (other.bottom() + size.height() <= screen.bottom()) return {left, other.bottom() + 1};
    if (other.top() - size.height() >= screen.top()) return {left, other.top() - size.height()};
    return {std::max(screen.left(), screen.right() + 1 - size.width()), top};
}

QMessageBox::StandardButton showMessageTextLike(QWidget* owner, const std::string& text,
                                                QMessageBox::StandardButtons buttons,
                                                const MessageBoxLook& look) {
    const bool ordered = !look.ordered.empty();
    BesideMessageBox box(QString::fromUtf8(loadString(stringTitleNoImage)),
                         QString::fromStdString(text), ordered ? QMessageBox::NoButton : buttons,
                         owner, look.beside);
    // Names come from untrusted images: never let them be read as markup.
    box.setTextFormat(Qt::PlainText);
    if (!ordered) return QMessageBox::StandardButton(box.exec());

    // Buttons of one role keep the order they were added in, on every desktop.
    std::vector<std::pair<QAbstractButton*, QMessageBox::StandardButton>> answers;
    for (const QuestionButton& button : look.ordered) {
        QPushButton* added = box.addButton(QString::fromUtf8(button.text), QMessageBox::ActionRole);
        answers.emplace_back(added, button.answer);
        if (button.answer == look.escapeAnswer) box.setEscapeButton(added);
        if (answers.size() == 1) box.setDefaultButton(added);
    }
    box.exec();
    for (const auto& [button, answer] : answers)
        if (box.clickedButton() == button) return answer;
    return look.escapeAnswer;
}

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
