// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog templates as data: for each dialog its name, caption, rectangle and font,
// and its controls with their ids, kinds, texts, styles and rectangles, all in dialog
// units (a quarter of the font's average character width across, an eighth of its height
// down). dialog_units.h turns them into pixels. Nothing here needs Qt.

#include <cstdint>
#include <span>
#include <string_view>

enum class DialogControlKind : uint8_t {
    staticText,
    icon,      // text: the icon resource's name
    blackRule, // a filled black rectangle, used as a horizontal rule
    groupBox,
    pushButton,
    defaultPushButton,
    checkBox,
    radioButton,
    edit,
    listBox,
    comboBox,
    gauge, // the percentage bar of the disk transfers
};

// Control styles, as bits.
constexpr uint32_t styleTabStop = 1u << 0;
constexpr uint32_t styleGroupStart = 1u << 1; // first control of a radio group
constexpr uint32_t styleAutomatic = 1u << 2;  // check box or radio button that checks itself
constexpr uint32_t styleCentred = 1u << 3;    // static text
constexpr uint32_t styleNoWordWrap = 1u << 4; // static text
constexpr uint32_t styleNoPrefix = 1u << 5;   // static text: "&" is shown as it is
constexpr uint32_t styleUpperCase = 1u << 6;  // edit: input forced to capitals
constexpr uint32_t styleAutoScroll = 1u << 7; // edit: scrolls horizontally while typing
constexpr uint32_t styleOemConvert = 1u << 8; // edit: text is kept to the DOS code page
constexpr uint32_t styleBorder = 1u << 9;
constexpr uint32_t styleVerticalScroll = 1u << 10;
constexpr uint32_t styleSorted = 1u << 11;     // list box
constexpr uint32_t styleOwnerDrawn = 1u << 12; // list and combo boxes
constexpr uint32_t styleDropDownList = 1u << 13;
constexpr uint32_t styleHidden = 1u << 14; // created but never shown

constexpr int noControlId = -1;

struct DialogRect {
    int x, y, width, height;
};

struct DialogControl {
    int id; // noControlId for labels and frames nobody addresses
    DialogControlKind kind;
    const char* text;
    DialogRect rect;
    uint32_t style;
};

struct DialogTemplate {
    const char* name;
    const char* caption;
    DialogRect rect;
    const char* fontFace;
    int fontPointSize;
    std::span<const DialogControl> controls;
};

// Every template: "ABOUTBOX", "BOXCHFMT", "DISK", "PREFBOX", "SELECTBOX", "EXTRBOX",
// "CREATEDIRBOX", "IDD_DDLIST".
std::span<const DialogTemplate> dialogTemplates();

// The template of a name, compared without regard to case ("AboutBox" finds
// "ABOUTBOX"), or null.
const DialogTemplate* findDialogTemplate(std::string_view name);

// The first control of a template with the id, or null.
const DialogControl* findDialogControl(const DialogTemplate& dialog, int id);
