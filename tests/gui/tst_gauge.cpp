// SPDX-License-Identifier: GPL-3.0-or-later
// The gauge's pixels: its two frames, the bar at 0, 50 and 100 % with and without a
// colour, and the percentage written over it.

#include "controls/gauge.h"

#include <QApplication>
#include <QTest>

namespace {

const QColor white(255, 255, 255), lightGrey(192, 192, 192), grey(128, 128, 128), black(0, 0, 0),
    green(0, 255, 0);
// What the parent paints: the plain frame leaves its outer ring to it.
const QColor parentBackground(255, 0, 255);

// A gauge of 100 x 60 pixels on a parent of a known colour; tall enough that the rows
// below the text show the bar alone.
struct GaugeOnParent {
    QWidget parent;
    Gauge* gauge;
    GaugeOnParent() : gauge(new Gauge(&parent)) {
        parent.setAutoFillBackground(true);
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, parentBackground);
        parent.setPalette(palette);
        parent.resize(120, 80);
        gauge->setGeometry(10, 10, 100, 60);
    }
    // What the screen shows of the gauge, the parent's background included.
    QImage pixels() { return parent.grab(gauge->geometry()).toImage(); }
};

} // namespace

class GaugeTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY2(!QFontInfo(QApplication::font()).family().isEmpty(), "no usable font");
    }

    void frame_data() {
        QTest::addColumn<bool>("threeDimensional");
        QTest::newRow("three-dimensional") << true;
        QTest::newRow("plain") << false;
    }
    void frame() {
        QFETCH(bool, threeDimensional);
        GaugeOnParent shown;
        shown.gauge->setThreeDimensional(threeDimensional);
        QImage image = shown.pixels();
        const int w = 100, h = 60, mid = 50, row = 30;
        struct Pixel {
            int x, y;
            QColor colour;
            const char* what;
        };
        std::vector<Pixel> expected;
        if (threeDimensional) {
            expected = {
                {mid, 0, grey, "outer top"},
                {mid, h - 1, white, "outer bottom"},
                {0, row, grey, "outer left"},
                {w - 1, row, white, "outer right"},
                {w - 1, 0, white, "top right: the right column covers the top row"},
                {0, h - 1, grey, "bottom left: the left column covers the bottom row"},
                {mid, 1, black, "inner top"},
                {mid, h - 2, lightGrey, "inner bottom"},
                {1, row, black, "inner left"},
                {w - 2, row, lightGrey, "inner right"},
                {w - 2, 1, lightGrey, "inner top right"},
                {1, h - 2, black, "inner bottom left"},
            };
        } else {
            expected = {
                {mid, 0, parentBackground, "outer top"},
                {mid, h - 1, parentBackground, "outer bottom"},
                {0, row, parentBackground, "outer left"},
                {w - 1, row, parentBackground, "outer right"},
                {mid, 1, black, "inner top"},
                {mid, h - 2, black, "inner bottom"},
                {1, row, black, "inner left"},
                {w - 2, row, black, "inner right"},
            };
        }
        for (const Pixel& p : expected)
            QVERIFY2(image.pixelColor(p.x, p.y) == p.colour,
                     qPrintable(QStringLiteral("%1 at %2,%3 is %4")
                                    .arg(QLatin1String(p.what))
                                    .arg(p.x)
                                    .arg(p.y)
                                    .arg(image.pixelColor(p.x, p.y).name())));
    }

    void bar_data() {
        QTest::addColumn<bool>("threeDimensional");
        QTest::addColumn<uint>("percent");
        QTest::addColumn<bool>("coloured");
        QTest::addColumn<int>("fillEnd"); // exclusive
        for (bool threeDimensional : {true, false}) {
            const char* frame = threeDimensional ? "3d" : "plain";
            QTest::addRow("%s 0 %%", frame) << threeDimensional << 0u << true << 2;
            // Scaled on the right edge (98), not on the bar's width: 49, not 50.
            QTest::addRow("%s 50 %%", frame) << threeDimensional << 50u << true << 49;
            QTest::addRow("%s 100 %%", frame) << threeDimensional << 100u << true << 98;
            QTest::addRow("%s 50 %% grey", frame) << threeDimensional << 50u << false << 49;
            QTest::addRow("%s 250 %% stays inside", frame)
                << threeDimensional << 250u << true << 98;
        }
    }
    void bar() {
        QFETCH(bool, threeDimensional);
        QFETCH(uint, percent);
        QFETCH(bool, coloured);
        QFETCH(int, fillEnd);
        GaugeOnParent shown;
        shown.gauge->setThreeDimensional(threeDimensional);
        if (coloured) shown.gauge->setColour(green);
        shown.gauge->setPercent(percent);
        QCOMPARE(shown.gauge->fillEnd(percent), fillEnd);
        QImage image = shown.pixels();
        const QColor fill = coloured ? green : grey;
        const int y = 55; // below the text
        for (int x = 2; x < 98; ++x)
            QVERIFY2(
                image.pixelColor(x, y) == (x < fillEnd ? fill : white),
                qPrintable(QStringLiteral("x %1 is %2").arg(x).arg(image.pixelColor(x, y).name())));
        // The frame is never painted over.
        QCOMPARE(image.pixelColor(1, y), black);
        QCOMPARE(image.pixelColor(98, y), threeDimensional ? lightGrey : black);
    }

    void percentTextSitsCentredOnTheTopLine() {
        GaugeOnParent shown;
        shown.gauge->setPercent(0);
        QImage image = shown.pixels();
        // Dark text pixels on white, in the middle of the top rows; none at the ends, none
        // far below the first line.
        const int textHeight = QFontMetrics(shown.gauge->font()).height();
        auto darkIn = [&](int left, int right, int top, int bottom) {
            int dark = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    dark += image.pixelColor(x, y).lightness() < 128;
            return dark;
        };
        QVERIFY(darkIn(30, 70, 2, 2 + textHeight) > 0);
        QCOMPARE(darkIn(2, 15, 2, 58), 0);
        QCOMPARE(darkIn(85, 98, 2, 58), 0);
        QCOMPARE(darkIn(2, 98, 2 + textHeight + 2, 58), 0);
    }
};

QTEST_MAIN(GaugeTest)
#include "tst_gauge.moc"
