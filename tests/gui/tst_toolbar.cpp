// The toolbar driven with real mouse events: layout, push and radio buttons, what is
// posted and when, and how buttons are drawn.

#include "controls/toolbar.h"
#include "resources/pictures.h"
#include "resources/resource_ids.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

namespace {

struct ButtonRow {
    uint16_t id;
    uint16_t image;
    uint8_t kind;
    int gapBefore;
    int gapAfter;
    uint16_t groupFirst;
    uint16_t groupLast;
};

// The main window's row, with both drives present.
constexpr ButtonRow startRow[] = {
    {commandNew, 0, toolbarPushButton, 0, 0, 0, 0},
    {commandOpen, 1, toolbarPushButton, 0, 0, 0, 0},
    {commandSave, 2, toolbarPushButton, 0, 0, 0, 0},
    {commandExtractAs, 6, toolbarPushButton, 5, 0, 0, 0},
    {commandInject, 7, toolbarPushButton, 0, 0, 0, 0},
    {commandSelect, 16, toolbarPushButton, 0, 5, 0, 0},
    {commandUseDriveA, 12, toolbarRadioButton, 0, 0, 140, 141},
    {commandUseDriveB, 14, toolbarRadioButton, 0, 0, 140, 141},
    {commandReadDisk, 3, toolbarPushButton, 5, 0, 0, 0},
    {commandWriteDisk, 4, toolbarPushButton, 0, 0, 0, 0},
    {commandFormatAndWriteDisk, 5, toolbarPushButton, 0, 0, 0, 0},
    {commandSortByName, 8, toolbarRadioButton, 5, 0, 131, 134},
    {commandSortByType, 9, toolbarRadioButton, 0, 0, 131, 134},
    {commandSortBySize, 10, toolbarRadioButton, 0, 0, 131, 134},
    {commandSortByDate, 11, toolbarRadioButton, 0, 5, 131, 134},
};

void sendMouse(QWidget* widget, QEvent::Type type, QPoint position) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(position), widget->mapToGlobal(QPointF(position)), button,
                      held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

class ToolbarTest : public QObject {
    Q_OBJECT

    Toolbar* toolbar = nullptr;
    QStringList posted;  // what the toolbar reported, in order

private slots:
    void initTestCase() {
        QVERIFY2(!QFontInfo(QApplication::font()).family().isEmpty(), "no usable font");
    }

    void init() {
        toolbar = new Toolbar(toolbarBitmap());
        for (const ButtonRow& row : startRow)
            toolbar->addButton(row.id, row.image, row.kind, buttonUp, row.gapBefore,
                               row.gapAfter, row.groupFirst, row.groupLast);
        toolbar->addControl(controlLabelCaption, new QLabel("Label :"), 43, 5, 5, 26);
        toolbar->addControl(controlLabelEdit, new QLineEdit, 135, 5, 5, 23);
        toolbar->setButtonState(commandUseDriveA, buttonDown);
        toolbar->setButtonState(commandSortByName, buttonDown);
        toolbar->resize(640, toolbarHeight);
        toolbar->show();
        QVERIFY(QTest::qWaitForWindowExposed(toolbar));
        posted.clear();
        connect(toolbar, &Toolbar::buttonHeld, this,
                [this](int id) { posted << QString("held %1").arg(id); });
        connect(toolbar, &Toolbar::buttonClicked, this,
                [this](int id, int state) { posted << QString("clicked %1 %2").arg(id).arg(state); });
    }

    void cleanup() {
        delete toolbar;
        toolbar = nullptr;
    }

    void entriesAreLaidOutByTheirGaps_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("first button") << int(commandNew) << QRect(6, 2, 24, 22);
        QTest::newRow("third button") << int(commandSave) << QRect(54, 2, 24, 22);
        QTest::newRow("gap before after x 78") << int(commandExtractAs) << QRect(83, 2, 24, 22);
        QTest::newRow("after a gap after") << int(commandUseDriveA) << QRect(160, 2, 24, 22);
        QTest::newRow("both gaps add up") << int(commandSortByName) << QRect(290, 2, 24, 22);
        QTest::newRow("caption") << int(controlLabelCaption) << QRect(396, 2, 43, 26);
        QTest::newRow("label field") << int(controlLabelEdit) << QRect(449, 2, 135, 23);
    }
    void entriesAreLaidOutByTheirGaps() {
        QFETCH(int, id);
        QFETCH(QRect, expected);
        QCOMPARE(toolbar->entryRect(uint16_t(id)), expected);
        if (QWidget* control = toolbar->control(uint16_t(id)))
            QCOMPARE(control->geometry(), expected);
    }

    void contentsEndAtTheLabelField() { QCOMPARE(toolbar->contentsRight(), 584); }

    void clickingARadioButtonMovesTheGroupsDownButton() {
        const QPoint size = toolbar->entryRect(commandSortBySize).center();
        sendMouse(toolbar, QEvent::MouseButtonPress, size);
        QCOMPARE(toolbar->buttonLook(commandSortBySize), int(buttonDown));
        sendMouse(toolbar, QEvent::MouseButtonRelease, size);

        QCOMPARE(toolbar->buttonState(commandSortBySize), int(buttonDown));
        QCOMPARE(toolbar->buttonState(commandSortByName), int(buttonUp));
        QCOMPARE(toolbar->buttonLook(commandSortByName), int(buttonUp));
        // The other group keeps its button.
        QCOMPARE(toolbar->buttonState(commandUseDriveA), int(buttonDown));
        QTRY_COMPARE(posted, QStringList({"held 133", "clicked 133 1", "held 0"}));
    }

    void aRadioButtonThatIsDownIgnoresAPress() {
        const QPoint name = toolbar->entryRect(commandSortByName).center();
        sendMouse(toolbar, QEvent::MouseButtonPress, name);
        sendMouse(toolbar, QEvent::MouseButtonRelease, name);
        QCoreApplication::sendPostedEvents();  // what the toolbar posted
        QVERIFY2(posted.isEmpty(), qPrintable(posted.join(", ")));
        QCOMPARE(toolbar->buttonState(commandSortByName), int(buttonDown));
        QCOMPARE(toolbar->buttonLook(commandSortByName), int(buttonDown));
    }

    void draggingOffAPushButtonSendsNoCommand() {
        const QPoint open = toolbar->entryRect(commandOpen).center();
        const QPoint away(open.x(), 27);  // below the button, still on the bar
        sendMouse(toolbar, QEvent::MouseButtonPress, open);
        QCOMPARE(toolbar->buttonLook(commandOpen), int(buttonDown));
        sendMouse(toolbar, QEvent::MouseMove, away);
        QCOMPARE(toolbar->buttonLook(commandOpen), int(buttonUp));
        sendMouse(toolbar, QEvent::MouseButtonRelease, away);
        QTRY_COMPARE(posted, QStringList({"held 102", "held 0"}));
        QCOMPARE(toolbar->buttonState(commandOpen), int(buttonUp));
    }

    void aPushButtonClickedGoesBackUp() {
        const QPoint open = toolbar->entryRect(commandOpen).center();
        sendMouse(toolbar, QEvent::MouseButtonPress, open);
        sendMouse(toolbar, QEvent::MouseMove, open + QPoint(2, 1));
        sendMouse(toolbar, QEvent::MouseButtonRelease, open + QPoint(2, 1));
        QTRY_COMPARE(posted, QStringList({"held 102", "clicked 102 0", "held 0"}));
        QCOMPARE(toolbar->buttonState(commandOpen), int(buttonUp));
        QCOMPARE(toolbar->buttonLook(commandOpen), int(buttonUp));
    }

    void aHeldRadioButtonFollowsThePointerOutAndBack() {
        const QPoint type = toolbar->entryRect(commandSortByType).center();
        sendMouse(toolbar, QEvent::MouseButtonPress, type);
        sendMouse(toolbar, QEvent::MouseMove, QPoint(type.x(), 27));
        QCOMPARE(toolbar->buttonLook(commandSortByType), int(buttonUp));
        sendMouse(toolbar, QEvent::MouseMove, type);
        QCOMPARE(toolbar->buttonLook(commandSortByType), int(buttonDown));
        // Released over another button: no command, the group stays as it was.
        const QPoint date = toolbar->entryRect(commandSortByDate).center();
        sendMouse(toolbar, QEvent::MouseMove, date);
        sendMouse(toolbar, QEvent::MouseButtonRelease, date);
        QTRY_COMPARE(posted, QStringList({"held 132", "held 0"}));
        QCOMPARE(toolbar->buttonState(commandSortByType), int(buttonUp));
        QCOMPARE(toolbar->buttonState(commandSortByName), int(buttonDown));
    }

    void pressesOffTheButtonsAreIgnored_data() {
        QTest::addColumn<QPoint>("where");
        QTest::newRow("left margin") << QPoint(2, 10);
        QTest::newRow("gap between groups") << QPoint(80, 10);
        QTest::newRow("hosted caption") << QPoint(400, 10);
        QTest::newRow("below the buttons") << QPoint(20, 26);
    }
    void pressesOffTheButtonsAreIgnored() {
        QFETCH(QPoint, where);
        sendMouse(toolbar, QEvent::MouseButtonPress, where);
        sendMouse(toolbar, QEvent::MouseButtonRelease, where);
        QCoreApplication::sendPostedEvents();  // what the toolbar posted
        QVERIFY2(posted.isEmpty(), qPrintable(posted.join(", ")));
    }

    void setButtonStateNeedsAnExistingEntry() {
        QVERIFY(!toolbar->setButtonState(999, buttonDown));
        QVERIFY(toolbar->setButtonState(commandSortByDate, buttonDown));
        QCOMPARE(toolbar->buttonLook(commandSortByDate), int(buttonDown));
    }

    void buttonsAreDrawnRaisedOrPressed() {
        const QImage bar = toolbar->grab().toImage();
        const QRect up = toolbar->entryRect(commandNew);         // x 6, y 2
        const QRect down = toolbar->entryRect(commandSortByName);
        auto at = [&](const QRect& r, int dx, int dy) { return bar.pixelColor(r.x() + dx, r.y() + dy); };
        // Black edges, light grey corners on both.
        QCOMPARE(at(up, 0, 0), QColor(192, 192, 192));
        QCOMPARE(at(up, 1, 0), QColor(0, 0, 0));
        QCOMPARE(at(up, 0, 1), QColor(0, 0, 0));
        QCOMPARE(at(down, 0, 0), QColor(192, 192, 192));
        // Raised: white light inside the top and left, grey shade at bottom and right.
        QCOMPARE(at(up, 1, 1), QColor(255, 255, 255));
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
        const QRect open = toolbar->entryRect(commandNew);
        const QPoint topEdge(open.x() + 4 + 3, open.y() + 3 + 1);
        QCOMPARE(toolbar->grab().toImage().pixelColor(topEdge), QColor(0, 0, 0));
        toolbar->setButtonState(commandNew, buttonDown);
        const QImage pressed = toolbar->grab().toImage();
        QCOMPARE(pressed.pixelColor(topEdge + QPoint(1, 1)), QColor(0, 0, 0));
        QCOMPARE(pressed.pixelColor(topEdge + QPoint(1, 0)), QColor(192, 192, 192));
    }
};

QTEST_MAIN(ToolbarTest)
#include "tst_toolbar.moc"
