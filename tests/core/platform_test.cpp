// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/code_page.h"
#include "platform/dos_time.h"
#include "platform/ini_profile.h"
#include "platform/user_dirs.h"

#include "test_support.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <pwd.h>
#include <unistd.h>

namespace {

TEST(CodePage, ImageNamesBecomeUtf8AndBack) {
    EXPECT_EQ(imageTextToHost("CAF\x90", 4), "CAF\xC3\x89"); // É in code page 850
    EXPECT_EQ(hostTextToImage("caf\xC3\xA9"), "caf\x82");    // é
    // No mapping: one '_' per character, however many bytes it takes in UTF-8.
    EXPECT_EQ(hostTextToImage("a\xE2\x82\xAC"
                              "b"),
              "a_b");                            // the euro sign
    EXPECT_EQ(hostTextToImage("x\xFFy"), "x_y"); // not UTF-8 at all
    EXPECT_FALSE(setImageCodePage("NO-SUCH-CODE-PAGE"));
    EXPECT_EQ(imageCodePage(), "CP850");
}

// The two built-in tables must say what the C library's converter says, byte for byte
// and back; any other code page still goes through the converter.
TEST(CodePage, BuiltInTablesAgreeWithIconv) {
    for (const char* page : {"CP850", "CP437", "CP852"}) {
        ASSERT_TRUE(setImageCodePage(page)) << page;
        iconv_t cd = iconv_open("UTF-8", page);
        ASSERT_NE(cd, iconv_t(-1));
        for (int value = 0x80; value < 0x100; ++value) {
            char byte = char(value);
            char expected[8] = {};
            char* in = &byte;
            char* out = expected;
            size_t inLeft = 1, outLeft = sizeof expected;
            ASSERT_NE(iconv(cd, &in, &inLeft, &out, &outLeft), size_t(-1)) << page << value;
            std::string host = imageTextToHost(&byte, 1);
            EXPECT_EQ(host, std::string(expected, size_t(out - expected))) << page << " " << value;
            EXPECT_EQ(hostTextToImage(host), std::string(1, byte)) << page << " " << value;
        }
        iconv_close(cd);
    }
    ASSERT_TRUE(setImageCodePage("CP850"));
    // A sequence cut short, an overlong form and a surrogate are one '_' each.
    EXPECT_EQ(hostTextToImage("a\xC3"), "a_");
    EXPECT_EQ(hostTextToImage("\xC0\xAF"
                              "b"),
              "_b");
    EXPECT_EQ(hostTextToImage("\xED\xA0\x80"
                              "c"),
              "_c");
}

TEST(DosTime, LocalTimeRoundTrip) {
    // 1995-07-21 14:33:08 is summer time in Paris, where the tests run.
    uint16_t date = uint16_t((15 << 9) | (7 << 5) | 21);
    uint16_t time = uint16_t((14 << 11) | (33 << 5) | 4);
    time_t moment = dosDateTimeToTime(date, time);
    struct tm parts;
    localtime_r(&moment, &parts);
    EXPECT_EQ(parts.tm_hour, 14);
    EXPECT_EQ(parts.tm_sec, 8);
    uint16_t backDate, backTime;
    timeToDosDateTime(moment + 1, backDate, backTime); // odd seconds round down
    EXPECT_EQ(backDate, date);
    EXPECT_EQ(backTime, time);

    timeToDosDateTime(0, backDate, backTime); // before 1980
    EXPECT_EQ(backDate, (1 << 5) | 1);
    EXPECT_EQ(backTime, 0);
    EXPECT_EQ(dosDateTimeToTime(0, 0), -1); // month 0 is no date
}

// Without a usable HOME the home folder is the one the password database gives the user
// (read from the password file itself, as the statically linked tool must).
TEST(UserDirs, HomeComesFromHomeOrElseThePasswordDatabase) {
    std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
    struct passwd* entry = getpwuid(getuid());
    std::string expected = entry && entry->pw_dir[0] == '/' ? std::string(entry->pw_dir) : "/";
    if (expected.back() != '/') expected += '/';
    setenv("HOME", "/some/where", 1);
    EXPECT_EQ(homeDirectory(), "/some/where/");
    setenv("HOME", "relative/home", 1); // a relative HOME is no home
    EXPECT_EQ(homeDirectory(), expected);
    unsetenv("HOME");
    EXPECT_EQ(homeDirectory(), expected);
    setenv("HOME", saved.c_str(), 1);
}

TEST(IniProfile, NamesIgnoreCaseAndIntegersTakeTheLeadingDecimal) {
    ScratchFolder folder;
    std::string file = folder.file("test.ini");
    writeHostFile(
        file,
        std::string("; comment\n[Main]\r\nSize = -42abc\r\nplus=+5\r\nname=Value with spaces  \r\n"
                    "[other]\nsize=7\n"));
    EXPECT_EQ(getPrivateProfileInt("MAIN", "SIZE", 5, file), -42);
    EXPECT_EQ(getPrivateProfileInt("Other", "Size", 5, file), 7);
    EXPECT_EQ(getPrivateProfileInt("main", "plus", 5, file), 0); // no digit or minus first
    EXPECT_EQ(getPrivateProfileInt("main", "missing", 5, file), 5);
    EXPECT_EQ(getPrivateProfileString("main", "NAME", "d", file), "Value with spaces");
    EXPECT_EQ(getPrivateProfileString("none", "name", "d", file), "d");

    ASSERT_TRUE(writePrivateProfileString("MAIN", "size", "9", file));
    ASSERT_TRUE(writePrivateProfileString("new", "key", "v", file));
    // Other lines stay as they were; the key keeps its spelling in the file.
    std::vector<uint8_t> text = readHostFile(file);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "; comment\n[Main]\nSize=9\nplus=+5\nname=Value with spaces  \n[other]\nsize=7\n"
              "\n[new]\nkey=v\n");
    EXPECT_EQ(getPrivateProfileInt("main", "size", 0, file), 9);
    EXPECT_EQ(getPrivateProfileString("NEW", "KEY", "", file), "v");
}

} // namespace
