// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/name_change.h"

#include "image/directory_tree.h"
#include "image/long_name.h"
#include "image/on_disk.h"
#include "platform/code_page.h"
#include "platform/display_text.h"

#include <cstring>
#include <vector>

// Lays a chosen name out as directory entry bytes and decodes them again, so the name shown is
// read from the entry itself. That name is then set against the host file's own, and a line is
// made only when they differ by more than case.
std::string listedEntryName(const EntryName& name, bool longNames) {
    std::vector<uint8_t> entries = newEntryBytes(name);
    // The short entry comes last, after any long-name pieces.
    DirNode node = nodeOfNewEntry(&entries[entries.size() - directoryEntryBytes], name);
    if (longNames) return givenNameOf(node);
    char display[13];
    formatDisplayName(display, node.name, node.ext);
    return imageTextToDisplay(display, std::strlen(display));
}

std::string nameChangeText(const std::string& hostPath, const EntryName& name, bool longNames) {
    std::string hostName = lastPart(hostPath);
    std::string listed = listedEntryName(name, longNames);
    if (sameLongName(listed, hostName)) return {};
    return listed + " <- " + safeDisplayText(hostName);
}
