// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/directory_names.h"

#include "image/directory_tree.h"
#include "image/long_name.h"
#include "platform/code_page.h"

#include <algorithm>
#include <cstring>

namespace {

// The 11 bytes of a short name with ASCII letters in capitals: DOS looks names up
// without regard to their case.
std::string shortNameKey(const char* shortName) {
    // Exactly 11 bytes are taken, padding blanks included, so shortName needs no terminating zero
    // and keys match only when name and extension agree field by field.
    std::string key(shortName, 11);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return key;
}

std::string shortNameKey(const DirNode& node) {
    char shortName[11];
    std::memcpy(shortName, node.name, 8);
    std::memcpy(shortName + 8, node.ext, 3);
    return shortNameKey(shortName);
}

} // namespace

std::string shortNameText(const char* shortName) {
    auto field = [](const char* bytes, size_t width) {
        size_t length = width;
        // Only blanks at the end are padding: "READ ME TXT" gives "READ ME.TXT", and an all-blank
        // extension comes out empty and gets no dot.
        while (length > 0 && bytes[length - 1] == ' ')
            --length;
        return std::string(bytes, length);
    };
    std::string text = field(shortName, 8);
    std::string extension = field(shortName + 8, 3);
    if (!extension.empty()) text += '.' + extension;
    // A first byte 0xE5 is held as 0x05, since 0xE5 there marks a deleted entry.
    if (!text.empty() && text[0] == 0x05) text[0] = char(0xE5);
    return text;
}

std::string shortNameOf(const DirNode& node) {
    char shortName[11];
    std::memcpy(shortName, node.name, 8);
    std::memcpy(shortName + 8, node.ext, 3);
    return shortNameText(shortName);
}

DirectoryNames::DirectoryNames(const std::vector<DirNode>& nodes) : nodes(&nodes) {
    shortNames.reserve(nodes.size());
    readerNames.reserve(nodes.size());
    added();
}

// Goes on from indexed, so a call with nothing appended does nothing. Nodes already indexed aren't
// read again: renaming, removing or reordering them would leave stale positions in the tables.
void DirectoryNames::added() {
    for (; indexed < nodes->size(); ++indexed)
        index(indexed);
}

void DirectoryNames::index(uint32_t at) {
    // emplace keeps what is there: each name leads to the first node that has it.
    const DirNode& node = (*nodes)[at];
    shortNames.emplace(shortNameKey(node), at);
    if (!node.longName.empty()) longNames.emplace(longNameKey(node.longName), at);
    // Dot entries are already in shortNames, so takingShortName can still find them, while
    // calledBy can't.
    if (isDotNode(node) || isDotDotNode(node)) return;
    if (!node.longName.empty()) readerNames.emplace(longNameKey(node.longName), at);
    readerNames.emplace(longNameKey(imageTextToHost(shortNameOf(node))), at);
}

const DirNode* DirectoryNames::first(const std::unordered_map<std::u32string, uint32_t>& names,
                                     const std::u32string& key) const {
    auto found = names.find(key);
    // The tables hold positions, since appending to the vector may move its nodes; for the same
    // reason the returned pointer may dangle after an append.
    return found == names.end() ? nullptr : &(*nodes)[found->second];
}

const DirNode* DirectoryNames::calledBy(const std::string& given) const {
    return first(readerNames, longNameKey(given));
}

const DirNode* DirectoryNames::takingShortName(const char* shortName) const {
    auto byShort = shortNames.find(shortNameKey(shortName));
    auto byLong = longNames.find(longNameKey(imageTextToHost(shortNameText(shortName))));
    uint32_t at = UINT32_MAX;
    if (byShort != shortNames.end()) at = byShort->second;
    // The earlier node wins: a short-name match at 7 and a long-name match at 3 give node 3.
    if (byLong != longNames.end()) at = std::min(at, byLong->second);
    return at == UINT32_MAX ? nullptr : &(*nodes)[at];
}

uint32_t DirectoryNames::firstTailToTry(const char* shortName) const {
    // The key keeps the case of its letters, unlike shortNameKey, so both tail methods must be
    // given the same bytes.
    auto found = tails.find(std::string(shortName, 11));
    return found == tails.end() ? 1 : found->second;
}

void DirectoryNames::tailTried(const char* shortName, uint32_t number) {
    // Replaces the earlier number, and firstTailToTry returns it unchanged: after 5 is stored, the
    // next search starts at 5, not 6.
    tails[std::string(shortName, 11)] = number;
}
