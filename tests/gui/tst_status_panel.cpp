// SPDX-License-Identifier: GPL-3.0-or-later
// The status panel: its texts for the usual and the awkward image sizes, the totals of
// the selection or of all entries, the help line, and the panel as painted.

#include "controls/status_panel.h"
#include "resources/resource_ids.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <cstring>
#include <vector>

namespace {

// Tests the panel from its text functions up to its painted pixels: the capacity, totals and path
// strings are compared as plain text, then a StatusPanel pulls its content from a source and is
// grabbed as an image. Entries for the totals come from a small helper that zeroes a FileEntry and
// copies the name with one byte held back, so that even a name too long for the field ends in a
// null. The tests share no state and can run in any order.
FileEntry entry(const char* name, uint32_t size, bool selected) {
    FileEntry result{};
    std::strncpy(result.displayName, name, sizeof result.displayName - 1);
    result.size = size;
    result.selected = selected;
    return result;
}

} // namespace

class StatusPanelTest : public QObject {
    Q_OBJECT

  private slots:
    // A failure here makes Qt Test skip the test functions, which need a font for the panel's
    // texts.
    void initTestCase() {
        QVERIFY2(!QFontInfo(QApplication::font()).family().isEmpty(), "no usable font");
    }

    void capacity_data() {
        QTest::addColumn<uint>("imageSize");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1.44 MB") << 1474560u << "1.44 Mo";
        QTest::newRow("1.2 MB") << 1228800u << "1.20 Mo";
        QTest::newRow("1.72 MB") << 1763328u << "1.72 Mo";
        QTest::newRow("720 KB") << 737280u << "720 Ko";
        QTest::newRow("820 KB") << 839680u << "820 Ko";
        // 1075200 / 1024 is 1050 Ko, and one Mo counts as 1000 Ko: 1 whole and 50 left over, so 5
        // hundredths, set in two columns as a blank and a 5.
        QTest::newRow("1050 KB: hundredths padded with a blank") << 1075200u << "1. 5 Mo";
        QTest::newRow("1023 KB stays in Ko") << 1047552u << "1023 Ko";
        // The last size before the change of unit: 1048575 / 1024 is 1023.999, cut to 1023 and not
        // rounded up.
        QTest::newRow("1047552 plus odd bytes") << 1048575u << "1023 Ko";
        // The unit changes at 1024 Ko although a Mo is 1000 Ko, so the first Mo text is 1 whole
        // and 24 left over, 2 hundredths.
        QTest::newRow("exactly 1024 KB") << 1048576u << "1. 2 Mo";
        QTest::newRow("empty") << 0u << "0 Ko";
    }
    void capacity() {
        QFETCH(uint, imageSize);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(capacityText(imageSize)), expected);
    }

    void capacityFieldAddsTheFreeBytes() {
        QCOMPARE(capacityFieldText(1474560, 1457664), std::string("1.44 Mo, 1457664 byte free"));
        QCOMPARE(capacityFieldText(737280, 0), std::string("720 Ko, 0 byte free"));
    }

    void totalsShowTheSelectionElseEverything() {
        std::vector<FileEntry> entries;
        // Sizes 1000, 2000 up to 10000, 55000 together.
        for (uint32_t i = 0; i < 10; ++i)
            entries.push_back(entry("file.txt", 1000 * (i + 1), false));
        const EntryTotals all = entryTotals(entries, false);
        QCOMPARE(all.files, 10u);
        QCOMPARE(all.bytes, 55000u);
        QCOMPARE(totalsFieldText(entryTotals(entries, true), all),
                 std::string("10 files (55000 bytes)"));

        // Indices 1, 4 and 9 hold 2000, 5000 and 10000 bytes, hence the 17000 below.
        entries[1].selected = entries[4].selected = entries[9].selected = 1;
        const EntryTotals selected = entryTotals(entries, true);
        QCOMPARE(selected.files, 3u);
        QCOMPARE(totalsFieldText(selected, entryTotals(entries, false)),
                 std::string("3 files selected (17000 bytes)"));
    }

    void totalsWrapLikeTheirUnsignedCounter() {
        // 0xFFFFFFF0 + 0x20 is 0x100000010; the 32-bit sum keeps the low part, 0x10.
        std::vector<FileEntry> entries = {entry("big1", 0xFFFFFFF0u, false),
                                          entry("big2", 0x20u, false)};
        QCOMPARE(entryTotals(entries, false).bytes, 0x10u);
    }

    void fieldsAreEmptyWithoutAnImage() {
        StatusPanelContent content;
        content.imageSize = 1474560;
        content.all = {4, 100};
        content.currentPath = "\\";
        QCOMPARE(statusFieldTexts(content), (std::array<std::string, 3>{}));
        content.imagePresent = true;
        const auto texts = statusFieldTexts(content);
        QCOMPARE(texts[0], std::string("1.44 Mo, 0 byte free"));
        QCOMPARE(texts[1], std::string("4 files (100 bytes)"));
        QCOMPARE(texts[2], std::string("\\"));
        // A long path keeps 79 characters, never half of one: "…" and its end.
        std::string deep = "\\";
        for (int level = 0; level < 20; ++level)
            deep += "\xC3\x89T\xC3\x89\\";
        content.currentPath = deep;
        QString shown = QString::fromStdString(statusFieldTexts(content)[2]);
        QCOMPARE(shown, QChar(0x2026) + QString::fromStdString(deep).right(78));
    }

    // The path field takes the room the panel has; a path that still does not fit loses
    // its start, and the whole path is the field's tooltip.
    void thePathFieldTakesTheRoomAndKeepsTheEnd() {
        const int w = 10;
        const std::string path = "\\level1\\level2\\level3\\level4\\level5\\level6\\level7";
        const int pathWidth =
            QFontMetrics(statusPanelFont()).horizontalAdvance(QString::fromStdString(path));
        const std::array<std::string, 3> texts = {capacityFieldText(1474560, 0),
                                                  "3 files (100 bytes)", path};
        for (int panelWidth : {600, 900, 1600}) {
            const auto spans = statusFieldSpans(panelWidth, w, texts);
            QCOMPARE(spans[2].right, panelWidth - 1 - w / 2);
        }
        // With room to spare the path is shown whole.
        const int room = pathWidth + 10;
        QCOMPARE(elidedPathText(path, room), QString::fromStdString(path));
        // Without, its end stays: where one is.
        const QString shown = elidedPathText(path, pathWidth / 2);
        QVERIFY2(shown.startsWith(QChar(0x2026)) &&
                     shown.endsWith(QStringLiteral("\\level6\\level7")),
                 qPrintable(shown));
        QVERIFY(QFontMetrics(statusPanelFont()).horizontalAdvance(shown) <= pathWidth / 2);

        StatusPanel panel;
        panel.setMaxCharWidth(w);
        panel.setContentSource([&path] {
            StatusPanelContent content;
            content.imagePresent = true;
            content.imageSize = 1474560;
            content.currentPath = path;
            return content;
        });
        panel.resize(400, 21);
        const auto spans = statusFieldSpans(400, w, panel.fieldTexts());
        auto askTipAt = [&panel](int x) {
            QHelpEvent help(QEvent::ToolTip, QPoint(x, 10), panel.mapToGlobal(QPoint(x, 10)));
            QApplication::sendEvent(&panel, &help);
        };
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const int inPath = (spans[2].left + spans[2].right) / 2;
        askTipAt(inPath);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QString::fromStdString(path));
        // The other fields have none, nor has the help line.
        askTipAt(spans[0].left + 5);
        QTRY_VERIFY(!QToolTip::isVisible());
        panel.showHelpLine(helpStringOf(commandOpen));
        askTipAt(inPath);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void theHelpLineReplacesTheFieldsUntilHidden() {
        StatusPanel panel;
        panel.showHelpLine(helpStringOf(commandOpen));
        QVERIFY(panel.helpLineShown());
        QCOMPARE(panel.helpLine(), std::string("Open an image file"));
        // A separator's id has no string: an empty line, still in place of the fields.
        panel.showHelpLine(stringSeparatorHelp);
        QVERIFY(panel.helpLineShown());
        QCOMPARE(panel.helpLine(), std::string());
        // Id 0 is what hides the line; an id without a string does not.
        panel.showHelpLine(0);
        QVERIFY(!panel.helpLineShown());
    }

    void thePanelIsPaintedWithSunkenFields() {
        StatusPanel panel;
        const int maxCharWidth = 10;
        panel.setMaxCharWidth(maxCharWidth);
        panel.setContentSource([] {
            StatusPanelContent content;
            content.imagePresent = true;
            content.imageSize = 1474560;
            content.currentPath = "\\DOCS";
            return content;
        });
        panel.resize(800, 21);
        QCOMPARE(panel.fieldTexts()[2], std::string("\\DOCS"));

        const QImage fields = panel.grab().toImage();
        // Colours compared as plain RGB: a palette may hold its colours in another colour model.
        auto role = [&panel](QPalette::ColorRole which) {
            return QColor(panel.palette().color(which).rgb());
        };
        QCOMPARE(QColor(fields.pixel(200, 0)), QColor(Qt::black));
        QCOMPARE(QColor(fields.pixel(200, 1)), QColor(Qt::white));
        // Field 1 runs from x = w / 2 to 14 w (or further when its text needs it), rows
        // 3 to height - 3: dark at its top and left, light at its right and bottom.
        const auto spans = statusFieldSpans(800, maxCharWidth, panel.fieldTexts());
        QCOMPARE(spans[0].left, maxCharWidth / 2);
        QVERIFY(spans[0].right >= 14 * maxCharWidth);
        QCOMPARE(QColor(fields.pixel(maxCharWidth / 2, 10)), role(QPalette::Dark));
        QCOMPARE(QColor(fields.pixel(60, 3)), role(QPalette::Dark));
        QCOMPARE(QColor(fields.pixel(spans[0].right, 10)), role(QPalette::Light));
        QCOMPARE(QColor(fields.pixel(60, 21 - 3)), role(QPalette::Light));
        // Field 3 takes the rest of the panel, with half a character of plain panel after it.
        QCOMPARE(spans[2].right, 800 - 1 - maxCharWidth / 2);
        QCOMPARE(QColor(fields.pixel(spans[2].right, 10)), role(QPalette::Light));
        QCOMPARE(QColor(fields.pixel(spans[2].right + 2, 10)), role(QPalette::Button));

        panel.showHelpLine(helpStringOf(commandOpen));
        const QImage help = panel.grab().toImage();
        QCOMPARE(QColor(help.pixel(maxCharWidth / 2, 10)), role(QPalette::Button));
        QVERIFY(help != fields);
    }
};

QTEST_MAIN(StatusPanelTest)
#include "tst_status_panel.moc"
