// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status panel along the bottom of the main window: three sunken fields describing
// the image (capacity and free space, file totals, current directory) or, while a menu
// item is highlighted or a toolbar button held, the help line of that command.
// The texts are plain functions so that they can be checked without painting.

#include "image/fat_volume.h"

#include <QPainter>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

// A count of entries and the sum of their sizes (unsigned 32-bit, as the panel shows it).
struct EntryTotals {
    uint32_t files = 0;
    uint32_t bytes = 0;
};

// What the fields show, gathered afresh at every paint.
struct StatusPanelContent {
    bool imagePresent = false;
    uint32_t imageSize = 0;
    uint32_t freeBytes = 0;
    EntryTotals selected;    // the entries selected in the list
    EntryTotals all;         // every entry of the list
    std::string currentPath; // the image's current directory (UTF-8)
};

// Counts the entries (only the selected ones when selectedOnly is set) and sums their sizes.
EntryTotals entryTotals(std::span<const FileEntry> entries, bool selectedOnly);

// "1.44 Mo", "1. 5 Mo" (hundredths padded with a blank), "720 Ko": a size whose whole
// kilobytes reach 1024 KB is shown in Mo, anything smaller in Ko.
std::string capacityText(uint32_t imageSize);
// Field 1: the capacity, then ", ", then "%lu byte free".
std::string capacityFieldText(uint32_t imageSize, uint32_t freeBytes);
// Field 2: the selected entries when there are any, else all of them. Field 3 holds at
// most 79 characters of the path: a longer one keeps its end, after "…".
std::string totalsFieldText(EntryTotals selected, EntryTotals all);
// The three field texts; all empty without an image.
std::array<std::string, 3> statusFieldTexts(const StatusPanelContent& content);

// The panel's text font: at most 16 pixels from the top of the tallest letter to the bottom of
// the lowest, proportional, sans-serif.
QFont statusPanelFont();

// The left and right borders (both drawn, x from the panel's left) of one field.
struct StatusFieldSpan {
    int left;
    int right;
};

// Where the three fields lie in a panel of the given width. Fields 1 and 2 run from
// w / 2 to 14 w and from 14 w + w / 2 to 33 w (w: the widest character) unless the
// widest text they can show (or the text they show now) needs more; field 3 follows and
// takes the rest of the panel. The panel's font measures the texts.
std::array<StatusFieldSpan, 3> statusFieldSpans(int panelWidth, int maxCharWidth,
                                                const std::array<std::string, 3>& texts);
// The narrowest panel that shows fields 1 and 2 whole and a little of the path.
int statusPanelMinimumWidth(int maxCharWidth);
// Four thirds of a text line, and never less than the fields' text needs.
int statusPanelHeight(int lineHeight);
// The path as field 3 shows it: the whole path when it fits in width pixels, else "…"
// and as much of its end as fits.
QString elidedPathText(const std::string& path, int width);

// Paints the whole panel into rect. maxCharWidth sets the field layout; helpLine is
// painted instead of the fields when helpLineShown is set.
void paintStatusPanel(QPainter& painter, const QRect& rect, int maxCharWidth,
                      const StatusPanelContent& content, bool helpLineShown,
                      const std::string& helpLine);

// The panel as a widget: the main window places it where the panel goes and tells it
// where the contents come from.
class StatusPanel : public QWidget {
    Q_OBJECT
  public:
    explicit StatusPanel(QWidget* parent = nullptr);

    // Asked at every paint.
    void setContentSource(std::function<StatusPanelContent()> source);
    // The maximum character width of the main window's font.
    void setMaxCharWidth(int width);

    // Switches the help line: a non-zero string id shows that string in place of the
    // fields (an id without a string shows an empty line); 0 brings the fields back.
    void showHelpLine(uint32_t stringId);
    bool helpLineShown() const { return helpShown; }
    const std::string& helpLine() const { return helpText; }

    // The texts the fields show now.
    std::array<std::string, 3> fieldTexts() const;
    // The path as the field shows it at the panel's width now.
    QString shownPath() const;

  protected:
    // The whole path is the path field's tooltip.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    StatusPanelContent currentContent() const;

    std::function<StatusPanelContent()> contentSource;
    int maxCharWidth = 8;
    bool helpShown = false;
    std::string helpText;
};
