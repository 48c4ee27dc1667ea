// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbar driven with real mouse events: layout, push and radio buttons, what is
// posted and when, and how buttons are drawn.

#include "controls/toolbar.h"
#include "resources/pictures.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

namespace {

// The widget's rules shown on a row of its own (the main window's row is the main
// window's to test): two push buttons, a radio group of three, another group of two, then
// a caption and a field.
enum : uint16_t {
    // The ids double as the numbers in the expected reports, so "held 2" below is pushTwo. None of
    // them is 0, because the toolbar reports 0 once a hold has ended.
    pushOne = 1,
    pushTwo = 2,
    // The ids of a group run without a break: the loops in init() walk from the first to the last,
    // and addButton() is given both ends as the bounds of the group.
    radioFirst = 10,
    radioSecond = 11,
    radioThird = 12,
    otherFirst = 20,
    otherSecond = 21,
    captionId = 30,
    fieldId = 31,
};

// Delivers one mouse event straight to the widget, so its handler has run by the time the call
// returns and a button's look can be compared at once. What the toolbar reports arrives later,
// which is why the tests wait for the list of reports.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint position) {
    // Qt wants the buttons still held after the event: a release has none, a press and a move have
    // the left one.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // A move is not caused by a button, so it names none here although the left one is held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(position), widget->mapToGlobal(QPointF(position)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Each test function and each data row gets a toolbar of its own from init(), with buttons 10 and
// 20 down, and loses it in cleanup(). The tests tell a button's state, which is what a finished
// click leaves behind, from its look, which follows the pointer while the button is held.
class ToolbarTest : public QObject {
    Q_OBJECT

    Toolbar* toolbar = nullptr;
    QStringList posted; // what the toolbar reported, in order

  private slots:
    void initTestCase() {
        QVERIFY2(!QFontInfo(QApplication::font()).family().isEmpty(), "no usable font");
    }

    void init() {
        toolbar = new Toolbar(toolbarBitmap());
        // Picture 0 is a page, picture 1 a folder.
        toolbar->addButton(pushOne, 0, toolbarPushButton, buttonUp, 0, 0);
        // The gap of 5 after this button and the gap of 3 before the first radio button add up:
        // this one ends at x 54, so the group begins at 62.
        toolbar->addButton(pushTwo, 1, toolbarPushButton, buttonUp, 0, 5);
        // Only the first button of a group has a gap before it, so the others stand edge to edge.
        for (uint16_t id = radioFirst; id <= radioThird; ++id)
            toolbar->addButton(id, 8, toolbarRadioButton, buttonUp, id == radioFirst ? 3 : 0, 0,
                               radioFirst, radioThird);
        for (uint16_t id = otherFirst; id <= otherSecond; ++id)
            toolbar->addButton(id, 12, toolbarRadioButton, buttonUp, id == otherFirst ? 4 : 0, 0,
                               otherFirst, otherSecond);
        toolbar->addControl(captionId, new QLabel("Label :"), 43, 5, 5, 26);
        toolbar->addControl(fieldId, new QLineEdit, 135, 5, 5, 23);
        toolbar->setButtonState(radioFirst, buttonDown);
        toolbar->setButtonState(otherFirst, buttonDown);
        toolbar->resize(640, toolbarHeight);
        toolbar->show();
        QVERIFY(QTest::qWaitForWindowExposed(toolbar));
        // The list is a member and still holds the previous test's reports. It is emptied, and the
        // signals are connected, only after the setup, so that it records just what the test
        // itself brings about.
        posted.clear();
        connect(toolbar, &Toolbar::buttonHeld, this,
                [this](int id) { posted << QString("held %1").arg(id); });
        connect(toolbar, &Toolbar::buttonClicked, this, [this](int id, int state) {
            posted << QString("clicked %1 %2").arg(id).arg(state);
        });
    }

    void cleanup() {
        delete toolbar;
        toolbar = nullptr;
    }

    // The positions follow from the sizes and gaps given in init(). The second group starts at 134
    // + 4 = 138 and ends at 186, the caption starts at 186 + 5 = 191 and ends at 234, and the
    // field starts at 234 + 5 + 5 = 244.
    void entriesAreLaidOutByTheirGaps_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("first button") << int(pushOne) << QRect(6, 2, 24, 22);
        QTest::newRow("second button") << int(pushTwo) << QRect(30, 2, 24, 22);
        QTest::newRow("gap after and gap before add up") << int(radioFirst) << QRect(62, 2, 24, 22);
        QTest::newRow("no gap") << int(radioThird) << QRect(110, 2, 24, 22);
        QTest::newRow("gap before only") << int(otherFirst) << QRect(138, 2, 24, 22);
        QTest::newRow("caption") << int(captionId) << QRect(191, 2, 43, 26);
        QTest::newRow("field") << int(fieldId) << QRect(244, 2, 135, 23);
    }
    void entriesAreLaidOutByTheirGaps() {
        QFETCH(int, id);
        QFETCH(QRect, expected);
        QCOMPARE(toolbar->entryRect(uint16_t(id)), expected);
        // Only the caption and the field have a widget; it must lie exactly where the toolbar
        // reckons the entry to be.
        if (QWidget* control = toolbar->control(uint16_t(id)))
            QCOMPARE(control->geometry(), expected);
    }

    // The field starts at 244 and is 135 wide, which makes 379: the gap of 5 after it does not
    // count.
    void contentsEndAtTheLabelField() { QCOMPARE(toolbar->contentsRight(), 379); }

    void clickingARadioButtonMovesTheGroupsDownButton() {
        const QPoint third = toolbar->entryRect(radioThird).center();
        sendMouse(toolbar, QEvent::MouseButtonPress, third);
        QCOMPARE(toolbar->buttonLook(radioThird), int(buttonDown));
        sendMouse(toolbar, QEvent::MouseButtonRelease, third);

        QCOMPARE(toolbar->buttonState(radioThird), int(buttonDown));
        QCOMPARE(toolbar->buttonState(radioFirst), int(buttonUp));
        QCOMPARE(toolbar->buttonLook(radioFirst), int(buttonUp));
        // The other group keeps its button.
        QCOMPARE(toolbar->buttonState(otherFirst), int(buttonDown));
        // The last figure of "clicked" is the button's state after the click. The final "held 0"
        // ends the hold that "held 12" began.
        QTRY_COMPARE(posted, QStringList({"held 12", "clicked 12 1", "held 0"}));
    }

    void aRadioButtonThatIsDownIgnoresAPress() {
        const QPoint name = toolbar->entryRect(radioFirst).center();
        sendMouse(toolbar, QEvent::MouseButtonPress, name);
        sendMouse(toolbar, QEvent::MouseButtonRelease, name);
        // Reports may still be waiting in the queue here. Without delivering them first, the list
        // would look empty whatever the toolbar had posted.
        QCoreApplication::sendPostedEvents(); // what the toolbar posted
        QVERIFY2(posted.isEmpty(), qPrintable(posted.join(", ")));
        QCOMPARE(toolbar->buttonState(radioFirst), int(buttonDown));
        QCOMPARE(toolbar->buttonLook(radioFirst), int(buttonDown));
    }

    void draggingOffAPushButtonSendsNoCommand() {
        const QPoint two = toolbar->entryRect(pushTwo).center();
        const QPoint away(two.x(), 27); // below the button, still on the bar
        sendMouse(toolbar, QEvent::MouseButtonPress, two);
        QCOMPARE(toolbar->buttonLook(pushTwo), int(buttonDown));
        sendMouse(toolbar, QEvent::MouseMove, away);
        QCOMPARE(toolbar->buttonLook(pushTwo), int(buttonUp));
        sendMouse(toolbar, QEvent::MouseButtonRelease, away);
        // Letting go outside the button still ends the hold, so "held 0" comes even though no
        // click does.
        QTRY_COMPARE(posted, QStringList({"held 2", "held 0"}));
        QCOMPARE(toolbar->buttonState(pushTwo), int(buttonUp));
    }

    void aPushButtonClickedGoesBackUp() {
        const QPoint two = toolbar->entryRect(pushTwo).center();
        sendMouse(toolbar, QEvent::MouseButtonPress, two);
        // The centre is (41, 12), so the pointer goes to (43, 13), still inside the button: a
        // small slip of the hand must not lose the click.
        sendMouse(toolbar, QEvent::MouseMove, two + QPoint(2, 1));
        sendMouse(toolbar, QEvent::MouseButtonRelease, two + QPoint(2, 1));
        // The state reported is 0 where a radio button reports 1, since a push button does not
        // stay down.
        QTRY_COMPARE(posted, QStringList({"held 2", "clicked 2 0", "held 0"}));
        QCOMPARE(toolbar->buttonState(pushTwo), int(buttonUp));
        QCOMPARE(toolbar->buttonLook(pushTwo), int(buttonUp));
    }

    void aHeldRadioButtonFollowsThePointerOutAndBack() {
        const QPoint second = toolbar->entryRect(radioSecond).center();
        sendMouse(toolbar, QEvent::MouseButtonPress, second);
        sendMouse(toolbar, QEvent::MouseMove, QPoint(second.x(), 27));
        QCOMPARE(toolbar->buttonLook(radioSecond), int(buttonUp));
        sendMouse(toolbar, QEvent::MouseMove, second);
        QCOMPARE(toolbar->buttonLook(radioSecond), int(buttonDown));
        // Released over another button: no command, the group stays as it was.
        const QPoint third = toolbar->entryRect(radioThird).center();
        sendMouse(toolbar, QEvent::MouseMove, third);
        sendMouse(toolbar, QEvent::MouseButtonRelease, third);
        QTRY_COMPARE(posted, QStringList({"held 11", "held 0"}));
        QCOMPARE(toolbar->buttonState(radioSecond), int(buttonUp));
        QCOMPARE(toolbar->buttonState(radioFirst), int(buttonDown));
    }

    // The places are read off the layout: the first button starts at x 6, button 2 ends at 54 and
    // button 10 starts at 62, the caption covers x 191 to 233, and the last row of the buttons is
    // 23.
    void pressesOffTheButtonsAreIgnored_data() {
        QTest::addColumn<QPoint>("where");
        QTest::newRow("left margin") << QPoint(2, 10);
        QTest::newRow("gap between groups") << QPoint(57, 10);
        QTest::newRow("hosted caption") << QPoint(200, 10);
        QTest::newRow("below the buttons") << QPoint(20, 26);
    }
    void pressesOffTheButtonsAreIgnored() {
        QFETCH(QPoint, where);
        sendMouse(toolbar, QEvent::MouseButtonPress, where);
        sendMouse(toolbar, QEvent::MouseButtonRelease, where);
        QCoreApplication::sendPostedEvents(); // what the toolbar posted
        QVERIFY2(posted.isEmpty(), qPrintable(posted.join(", ")));
    }

    void setButtonStateNeedsAnExistingEntry() {
        // No entry has the id 999, so the return value has to tell the caller that nothing was
        // set.
        QVERIFY(!toolbar->setButtonState(999, buttonDown));
        QVERIFY(toolbar->setButtonState(radioThird, buttonDown));
        QCOMPARE(toolbar->buttonLook(radioThird), int(buttonDown));
    }

    void buttonsAreDrawnRaisedOrPressed() {
        // The rectangles are in widget coordinates and serve as pixel positions in the image,
        // which takes a scale factor of 1.
        const QImage bar = toolbar->grab().toImage();
        const QRect up = toolbar->entryRect(pushOne); // x 6, y 2
        const QRect down = toolbar->entryRect(radioFirst);
        auto at = [&](const QRect& r, int dx, int dy) {
            return bar.pixelColor(r.x() + dx, r.y() + dy);
        };
        // Black edges, light grey corners on both.
        QCOMPARE(at(up, 0, 0), QColor(192, 192, 192));
        QCOMPARE(at(up, 1, 0), QColor(0, 0, 0));
        QCOMPARE(at(up, 0, 1), QColor(0, 0, 0));
        QCOMPARE(at(down, 0, 0), QColor(192, 192, 192));
        // Raised: white light inside the top and left, grey shade at bottom and right.
        QCOMPARE(at(up, 1, 1), QColor(255, 255, 255));
        // A button is 24 by 22, so its outer edges are column 23 and row 21. The shade is looked
        // for just inside them, in row 20 and in column 22.
        QCOMPARE(at(up, 5, 20), QColor(128, 128, 128));
        QCOMPARE(at(up, 22, 5), QColor(128, 128, 128));
        // Pressed: grey inside the top and left, no shade.
        QCOMPARE(at(down, 1, 1), QColor(128, 128, 128));
        QCOMPARE(at(down, 5, 20), QColor(192, 192, 192));
        // The bar's bottom row is a black line.
        QCOMPARE(bar.pixelColor(300, toolbarHeight - 1), QColor(0, 0, 0));
    }

    void thePictureMovesWhenPressed() {
        // Picture 0 (a page) has its black top edge at picture row 1, x 3..10.
        const QRect one = toolbar->entryRect(pushOne);
        // The picture begins 4 pixels right of and 3 below the button's corner. With the button at
        // (6, 2), pixel (3, 1) of the picture falls on (13, 6).
        const QPoint topEdge(one.x() + 4 + 3, one.y() + 3 + 1);
        QCOMPARE(toolbar->grab().toImage().pixelColor(topEdge), QColor(0, 0, 0));
        toolbar->setButtonState(pushOne, buttonDown);
        const QImage pressed = toolbar->grab().toImage();
        // Pressed, the picture moves one pixel right and one down, so (14, 7) is black. The point
        // above it, (14, 6), lay on the black edge while the button was up and now shows the face;
        // that second check proves the edge has left its old row.
        QCOMPARE(pressed.pixelColor(topEdge + QPoint(1, 1)), QColor(0, 0, 0));
        QCOMPARE(pressed.pixelColor(topEdge + QPoint(1, 0)), QColor(192, 192, 192));
    }
};

QTEST_MAIN(ToolbarTest)
#include "tst_toolbar.moc"
