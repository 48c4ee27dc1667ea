// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names the entries of one directory go by, kept in hash tables, so that whether a
// new name is taken is known without comparing it with every entry: a directory of
// thousands of files takes a thousand more in time that grows with their number only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct DirNode;

// An 11-byte short name as the entry shows it, "NAME.EXT", in the image's bytes (a first
// byte 0x05 given back as the 0xE5 it stands for).
std::string shortNameText(const char* shortName);
std::string shortNameOf(const DirNode& node);

class DirectoryNames {
  public:
    // The names of a directory's nodes. The nodes must outlive this; a node appended to
    // them afterwards is to be told with added.
    explicit DirectoryNames(const std::vector<DirNode>& nodes);
    // The nodes appended since go by their names too.
    void added();
    // The number of nodes whose names are kept.
    uint32_t size() const { return indexed; }

    // The first entry (but "." and "..") that a reader would take for a name given as
    // UTF-8: one of that long name, or of that short name shown as host text, letters of
    // every script compared without regard to case (sameLongName). Null when none is.
    const DirNode* calledBy(const std::string& given) const;
    // The first entry that a new 11-byte short name would be taken for: one of that short
    // name, ASCII letters compared without regard to case (as DOS looks names up), or one
    // whose long name is the short name as shown. Null when none is.
    const DirNode* takingShortName(const char* shortName) const;

    // Where a search for a free numeric tail of an 11-byte short name may start: every
    // lower number is taken. Entries are only ever added while the names are kept, so
    // what was taken stays taken.
    uint32_t firstTailToTry(const char* shortName) const;
    void tailTried(const char* shortName, uint32_t number);

  private:
    void index(uint32_t at);
    const DirNode* first(const std::unordered_map<std::u32string, uint32_t>& names,
                         const std::u32string& key) const;

    const std::vector<DirNode>* nodes;
    uint32_t indexed = 0;
    // Each name leads to the first node that has it.
    std::unordered_map<std::string, uint32_t> shortNames;     // 11 bytes, ASCII in capitals
    std::unordered_map<std::u32string, uint32_t> longNames;   // longNameKey of long names
    std::unordered_map<std::u32string, uint32_t> readerNames; // long and short names
    std::unordered_map<std::string, uint32_t> tails;          // short name: next tail to try
};
