// SPDX-License-Identifier: GPL-3.0-or-later
// The 8.3 wildcard matcher behind Select..., and the command line's DIR-style patterns.

#include "image/pattern_match.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

struct PatternCase {
    const char* pattern;
    const char* entry; // 11 bytes: the name and extension fields as stored
    bool matches;
};

// Every case the selection must get right, by the fixed fields.
const PatternCase cases[] = {
    {"*.*", "README  TXT", true},
    {"*.*", "DOCS       ", true},
    {"*.*", "..         ", true},
    {"*", "README     ", true},
    {"*", "README  TXT", false},
    {"*.", "README     ", true},
    {"*.", "README  TXT", false},
    {"README", "README     ", true},
    {"README", "README  TXT", false},
    {"*.TXT", "README  TXT", true},
    {"*.txt", "README  TXT", true},
    {"*.Txt", "README  TXT", true},
    {"*.TXT", "README  DOC", false},
    // Only the pattern is upper-cased: a stored lower-case letter needs "?" or "*".
    {"readme.txt", "readme  TXT", false},
    {"??????.TXT", "readme  TXT", true},
    {"R*", "readme     ", false},
    // "?" takes a blank too.
    {"A?", "A          ", true},
    {"A?", "AB         ", true},
    {"A?", "ABC        ", false},
    // What follows a star inside its part plays no role.
    {"*B.TXT", "README  TXT", true},
    {"*B.TXT", "XYZ     TXT", true},
    {"AB*CD.T*X", "ABZZZ   TQQ", true},
    {"AB*CD.T*X", "ACZZZ   TQQ", false},
    // Cut to 8 and 3; further dots belong to the extension.
    {"LETTER.TEXT", "LETTER  TEX", true},
    {"VERYLONGNAME.DOC", "VERYLONGDOC", true},
    {"A.B.C", "A       B.C", true},
    {".TXT", "README  TXT", false},
    {"", "README     ", false},
    {"?", "A          ", true},
    {"?", "AB         ", false},
};

TEST(PatternMatchTest, MatchesTheFixedFieldsPositionByPosition) {
    for (const PatternCase& c : cases) {
        std::string entry = c.entry;
        ASSERT_EQ(entry.size(), 11u) << c.entry;
        EXPECT_EQ(matchPattern(c.pattern, entry.data(), entry.data() + 8), c.matches)
            << "pattern \"" << c.pattern << "\" on \"" << c.entry << "\"";
    }
}

// The pattern is compared in the image's code page (850): "é" is byte 0x82, "É" 0x90.
TEST(PatternMatchTest, UpperCasesAccentedLettersByTheLocale) {
    const char upperEntry[] = "CAF\x90    TXT";
    const char lowerEntry[] = "caf\x82    TXT";
    std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_TRUE(matchPattern("caf\xc3\xa9.txt", upperEntry, upperEntry + 8));
    EXPECT_FALSE(matchPattern("caf\xc3\xa9.txt", lowerEntry, lowerEntry + 8));
    EXPECT_TRUE(matchPattern("???\xc3\x89.TXT", upperEntry, upperEntry + 8));
    std::setlocale(LC_CTYPE, previous.c_str());
}

// The command line's patterns, as DOS's DIR takes them.
const PatternCase dirCases[] = {
    {"*", "README  TXT", true},
    {"*", "DOCS       ", true},
    {"*.", "README  TXT", false},
    {"*.", "README     ", true},
    {"README", "README  TXT", true},
    {"README", "README     ", true},
    {"READ", "README  TXT", false},
    {"*.TXT", "README  DOC", false},
    // The entry's letters match in either case too.
    {"readme.txt", "readme  TXT", true},
    {"R*", "readme     ", true},
    {"A?", "AB      TXT", true},
    {".TXT", "README  TXT", false},
};

TEST(PatternMatchTest, DirPatternsMeanNameStarWithoutADotAndIgnoreCase) {
    for (const PatternCase& c : dirCases) {
        std::string entry = c.entry;
        ASSERT_EQ(entry.size(), 11u) << c.entry;
        EXPECT_EQ(matchDirPattern(c.pattern, entry.data(), entry.data() + 8), c.matches)
            << "pattern \"" << c.pattern << "\" on \"" << c.entry << "\"";
    }
}

} // namespace
