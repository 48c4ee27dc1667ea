// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/toolbar.h"

#include <QHelpEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// The stock brushes the buttons are drawn with.
const QColor lightGrey(192, 192, 192);
const QColor grey(128, 128, 128);
const QColor black(0, 0, 0);
const QColor white(255, 255, 255);

constexpr int pictureSize = 16;

} // namespace

Toolbar::Toolbar(const QPixmap& bitmap, QWidget* parent) : QWidget(parent), bitmap(bitmap) {
    // The toolbar never keeps the focus: it stays with the list (or the label field).
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("classToolBar"));
    setWindowTitle(QStringLiteral("ControlBar"));
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Toolbar::appendEntry(Entry entry) {
    // Each entry starts after the previous one's right edge and gap after, then its own
    // gap before: a first button with no gap covers x 6 to 30, y 2 to 24.
    int left = entries.empty() ? toolbarLeftMargin
                               : entries.back().rect.right() + 1 + entries.back().gapAfter;
    left += entry.gapBefore;
    entry.rect = QRect(left, toolbarTopMargin, entry.width, entry.height);
    entries.push_back(entry);
}

void Toolbar::addButton(uint16_t id, uint16_t imageIndex, uint8_t kind, uint8_t initialState,
                        int gapBefore, int gapAfter, uint16_t groupFirst, uint16_t groupLast) {
    Entry entry;
    entry.isButton = true;
    entry.gapBefore = gapBefore;
    entry.width = toolbarButtonWidth;
    entry.gapAfter = gapAfter;
    entry.height = toolbarButtonHeight;
    entry.id = id;
    entry.groupFirst = groupFirst;
    entry.groupLast = groupLast;
    entry.kind = kind;
    entry.state = initialState;
    entry.look = initialState;
    entry.imageIndex = imageIndex;
    appendEntry(entry);
    update(entries.back().rect);
}

QWidget* Toolbar::addControl(uint16_t id, QWidget* control, int width, int gapBefore, int gapAfter,
                             int height) {
    Entry entry;
    entry.gapBefore = gapBefore;
    entry.width = width;
    entry.gapAfter = gapAfter;
    entry.height = height;
    entry.id = id;
    entry.control = control;
    appendEntry(entry);
    if (control) {
        control->setParent(this);
        control->setGeometry(entries.back().rect);
        control->show();
    }
    return control;
}

bool Toolbar::setButtonState(uint16_t id, uint8_t state) {
    Entry* entry = findEntry(id);
    if (!entry) return false;
    entry->state = state;
    drawEntry(*entry, state);
    return true;
}

bool Toolbar::setButtonToolTip(uint16_t id, const QString& text) {
    Entry* entry = findEntry(id);
    if (!entry || !entry->isButton) return false;
    entry->toolTip = text;
    return true;
}

QString Toolbar::buttonToolTip(uint16_t id) const {
    const Entry* entry = findEntry(id);
    return entry ? entry->toolTip : QString();
}

bool Toolbar::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    // The buttons are drawn, not widgets: the tip is the one of the button under the
    // pointer, and it goes away when the pointer leaves that button.
    auto* help = static_cast<QHelpEvent*>(event);
    Entry* entry = hitButton(help->pos());
    if (entry && !entry->toolTip.isEmpty()) {
        QToolTip::showText(help->globalPos(), entry->toolTip, this, entry->rect);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

int Toolbar::buttonState(uint16_t id) const {
    const Entry* entry = findEntry(id);
    return entry ? entry->state : -1;
}

int Toolbar::buttonLook(uint16_t id) const {
    const Entry* entry = findEntry(id);
    return entry ? entry->look : -1;
}

QRect Toolbar::entryRect(uint16_t id) const {
    const Entry* entry = findEntry(id);
    return entry ? entry->rect : QRect();
}

QWidget* Toolbar::control(uint16_t id) const {
    const Entry* entry = findEntry(id);
    return entry ? entry->control : nullptr;
}

int Toolbar::contentsRight() const {
    return entries.empty() ? toolbarLeftMargin : entries.back().rect.right() + 1;
}

QSize Toolbar::sizeHint() const { return QSize(contentsRight(), toolbarHeight); }

Toolbar::Entry* Toolbar::findEntry(uint16_t id) {
    for (Entry& entry : entries)
        if (entry.id == id) return &entry;
    return nullptr;
}

const Toolbar::Entry* Toolbar::findEntry(uint16_t id) const {
    for (const Entry& entry : entries)
        if (entry.id == id) return &entry;
    return nullptr;
}

// The first entry whose rectangle holds the point decides: a button is hit, a hosted
// control is not.
Toolbar::Entry* Toolbar::hitButton(const QPoint& point) {
    for (Entry& entry : entries)
        if (entry.rect.contains(point)) return entry.isButton ? &entry : nullptr;
    return nullptr;
}

void Toolbar::drawEntry(Entry& entry, uint8_t look) {
    entry.look = look;
    // Only the one button is redrawn, at once.
    if (entry.isButton) repaint(entry.rect);
}

void Toolbar::drawButton(QPainter& painter, const Entry& entry, uint8_t look) const {
    const int x = entry.rect.x(), y = entry.rect.y();
    const int w = entry.rect.width(), h = entry.rect.height();
    auto line = [&](int left, int top, int width, int height, const QColor& colour) {
        painter.fillRect(QRect(left, top, width, height), colour);
    };

    line(x, y, w, h, lightGrey);
    // Black edges; the four corner pixels stay light grey.
    line(x + 1, y, w - 2, 1, black);
    line(x + 1, y + h - 1, w - 2, 1, black);
    line(x, y + 1, 1, h - 2, black);
    line(x + w - 1, y + 1, 1, h - 2, black);

    int pictureX = x + (w - pictureSize) / 2;
    int pictureY = y + (h - pictureSize) / 2;
    if (look == buttonDown) {
        // Pressed: the picture moves one pixel down and right under a grey shadow.
        ++pictureX;
        ++pictureY;
        line(x + 1, y + 1, w - 2, 1, grey);
        line(x + 1, y + 1, 1, h - 2, grey);
    } else {
        // Raised: white light at the top and left, a two-pixel grey shade at the
        // bottom and right.
        line(x + 1, y + 1, w - 2, 1, white);
        line(x + 1, y + 1, 1, h - 2, white);
        line(x + 1, y + h - 2, w - 2, 1, grey);
        line(x + 2, y + h - 3, w - 3, 1, grey);
        line(x + w - 2, y + 1, 1, h - 2, grey);
        line(x + w - 3, y + 2, 1, h - 3, grey);
    }
    if (!bitmap.isNull())
        painter.drawPixmap(pictureX, pictureY, bitmap, entry.imageIndex * pictureSize, 0,
                           pictureSize, pictureSize);
}

void Toolbar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.fillRect(QRect(0, height() - 1, width(), 1), black);
    for (const Entry& entry : entries)
        if (entry.isButton && entry.rect.intersects(event->rect()))
            drawButton(painter, entry, entry.look);
}

void Toolbar::post(int id, int state, bool isClick) {
    // Posted, not sent: the receiver handles a click after the toolbar has finished its
    // own redrawing, as it would a menu's message.
    QMetaObject::invokeMethod(
        this,
        [this, id, state, isClick] {
            if (isClick)
                emit buttonClicked(id, state);
            else
                emit buttonHeld(id);
        },
        Qt::QueuedConnection);
}

void Toolbar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A press takes the focus from the hosted label field and hands it to the window,
    // which passes it on to the list.
    if (window() != this) window()->setFocus(Qt::MouseFocusReason);
    pointerInside = true;
    Entry* entry = hitButton(event->position().toPoint());
    if (!entry) return;
    // A radio button that is already down ignores the press, help line included.
    if (entry->kind == toolbarRadioButton && entry->state == buttonDown) return;
    pressedEntry = int(entry - entries.data());
    stateAtPress = entry->state;
    pressLook = entry->state != buttonDown ? buttonDown : buttonUp;
    // Qt keeps the mouse with this widget until the button is released.
    drawEntry(*entry, pressLook);
    post(entry->id, 0, false);
}

void Toolbar::mouseMoveEvent(QMouseEvent* event) {
    if (pressedEntry < 0) return;
    Entry& entry = entries[pressedEntry];
    const bool inside = entry.rect.contains(event->position().toPoint());
    entry.state = inside ? buttonDown : buttonUp;
    if (inside != pointerInside) drawEntry(entry, inside ? pressLook : buttonUp);
    pointerInside = inside;
}

void Toolbar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || pressedEntry < 0) return;
    Entry& entry = entries[pressedEntry];
    pressedEntry = -1;
    if (hitButton(event->position().toPoint()) == &entry) {
        if (entry.kind == toolbarRadioButton || entry.kind == 3) {
            for (Entry& other : entries) {
                if (&other == &entry || !other.isButton || other.id < entry.groupFirst ||
                    other.id > entry.groupLast)
                    continue;
                other.state = buttonUp;
                drawEntry(other, buttonUp);
            }
        }
        if (entry.kind == toolbarPushButton)
            entry.state = buttonUp;
        else
            entry.state = stateAtPress != buttonDown ? buttonDown : buttonUp;
        post(entry.id, entry.state, true);
    }
    // A release elsewhere leaves the state of the last move and sends no command.
    post(0, 0, false);
    drawEntry(entry, entry.state);
}
