// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu "QUORVANMENU" as data: its popups and their items in order, with the texts
// (the "&" marks the mnemonic) and the command ids. The main window builds its menu bar
// from it; nothing here needs Qt.

#include <cstdint>
#include <span>

struct MenuItem {
    uint16_t id;      // command id; 0 for a separator
    const char* text; // null for a separator
    // The key that chooses the item from anywhere in the window ("Ctrl+N"), or null.
    const char* shortcut = nullptr;

    bool isSeparator() const { return id == 0; }
};

struct MenuPopup {
    const char* text;
    std::span<const MenuItem> items;
};

// "&File", "&Option" and "&Help", in this order.
std::span<const MenuPopup> mainMenu();

// The item of a command id, or null.
const MenuItem* findMenuItem(uint16_t id);
