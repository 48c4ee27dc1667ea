// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/status_panel.h"

#include "resources/dialog_units.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <cstdio>

namespace {

// Turns the state of a disk image into three short texts, measures them to place three fields, and
// paints either those fields or one help line instead. The text and layout functions keep no state
// of their own. The widget at the end holds the content source, the character width and the help
// line, and asks the source again for each paint, tooltip or text query. The order matters: texts
// are made first because the spans depend on their measured widths, and the path is elided last,
// once its span is known.
constexpr size_t helpLineCapacity = 127;
// Counted in characters, not bytes, and the ellipsis is one of them.
constexpr size_t pathCapacity = 79;

// Replaces each "%lu" of a format in turn with the next number.
std::string formatNumbers(const char* format, std::initializer_list<unsigned long> numbers) {
    std::string result = format;
    size_t from = 0;
    for (unsigned long number : numbers) {
        size_t at = result.find("%lu", from);
        // Surplus numbers are dropped; with too few numbers, the remaining "%lu" stay in the text
        // as they are.
        if (at == std::string::npos) break;
        std::string text = std::to_string(number);
        result.replace(at, 3, text);
        from = at + text.size();
    }
    return result;
}

// At most 79 characters of the path, never cut inside a character. The end of a path
// is what tells where one is: a longer one keeps its end, after "…".
std::string pathText(const std::string& path) {
    // In UTF-8 each byte after the first of a character has the form 10xxxxxx, so the top two bits
    // identify it.
    auto continuation = [&path](size_t at) {
        return (static_cast<unsigned char>(path[at]) & 0xC0) == 0x80;
    };
    // Walks back from the end, one whole character per outer pass, so start always rests on the
    // first byte of a character.
    size_t start = path.size(), characters = 0;
    while (start > 0 && characters < pathCapacity) {
        --start;
        while (start > 0 && continuation(start))
            --start;
        ++characters;
    }
    // Reaching 0 means the path has at most 79 characters. With 80 ASCII characters start stops at
    // 1 and next becomes 2, which leaves the ellipsis plus the last 78.
    if (start == 0) return path;
    // One character less for the ellipsis.
    size_t next = start + 1;
    while (next < path.size() && continuation(next))
        ++next;
    return "\xE2\x80\xA6" + path.substr(next);
}

} // namespace

EntryTotals entryTotals(std::span<const FileEntry> entries, bool selectedOnly) {
    EntryTotals totals;
    for (const FileEntry& entry : entries) {
        if (selectedOnly && !entry.selected) continue;
        ++totals.files;
        totals.bytes += entry.size; // wraps as an unsigned 32-bit sum
    }
    return totals;
}

std::string capacityText(uint32_t imageSize) {
    // The mask drops the odd bytes below a whole kilobyte before comparing with 1024 KB.
    if ((imageSize & ~uint32_t(0x3FF)) >= 1048576) {
        const uint32_t kilobytes = imageSize / 1024;
        // "%lu.%2lu": the hundredths are padded with a blank, not a zero.
        char number[32];
        // The divisor is 1000 although a kilobyte is 1024 bytes: 1474560 bytes are 1440 KB and
        // give "1.44", while 1048576 bytes are 1024 KB and give "1. 2". Digits beyond the
        // hundredths are cut, not rounded.
        std::snprintf(number, sizeof number, "%lu.%2lu", (unsigned long)(kilobytes / 1000),
                      (unsigned long)((kilobytes % 1000) / 10));
        return formatString(stringMegabytes, std::string(number));
    }
    return formatString(stringKilobytes, (unsigned long)(imageSize / 1024));
}

std::string capacityFieldText(uint32_t imageSize, uint32_t freeBytes) {
    return capacityText(imageSize) + ", " + formatString(stringBytesFree, (unsigned long)freeBytes);
}

std::string totalsFieldText(EntryTotals selected, EntryTotals all) {
    // The count decides, not the bytes, so a selection of empty files still shows as a selection.
    if (selected.files > 0)
        return formatNumbers(loadString(stringSelectedTotals), {selected.files, selected.bytes});
    return formatNumbers(loadString(stringFileTotals), {all.files, all.bytes});
}

std::array<std::string, 3> statusFieldTexts(const StatusPanelContent& content) {
    if (!content.imagePresent) return {};
    return {capacityFieldText(content.imageSize, content.freeBytes),
            totalsFieldText(content.selected, content.all), pathText(content.currentPath)};
}

namespace {

int textWidth(const std::string& text) {
    // Measured in the same font that paints the fields; another font here would make the spans too
    // narrow or too wide.
    return QFontMetrics(statusPanelFont()).horizontalAdvance(QString::fromStdString(text));
}

// The longest texts fields 1 and 2 show on a floppy: the largest figures in the widest
// digits.
std::string widestCapacityText() {
    // Serves as a lower bound for the width, so the borders stay put while the real figures
    // change.
    return formatString(stringMegabytes, std::string("8.88")) + ", " +
           formatString(stringBytesFree, 8888888ul);
}

std::string widestTotalsText() {
    return formatNumbers(loadString(stringSelectedTotals), {8888, 8888888});
}

// A field holds its text with half the widest character on either side.
int fieldRight(int left, int specifiedRight, int maxCharWidth, int width) {
    // With left 4, w 8 and a specified right of 112, a 90 pixel text needs only 102 and the border
    // stays at 112; a 120 pixel text moves it to 132.
    return std::max(specifiedRight, left + maxCharWidth + width);
}

} // namespace

std::array<StatusFieldSpan, 3> statusFieldSpans(int panelWidth, int maxCharWidth,
                                                const std::array<std::string, 3>& texts) {
    // With w = 8 and texts that fit, the fields run 4 to 112, 116 to 264, and from 268; a panel
    // 600 wide ends the last one at 595.
    const int w = maxCharWidth;
    std::array<StatusFieldSpan, 3> spans;
    spans[0].left = w / 2;
    spans[0].right = fieldRight(spans[0].left, 14 * w, w,
                                std::max(textWidth(widestCapacityText()), textWidth(texts[0])));
    spans[1].left = spans[0].right + w / 2;
    // 33 * w counts from the panel's left, not from this field's, so a wider field 1 first uses up
    // the slack here and only then pushes this border.
    spans[1].right = fieldRight(spans[1].left, 33 * w, w,
                                std::max(textWidth(widestTotalsText()), textWidth(texts[1])));
    spans[2].left = spans[1].right + w / 2;
    // The path field takes the rest of the panel: a path that still does not fit loses
    // its start.
    spans[2].right = std::max(spans[2].left + w, panelWidth - 1 - w / 2);
    return spans;
}

int statusPanelMinimumWidth(int maxCharWidth) {
    // The left border of field 3 depends on neither the panel width nor the path, so 0 and empty
    // texts will do: the sample texts then set the widths.
    const std::array<StatusFieldSpan, 3> spans = statusFieldSpans(0, maxCharWidth, {});
    // Room for the ellipsis and a few characters around it.
    return spans[2].left + 3 * maxCharWidth + maxCharWidth / 2;
}

int statusPanelHeight(int lineHeight) {
    // Three rows above the text and three below it, with the field's own borders.
    return std::max(4 * lineHeight / 3, QFontMetrics(statusPanelFont()).height() + 7);
}

QString elidedPathText(const std::string& path, int width) {
    // A span narrower than its margins gives a negative width, which counts as 0.
    return QFontMetrics(statusPanelFont())
        .elidedText(QString::fromStdString(path), Qt::ElideLeft, std::max(width, 0));
}

QFont statusPanelFont() {
    // The largest pixel size whose line (ascent plus descent) still fits in 16 pixels.
    QFont font = resourceFont("MS Sans Serif", 8);
    font.setWeight(QFont::Normal);
    // Tries sizes downwards and stops at the first that fits. If none does, the last one tried, 7,
    // remains.
    for (int pixels = 16; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= 16) break;
    }
    return font;
}

namespace {

// Fields sit on the button face, with a dark line above and left and a light one below
// and right, so that they look sunken. top and bottom are the first and last rows.
void paintField(QPainter& painter, const QPalette& palette, int left, int right, int top,
                int bottom, int maxCharWidth, const QFont& font, const QString& text) {
    const QColor face = palette.color(QPalette::Button);
    // QRect includes both corner points, so the fill also covers the top border's row; the borders
    // must be drawn after it.
    painter.fillRect(QRect(QPoint(left + 1, top - 1), QPoint(right - 2, bottom)), face);

    painter.setFont(font);
    painter.setPen(palette.color(QPalette::ButtonText));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(face);
    const QFontMetrics metrics(font);
    // drawText takes the baseline, so the ascent is added to put the top of the line at top.
    painter.drawText(QPoint(left + maxCharWidth / 2, top + metrics.ascent()), text);
    painter.setBackgroundMode(Qt::TransparentMode);

    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(left, bottom, left, top);
    painter.drawLine(left, top, right, top);
    // The light lines come second and so own the two shared corners, top right and bottom left.
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(right, top, right, bottom);
    painter.drawLine(right, bottom, left, bottom);
}

} // namespace

namespace {

QString pathFieldText(const std::string& path, StatusFieldSpan span, int maxCharWidth) {
    // Takes off the half character that paintField leaves before the text and the same again after
    // it.
    return elidedPathText(path, span.right - span.left - maxCharWidth);
}

} // namespace

void paintStatusPanel(QPainter& painter, const QRect& rect, int maxCharWidth,
                      const StatusPanelContent& content, bool helpLineShown,
                      const std::string& helpLine) {
    const QPalette palette = QPalette();
    const QColor face = palette.color(QPalette::Button);
    const int left = rect.left();
    const int right = rect.left() + rect.width(); // exclusive
    const int top = rect.top();

    // Pen, font and background mode change below; each way out must restore them for the caller.
    painter.save();
    painter.fillRect(rect, face);
    painter.setPen(Qt::black);
    painter.drawLine(left, top, right - 1, top);
    painter.setPen(Qt::white);
    painter.drawLine(left, top + 1, right - 1, top + 1);

    const QFont font = statusPanelFont();
    if (helpLineShown) {
        painter.setFont(font);
        painter.setPen(palette.color(QPalette::ButtonText));
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(face);
        painter.drawText(QPoint(left + maxCharWidth, top + 3 + QFontMetrics(font).ascent()),
                         QString::fromStdString(helpLine));
        painter.restore();
        return;
    }

    const std::array<std::string, 3> texts = statusFieldTexts(content);
    const int fieldTop = top + 3;
    // In a panel 23 rows high the fields cover rows 3 to 20, which leaves two rows free below
    // them.
    const int fieldBottom = rect.top() + rect.height() - 3;
    const std::array<StatusFieldSpan, 3> spans =
        statusFieldSpans(rect.width(), maxCharWidth, texts);
    for (int field = 0; field < 3; ++field) {
        const StatusFieldSpan span = spans[size_t(field)];
        QString text = QString::fromStdString(texts[size_t(field)]);
        // The path is shortened twice: to 79 characters in its text, then to the pixels of its
        // span, which is known only now.
        if (field == 2) text = pathFieldText(texts[2], span, maxCharWidth);
        paintField(painter, palette, left + span.left, left + span.right, fieldTop, fieldBottom,
                   maxCharWidth, font, text);
    }
    painter.restore();
}

StatusPanel::StatusPanel(QWidget* parent) : QWidget(parent) {
    // Tells Qt not to erase the background first, so painting must go on covering the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StatusPanel::setContentSource(std::function<StatusPanelContent()> source) {
    contentSource = std::move(source);
    update();
}

void StatusPanel::setMaxCharWidth(int width) {
    maxCharWidth = width;
    update();
}

void StatusPanel::showHelpLine(uint32_t stringId) {
    // Hiding first lets one command's line replace another's directly; Qt merges the update
    // requests into a single later paint. With id 0 only the flag changes and the old text stays
    // stored.
    if (helpShown) {
        helpShown = false;
        update();
    }
    if (stringId != 0) {
        helpShown = true;
        helpText = std::string(loadString(stringId)).substr(0, helpLineCapacity);
        update();
    }
}

StatusPanelContent StatusPanel::currentContent() const {
    // Without a source the default content has no image, so the three texts are empty.
    return contentSource ? contentSource() : StatusPanelContent();
}

std::array<std::string, 3> StatusPanel::fieldTexts() const {
    return statusFieldTexts(currentContent());
}

QString StatusPanel::shownPath() const {
    const std::array<std::string, 3> texts = fieldTexts();
    // Takes the same steps as painting, so the result matches the painted path at this width.
    return pathFieldText(texts[2], statusFieldSpans(width(), maxCharWidth, texts)[2], maxCharWidth);
}

bool StatusPanel::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    // Fetched once, so that the layout and the tip describe the same moment.
    const StatusPanelContent content = currentContent();
    const std::array<StatusFieldSpan, 3> spans =
        statusFieldSpans(width(), maxCharWidth, statusFieldTexts(content));
    const int x = help->pos().x();
    // Only x is tested, so the tip covers the panel's full height, both borders of the field
    // included. It shows the path from the content, not the shortened field text.
    if (!helpShown && content.imagePresent && !content.currentPath.empty() && x >= spans[2].left &&
        x <= spans[2].right)
        QToolTip::showText(help->globalPos(), QString::fromStdString(content.currentPath), this);
    else
        QToolTip::hideText();
    return true;
}

void StatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintStatusPanel(painter, rect(), maxCharWidth, currentContent(), helpShown, helpText);
}
