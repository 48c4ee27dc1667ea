#include "controls/status_panel.h"

#include "resources/dialog_units.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"

#include <QFontMetrics>

#include <cstdio>

namespace {

constexpr size_t helpLineCapacity = 127;
constexpr size_t pathCapacity = 79;

// Replaces each "%lu" of a format in turn with the next number.
std::string formatNumbers(const char* format, std::initializer_list<unsigned long> numbers) {
    std::string result = format;
    size_t from = 0;
    for (unsigned long number : numbers) {
        size_t at = result.find("%lu", from);
        if (at == std::string::npos) break;
        std::string text = std::to_string(number);
        result.replace(at, 3, text);
        from = at + text.size();
    }
    return result;
}

// At most 79 characters of the path, never cut inside a character.
std::string pathText(const std::string& path) {
    size_t end = 0, characters = 0;
    while (end < path.size() && characters < pathCapacity) {
        ++end;
        while (end < path.size() && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) ++end;
        ++characters;
    }
    return path.substr(0, end);
}

}  // namespace

EntryTotals entryTotals(std::span<const FileEntry> entries, bool selectedOnly) {
    EntryTotals totals;
    for (const FileEntry& entry : entries) {
        if (selectedOnly && !entry.selected) continue;
        ++totals.files;
        totals.bytes += entry.size;  // wraps as an unsigned 32-bit sum
    }
    return totals;
}

std::string capacityText(uint32_t imageSize) {
    if ((imageSize & ~uint32_t(0x3FF)) >= 1048576) {
        const uint32_t kilobytes = imageSize / 1024;
        // "%lu.%2lu": the hundredths are padded with a blank, not a zero.
        char number[32];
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
    if (selected.files > 0)
        return formatNumbers(loadString(stringSelectedTotals), {selected.files, selected.bytes});
    return formatNumbers(loadString(stringFileTotals), {all.files, all.bytes});
}

std::array<std::string, 3> statusFieldTexts(const StatusPanelContent& content) {
    if (!content.imagePresent) return {};
    return {capacityFieldText(content.imageSize, content.freeBytes),
            totalsFieldText(content.selected, content.all),
            pathText(content.currentPath)};
}

QFont statusPanelFont() {
    // The largest pixel size whose line (ascent plus descent) still fits in 16 pixels.
    QFont font = resourceFont("MS Sans Serif", 8);
    font.setWeight(QFont::Normal);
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
                int bottom, int maxCharWidth, const QFont& font, const std::string& text) {
    const QColor face = palette.color(QPalette::Button);
    painter.fillRect(QRect(QPoint(left + 1, top - 1), QPoint(right - 2, bottom)), face);

    painter.setFont(font);
    painter.setPen(palette.color(QPalette::ButtonText));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(face);
    const QFontMetrics metrics(font);
    painter.drawText(QPoint(left + maxCharWidth / 2, top + metrics.ascent()),
                     QString::fromStdString(text));
    painter.setBackgroundMode(Qt::TransparentMode);

    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(left, bottom, left, top);
    painter.drawLine(left, top, right, top);
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(right, top, right, bottom);
    painter.drawLine(right, bottom, left, bottom);
}

}  // namespace

void paintStatusPanel(QPainter& painter, const QRect& rect, int maxCharWidth,
                      const StatusPanelContent& content, bool helpLineShown,
                      const std::string& helpLine) {
    const QPalette palette = QPalette();
    const QColor face = palette.color(QPalette::Button);
    const int left = rect.left();
    const int right = rect.left() + rect.width();  // exclusive
    const int top = rect.top();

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
    const int w = maxCharWidth;
    const int fieldTop = top + 3;
    const int fieldBottom = rect.top() + rect.height() - 3;
    const int lefts[3] = {w / 2, w / 2 + 14 * w, w / 2 + 33 * w};
    const int rights[3] = {14 * w, 33 * w, 42 * w};
    for (int field = 0; field < 3; ++field)
        paintField(painter, palette, left + lefts[field], left + rights[field], fieldTop,
                   fieldBottom, maxCharWidth, font, texts[field]);
    painter.restore();
}

StatusPanel::StatusPanel(QWidget* parent) : QWidget(parent) {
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
    return contentSource ? contentSource() : StatusPanelContent();
}

std::array<std::string, 3> StatusPanel::fieldTexts() const {
    return statusFieldTexts(currentContent());
}

void StatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintStatusPanel(painter, rect(), maxCharWidth, currentContent(), helpShown, helpText);
}
