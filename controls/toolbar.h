// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolbar: a strip of 24 x 22 picture buttons drawn from one bitmap, followed by
// child controls that it hosts in the same row (the "Label :" caption and the label
// field). It lays its entries out left to right by their own sizes and gaps, draws raised
// and pressed buttons itself, keeps the mouse while a button is held, and reports the way
// a menu would: a help line while a button is held and a command when it is clicked.
// It never keeps the keyboard focus: a press hands it to the top-level window.

#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

// Button behaviours.
constexpr uint8_t toolbarPushButton = 0;  // down only while held
constexpr uint8_t toolbarRadioButton = 2; // stays down; a click on another of its group puts it up
// Any other non-zero kind toggles on each click; kind 3 also puts its group up.

// Button states (also the looks a button is drawn with).
constexpr uint8_t buttonUp = 0;
constexpr uint8_t buttonDown = 1;

constexpr int toolbarButtonWidth = 24;
constexpr int toolbarButtonHeight = 22;
constexpr int toolbarLeftMargin = 6; // x of the first entry before its gap
constexpr int toolbarTopMargin = 2;  // y of every entry
constexpr int toolbarHeight = 29;    // the height the main window gives the bar

class Toolbar : public QWidget {
    Q_OBJECT
  public:
    // bitmap: the strip of 16 x 16 pictures; picture i starts at x = 16 i.
    explicit Toolbar(const QPixmap& bitmap = QPixmap(), QWidget* parent = nullptr);

    // Appends a button after the last entry, gapBefore pixels after its gapAfter.
    // groupFirst..groupLast: the ids of the button's radio group (for radio buttons).
    void addButton(uint16_t id, uint16_t imageIndex, uint8_t kind, uint8_t initialState,
                   int gapBefore, int gapAfter, uint16_t groupFirst = 0, uint16_t groupLast = 0);

    // Appends a hosted control of the given size, placed by the same rule as a button.
    // The toolbar takes the control as its child (and so owns it) and returns it.
    QWidget* addControl(uint16_t id, QWidget* control, int width, int gapBefore, int gapAfter,
                        int height);

    // The text shown when the pointer rests on a button (its help line, say); false
    // when no button has the id.
    bool setButtonToolTip(uint16_t id, const QString& text);
    QString buttonToolTip(uint16_t id) const;

    // Sets a button's state and redraws it at once; false when no entry has the id.
    bool setButtonState(uint16_t id, uint8_t state);

    // What tests and the main window may ask.
    int buttonState(uint16_t id) const;  // -1 when no entry has the id
    int buttonLook(uint16_t id) const;   // the look it is drawn with now; -1 when none
    QRect entryRect(uint16_t id) const;  // empty when no entry has the id
    QWidget* control(uint16_t id) const; // the hosted control, or null
    int entryCount() const { return int(entries.size()); }
    // Right edge (exclusive) of the last entry, without its gap after: where the
    // contents end, for narrowing the main window to them.
    int contentsRight() const;

  signals:
    // Posted (queued), in the order a menu would send them:
    // buttonHeld(id) when a button is pressed, then buttonClicked(id, state) when the
    // mouse button is released over the button it was pressed on, then buttonHeld(0)
    // on every release, wherever the pointer is. The command id + 1000 is the string of
    // the help line; 0 hides it.
    void buttonHeld(int id);
    void buttonClicked(int id, int state);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QSize sizeHint() const override;

  private:
    struct Entry {
        bool isButton = false;
        int gapBefore = 0;
        int width = 0;
        int gapAfter = 0;
        int height = 0;
        uint16_t id = 0;
        uint16_t groupFirst = 0;
        uint16_t groupLast = 0;
        uint8_t kind = toolbarPushButton;
        uint8_t state = buttonUp;
        uint8_t look = buttonUp; // what the button shows; follows state except while held
        uint16_t imageIndex = 0;
        QWidget* control = nullptr;
        QRect rect;
        QString toolTip;
    };

    void appendEntry(Entry entry);
    Entry* hitButton(const QPoint& point);
    Entry* findEntry(uint16_t id);
    const Entry* findEntry(uint16_t id) const;
    void drawEntry(Entry& entry, uint8_t look);
    void drawButton(class QPainter& painter, const Entry& entry, uint8_t look) const;
    void post(int id, int state, bool isClick);

    QPixmap bitmap;
    std::vector<Entry> entries;
    int pressedEntry = -1; // index of the entry under mouse capture, or -1
    uint8_t stateAtPress = buttonUp;
    uint8_t pressLook = buttonDown;
    bool pointerInside = false;
};
