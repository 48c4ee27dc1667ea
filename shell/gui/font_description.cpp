// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/font_description.h"

#include <QFontInfo>
#include <algorithm>

namespace {

// The family nibble of pitchAndFamily.
constexpr uint8_t familyRoman = 0x10;
constexpr uint8_t familySwiss = 0x20;
constexpr uint8_t familyModern = 0x30;
constexpr uint8_t familyScript = 0x40;
constexpr uint8_t familyDecorative = 0x50;

QFont::StyleHint styleHintOf(uint8_t pitchAndFamily) {
    // Only the upper four bits count: 0x22 is masked to 0x20 and gives SansSerif.
    switch (pitchAndFamily & 0xF0) {
    case familyRoman:
        return QFont::Serif;
    case familySwiss:
        return QFont::SansSerif;
    case familyModern:
        return QFont::Monospace;
    case familyScript:
        return QFont::Cursive;
    case familyDecorative:
        return QFont::Decorative;
    default:
        return QFont::AnyStyle;
    }
}

} // namespace

QFont fontFromDescription(const FontDescription& description) {
    QFont font(QString::fromStdString(description.faceName));
    font.setStyleHint(styleHintOf(description.pitchAndFamily));
    // A positive height counts the whole cell; the characters are a little smaller.
    int pixels = description.height < 0 ? -description.height : description.height * 7 / 8;
    // A height of -13 gives 13 pixels and 16 gives 16 * 7 / 8 = 14. A height of 0 sets no size, so
    // the font keeps its default; anything above 500 is cut to 500.
    if (pixels > 0) font.setPixelSize(std::min(pixels, 500));
    // Weight 0 means unspecified and becomes normal, 400. Other values are held to 1 to 1000, the
    // range QFont accepts.
    int weight = description.weight == 0 ? 400 : std::clamp(int(description.weight), 1, 1000);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(description.italic != 0);
    return font;
}

FontDescription descriptionFromFont(const QFont& font, const FontDescription& previous) {
    FontDescription description = previous;
    description.faceName = font.family().left(31).toStdString();
    // pixelSize() is -1 for a font whose size was set in points; QFontInfo then gives the pixel
    // size of the font really used.
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // Stored negative so that fontFromDescription returns the same size: 16 is kept as -16 and
    // read back as 16, while a positive 16 would shrink to 14.
    if (pixels > 0) description.height = -pixels;
    description.weight = font.weight();
    description.italic = font.italic() ? 1 : 0;
    // AnyStyle says nothing about the family, so the previous bits stay.
    if (font.styleHint() != QFont::AnyStyle) {
        uint8_t family = 0;
        switch (font.styleHint()) {
        case QFont::Serif:
            family = familyRoman;
            break;
        case QFont::SansSerif:
            family = familySwiss;
            break;
        case QFont::Monospace:
            family = familyModern;
            break;
        case QFont::Cursive:
            family = familyScript;
            break;
        case QFont::Decorative:
            family = familyDecorative;
            break;
        default:
            family = previous.pitchAndFamily & 0xF0;
            break;
        }
        // The lower four bits come from the previous value: 0x22 with a Serif hint becomes 0x02 |
        // 0x10 = 0x12.
        description.pitchAndFamily = uint8_t((previous.pitchAndFamily & 0x0F) | family);
    }
    return description;
}
