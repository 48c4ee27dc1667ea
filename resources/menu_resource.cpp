// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/menu_resource.h"

#include "resources/resource_ids.h"

namespace {

// Holds the menu as constant tables, one item array per popup, with an outer array that fixes the
// popup order. The menu can be walked in display order or searched by command id, and both ways
// read the same tables. What they hand out points into static storage, so it stays valid for the
// whole run and nobody has to free it.
constexpr MenuItem separator{0, nullptr};

constexpr MenuItem fileItems[] = {
    {commandNew, "&New", "Ctrl+N"},
    {commandOpen, "&Open", "Ctrl+O"},
    {commandSave, "&Save", "Ctrl+S"},
    {commandSaveAs, "Sa&ve as..."},
    {commandCloseImage, "&Close image"},
    separator,
    {commandUseDriveA, "Use drive &A:"},
    {commandUseDriveB, "Use drive &B:"},
    separator,
    {commandReadDisk, "&Read disk"},
    {commandCompareDisk, "Co&mpare disk"},
    {commandWriteDisk, "&Write disk"},
    {commandFormatAndWriteDisk, "&Format and write disk"},
    separator,
    {commandCreateDirectory, "Create &directory..."},
    {commandSelect, "&Select..."},
    {commandInject, "&Inject..."},
    {commandExtract, "E&xtract"},
    // Not "&a": behind a greyed "Use drive &A:" that letter would never reach it.
    {commandExtractAs, "&Extract as..."},
    separator,
    {commandQuit, "&Quit", "Ctrl+Q"},
};

constexpr MenuItem optionItems[] = {
    {commandSortByName, "&Sort by Name"},
    {commandSortByType, "Sort &by Type"},
    {commandSortBySize, "Sort by Si&ze"},
    {commandSortByDate, "Sort by &Date"},
    separator,
    {commandFont, "&Font..."},
    {commandPreference, "&Preference..."},
};

constexpr MenuItem helpItems[] = {
    {commandIndex, "&Index", "F1"},
    separator,
    {commandAbout, "&About..."},
};

constexpr MenuPopup popups[] = {
    {"&File", fileItems},
    {"&Option", optionItems},
    {"&Help", helpItems},
};

} // namespace

std::span<const MenuPopup> mainMenu() { return popups; }

const MenuItem* findMenuItem(uint16_t id) {
    // Separators carry id 0, so without this test a search for 0 would return the first separator
    // of the File popup instead of null.
    if (id == 0) return nullptr;
    for (const MenuPopup& popup : popups)
        for (const MenuItem& item : popup.items)
            if (item.id == id) return &item;
    return nullptr;
}
