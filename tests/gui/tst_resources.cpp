// SPDX-License-Identifier: GPL-3.0-or-later
// The resources: every command has its help line, the menu carries exactly the commands
// with one mnemonic each, the dialog templates can be found and converted, and the
// pictures are really in the program, recoloured where they must be.

#include "resources/dialog_templates.h"
#include "resources/dialog_units.h"
#include "resources/menu_resource.h"
#include "resources/pictures.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"

#include <QApplication>
#include <QBitmap>
#include <QSet>
#include <QTest>

namespace {

// Every command of the command table.
constexpr uint16_t commands[] = {101, 102, 103, 104, 106, 110, 111, 112, 113, 117, 120, 121, 122,
                                 123, 124, 125, 126, 127, 131, 132, 133, 134, 140, 141, 149};

} // namespace

// Checks the tables and pictures of the resource modules through their lookup functions, with no
// window opened. Qt Test runs each private slot as a test, except that a slot ending in _data
// fills the rows for the slot of the same name, which then runs once per row. The tests share no
// state beyond the constant command list, so they can run alone or in another order.
class ResourcesTest : public QObject {
    Q_OBJECT

  private slots:
    // Menu and command list must match as sets: no id appears twice in the menu, the counts are
    // equal, and each listed command is found there. A command added to only one of the two fails
    // here.
    void everyCommandIsInTheMenuWithItsHelpLine() {
        QSet<int> inMenu;
        for (const MenuPopup& popup : mainMenu())
            for (const MenuItem& item : popup.items)
                if (!item.isSeparator()) {
                    // Checked before the insert, because a set swallows duplicates and the size
                    // comparison below would not show them.
                    QVERIFY2(!inMenu.contains(item.id), item.text);
                    inMenu.insert(item.id);
                    // Counts raw ampersands, so a literal one written as "&&" would fail too.
                    QCOMPARE(QString(item.text).count('&'), 1);
                }
        QCOMPARE(inMenu.size(), int(std::size(commands)));
        for (uint16_t command : commands) {
            QVERIFY2(inMenu.contains(command), qPrintable(QString::number(command)));
            // The result is dereferenced at once, so loadString must give a readable string even
            // for an id that has no text; the separator's help below is such an empty one.
            QVERIFY2(*loadString(helpStringOf(command)) != '\0',
                     qPrintable(QString::number(command)));
        }
        QCOMPARE(findMenuItem(commandSortByType)->text, "Sort &by Type");
        QVERIFY(findMenuItem(0) == nullptr);
        QCOMPARE(*loadString(stringSeparatorHelp), '\0');
    }

    void formatsExpandTheirFirstPlaceholder_data() {
        QTest::addColumn<QString>("expanded");
        QTest::addColumn<QString>("expected");
        QTest::newRow("path") << QString::fromStdString(
                                     formatString(stringErrorReadingFile, "/tmp/a b.ima"))
                              << "Error reading file /tmp/a b.ima";
        // The inserted name must not be read as a format again: its "%s" and "%%" come out
        // untouched.
        QTest::newRow("a name holding percents stays as it is")
            << QString::fromStdString(formatString(stringErrorWritingFile, "100%s%%.txt"))
            << "Error writing file 100%s%%.txt";
        QTest::newRow("drive letter")
            << QString::fromStdString(formatString(stringDriveLetter, "B")) << "Drive B:";
        QTest::newRow("escaped percent")
            << QString::fromStdString(formatString(stringPercentCompleted, 50ul))
            << "50 % compteted";
        QTest::newRow("kilobytes")
            << QString::fromStdString(formatString(stringKilobytes, 720ul)) << "720 Ko";
        // An id without a string gives an empty result, not the bare argument.
        QTest::newRow("unknown id") << QString::fromStdString(formatString(999, "x")) << "";
    }
    void formatsExpandTheirFirstPlaceholder() {
        QFETCH(QString, expanded);
        QFETCH(QString, expected);
        QCOMPARE(expanded, expected);
    }

    void menuPopupsAndSeparators() {
        const auto menu = mainMenu();
        QCOMPARE(menu.size(), size_t(3));
        QCOMPARE(menu[0].text, "&File");
        QCOMPARE(menu[1].text, "&Option");
        QCOMPARE(menu[2].text, "&Help");
        // Separators count as items here, so adding one changes this number and shifts the index
        // checked below.
        QCOMPARE(menu[0].items.size(), size_t(21));
        QVERIFY(menu[0].items[5].isSeparator());
        QCOMPARE(menu[0].items.back().id, commandQuit);
        QVERIFY(menu[2].items[1].isSeparator());
    }

    void dialogTemplatesAreFoundWhateverTheCase() {
        const DialogTemplate* about = findDialogTemplate("AboutBox");
        QVERIFY(about != nullptr);
        QCOMPARE(about->caption, "About Quorvane");
        QVERIFY(findDialogTemplate("NOSUCHBOX") == nullptr);
        for (const DialogTemplate& dialog : dialogTemplates()) {
            // A fresh set for each template: ids must be unique within one dialog but may recur in
            // another.
            QSet<int> ids;
            for (const DialogControl& control : dialog.controls) {
                // Controls without an id of their own all carry this value, so it may repeat.
                if (control.id == noControlId) continue;
                QVERIFY2(!ids.contains(control.id), dialog.name);
                ids.insert(control.id);
            }
        }
    }

    void theCapacityDialogOffersNineRows() {
        const DialogTemplate* capacity = findDialogTemplate(dialogCapacity);
        QVERIFY(capacity != nullptr);
        const std::pair<int, const char*> rows[] = {
            {0, "160 Ko"},  {1, "180 Ko"},  {4, "320 Ko"},   {5, "360 Ko"},  {8, "720 Ko"},
            {10, "820 Ko"}, {11, "1.2 Mo"}, {13, "1.44 Mo"}, {19, "1.72 Mo"}};
        int radios = 0;
        // Adds 1 for each radio button in the whole dialog, so one added for another purpose would
        // break the count.
        for (const DialogControl& control : capacity->controls)
            radios += control.kind == DialogControlKind::radioButton;
        QCOMPARE(radios, 9);
        for (auto [row, text] : rows) {
            // The row is an offset from the first capacity id, and the offsets have gaps: "1.44
            // Mo" is the tenth id after that of "360 Ko" less two, at offset 13.
            const DialogControl* button = findDialogControl(*capacity, controlFirstCapacity + row);
            QVERIFY2(button != nullptr, text);
            QCOMPARE(button->text, text);
        }
    }

    // Horizontal values are scaled by the base unit over 4, vertical ones over 8, and rounded to
    // nearest with halves away from zero: 165 * 6 / 4 = 247.5 gives 248, and -3 * 6 / 4 = -4.5
    // gives -5. Sizes are scaled by themselves, not taken from rounded edges: a height of 1 is 13
    // / 8 = 1.625, so 2.
    void dialogUnitsBecomePixels_data() {
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<QRect>("units");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("exact") << 8 << 16 << QRect(4, 8, 40, 14) << QRect(8, 16, 80, 28);
        QTest::newRow("rounded") << 6 << 13 << QRect(165, 10, 40, 14) << QRect(248, 16, 60, 23);
        QTest::newRow("negative") << 6 << 13 << QRect(-3, -5, 1, 1) << QRect(-5, -8, 2, 2);
    }
    void dialogUnitsBecomePixels() {
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(QRect, units);
        QFETCH(QRect, pixels);
        const DialogRect rect{units.x(), units.y(), units.width(), units.height()};
        QCOMPARE(dialogUnitsToPixels(rect, {horizontal, vertical}), pixels);
    }

    // The width depends on the font the machine supplies, hence a range; the height must equal
    // that of the font metrics exactly.
    void baseUnitsFollowTheFont() {
        const QFont font = dialogFont(*findDialogTemplate(dialogAboutBox));
        const DialogBaseUnits units = dialogBaseUnits(QFontMetrics(font));
        QVERIFY(units.horizontal >= 4 && units.horizontal <= 12);
        QCOMPARE(units.vertical, QFontMetrics(font).height());
    }

    // A picture that failed to load is null and has size 0 x 0, so the size comparisons also prove
    // that it was found.
    void picturesAreInTheProgram() {
        QCOMPARE(toolbarBitmap().size(), QSize(272, 16));
        QCOMPARE(listIconImage().size(), QSize(176, 32));
        QCOMPARE(drivesBitmap().size(), QSize(128, 16));
        QCOMPARE(programIconPixmap().size(), QSize(32, 32));
        QVERIFY(!programIcon().isNull());
        QCOMPARE(dropSingleCursor().pixmap().size(), QSize(32, 32));
        QCOMPARE(dropNotAllowedCursor().hotSpot(), QPoint(15, 15));
        QCOMPARE(resourcePicture("quorvanico").size(), QSize(32, 32));
        QVERIFY(resourcePicture("NOTHING").isNull());
    }

    void listIconsAreRecolouredToTheSystemColours() {
        const QImage drawn = listIconImage();
        // The drawn picture marks its background in red in the upper row and magenta in the lower;
        // the recolouring checks below rely on it.
        QCOMPARE(drawn.pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(drawn.pixelColor(0, 16), QColor(255, 0, 255));

        // Neither colour is pure red or magenta, so a marker pixel left over cannot pass for a
        // recoloured one.
        const QColor window(250, 250, 240), highlight(10, 40, 160);
        const QImage icons = listIconBitmap(window, highlight).toImage();
        QCOMPARE(icons.size(), QSize(176, 32));
        QCOMPARE(icons.pixelColor(0, 0), window);
        QCOMPARE(icons.pixelColor(0, 16), highlight);
        for (int y = 0; y < icons.height(); ++y)
            for (int x = 0; x < icons.width(); ++x) {
                const QColor colour = icons.pixelColor(x, y);
                QVERIFY2(colour != QColor(255, 0, 0) && colour != QColor(255, 0, 255),
                         qPrintable(QString("%1,%2").arg(x).arg(y)));
                // Both rows hold the same pictures.
                if (y < 16 && drawn.pixelColor(x, y) != QColor(255, 0, 0))
                    QCOMPARE(drawn.pixelColor(x, y + 16), drawn.pixelColor(x, y));
            }
        // Cells are 16 pixels square: icon 5 starts at 5 * 16 = 80, and the selected form is in
        // the second row, at y = 16.
        QCOMPARE(listIconCell(5, true), QRect(80, 16, 16, 16));
    }

    void driveCellsAreTransparentOnBlue() {
        const QImage floppy = driveCell(0).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(floppy.size(), QSize(16, 16));
        QCOMPARE(floppy.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(floppy.pixelColor(1, 4), QColor(0, 0, 0)); // the drive's outline
        // The 128 pixel strip holds eight cells, 0 to 7, so 8 is the first index past the end and
        // must give a null pixmap.
        QVERIFY(driveCell(8).isNull());
    }
};

// Supplies main() and creates the application object first, which the pixmaps and font metrics
// used above need.
QTEST_MAIN(ResourcesTest)
#include "tst_resources.moc"
