// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/settings.h"

#include "platform/ini_profile.h"
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

// Each test gets its own configuration and cache folders.
class SettingsFile : public testing::Test {
  protected:
    // The program's folders come from these two variables, so they must be set before a test loads
    // or saves.
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
        // The cache lies inside the scratch folder, so whatever is made there goes when the
        // fixture does.
        setenv("XDG_CACHE_HOME", (folder.path() + "/cache").c_str(), 1);
    }
    // Runs before the folder member is destroyed, so a later test in this process is not pointed
    // at a folder that is gone.
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CACHE_HOME");
    }
    std::string iniPath() const { return folder.path() + "/quorvane/QUORVANE.INI"; }
    // The result of mkdir is not looked at, because tests that loop over cases call this again
    // with the folder already there. Each call replaces the whole file, so no key carries over
    // from the case before.
    void writeIni(const std::string& text) {
        mkdir((folder.path() + "/quorvane").c_str(), 0700);
        writeHostFile(iniPath(), text);
    }
    // A file that cannot be opened gives an empty string. Bytes come back as they are, which the
    // tests that look for a CR depend on.
    std::string readIni() const {
        std::ifstream in(iniPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Starts from the defaults because a load replaces only what the file sets. A missing file
    // must count as a successful load too: several tests call this before any file exists.
    Settings loaded() {
        Settings record = defaultSettings();
        EXPECT_TRUE(loadSettings(record));
        return record;
    }
    ScratchFolder folder;
};

TEST_F(SettingsFile, DefaultsWithoutAFile) {
    Settings s = loaded();
    EXPECT_TRUE(s.useCtl3d);
    EXPECT_TRUE(s.verifyWrite);
    EXPECT_TRUE(s.checkDiskBeforeWrite);
    EXPECT_TRUE(s.truncateImage);
    EXPECT_FALSE(s.ignoreUnusedOnRead);
    EXPECT_FALSE(s.ignoreUnusedOnWrite);
    EXPECT_FALSE(s.confirmOverwrite);
    EXPECT_EQ(s.listFontDescription.faceName, "MS Sans Serif");
    EXPECT_EQ(s.listFontDescription.height, -13);
    EXPECT_EQ(s.extractMethod, ExtractMethod::NONE);
    // The default extract folder is the user's own, not the shared temporary folder, and
    // it is there to extract into.
    EXPECT_EQ(s.extractPath, folder.path() + "/cache/quorvane/extract/");
    struct stat info;
    // Nothing has been saved at this point, so the folder must have come from asking for the
    // defaults or from the load. The check is an ASSERT because info holds nothing usable if stat
    // fails.
    ASSERT_EQ(stat(s.extractPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask leaves the permission bits; st_mode also carries the file type, which S_ISDIR has
    // tested.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A line break (LF or a CR alone) in a value would let the rest pass for keys of its
// own: that value is not written, and the save says so, and that the rest was saved.
TEST_F(SettingsFile, AFolderNameWithALineBreakAddsNoKeys) {
    for (const char* brk : {"\n", "\r", "\r\n"}) {
        // Without this, the keys saved in the round before would still be there and could satisfy
        // the checks below.
        std::filesystem::remove(iniPath());
        Settings s = defaultSettings();
        // Written as it stands, this value would become two lines, PATHEXTRACT=/tmp/x and
        // DEVICEA=/dev/sda, and the second would pass for a drive setting.
        s.extractPath = std::string("/tmp/x") + brk + "DEVICEA=/dev/sda";
        s.verifyWrite = false;
        Result saved = saveSettings(s);
        EXPECT_EQ(saved.failure, Failure::settingNotStored);
        EXPECT_EQ(failureText(saved),
                  "a setting can't be stored in the settings file: PATHEXTRACT (a line break in "
                  "the value) in " +
                      iniPath() + "; every other setting was saved");
        EXPECT_EQ(readIni().find("DEVICEA"), std::string::npos) << readIni();
        Settings again = loaded();
        EXPECT_EQ(again.driveDevice[0], "/dev/fd0");
        EXPECT_EQ(again.extractPath, defaultSettings().extractPath);
        EXPECT_FALSE(again.verifyWrite); // the other keys were written
    }
}

// A CR LF file reads as any other, and so does a CR alone inside a line: it ends the
// line, so no value read ever holds one, and saving what was read succeeds.
TEST_F(SettingsFile, CarriageReturnsEndLines) {
    // The third line holds a lone CR: it must split into FONT=Courier and VERIFY=FALSE, not give a
    // font name with the rest of the line in it.
    writeIni("[QUORVANE]\r\nPATHEXTRACT=/srv/out\r\nFONT=Courier\rVERIFY=FALSE\r\n");
    Settings s = loaded();
    EXPECT_EQ(s.extractPath, "/srv/out");
    EXPECT_EQ(s.listFontDescription.faceName, "Courier");
    EXPECT_FALSE(s.verifyWrite);
    EXPECT_TRUE(saveSettings(s));
    // The section line was not a setting to save, yet its CR must go too: a save writes the whole
    // file with LF ends.
    EXPECT_EQ(readIni().find('\r'), std::string::npos);
    EXPECT_EQ(loaded().listFontDescription.faceName, "Courier");
}

// A file over the limits (1 MB, lines of 4096 bytes) is not read at all: the defaults
// hold, the cause is told, and a save does not replace the file (its other contents
// would be lost).
TEST_F(SettingsFile, FilesOverTheLimitsAreToldAndKept) {
    // The long line has 5 + 5000 = 5005 bytes. The line at the limit has 1 + 4095 = 4096, which
    // shows that the limit itself is allowed and that the newline is not counted.
    const struct {
        const char* name;
        std::string text;
        std::string problem; // empty: read
    } cases[] = {
        {"long line", "[QUORVANE]\nVERIFY=FALSE\nFONT=" + std::string(5000, 'x') + "\n",
         "line 3 is longer than 4096 bytes"},
        {"large file", "[QUORVANE]\nVERIFY=FALSE\n" + std::string(1100000, '\n'),
         "it is larger than 1048576 bytes"},
        {"line at the limit", "[QUORVANE]\nVERIFY=FALSE\n;" + std::string(4095, 'x') + "\n", ""},
    };
    for (const auto& c : cases) {
        writeIni(c.text);
        Settings s = defaultSettings();
        Result read = loadSettings(s);
        if (c.problem.empty()) {
            EXPECT_TRUE(read) << c.name;
            // The default is TRUE, so FALSE here proves that the file was really read.
            EXPECT_FALSE(s.verifyWrite) << c.name;
            continue;
        }
        EXPECT_EQ(read.failure, Failure::hostReadFailed) << c.name;
        EXPECT_EQ(read.detail, iniPath() + ": " + c.problem) << c.name;
        // VERIFY=FALSE comes before the offending part of both files, so this also shows that a
        // refused file leaves nothing half applied.
        EXPECT_TRUE(s.verifyWrite) << c.name;
        // The save has to find the problem by itself: s holds plain defaults and carries no trace
        // of the failed load.
        Result saved = saveSettings(s);
        EXPECT_EQ(saved.failure, Failure::hostWriteFailed) << c.name;
        EXPECT_EQ(saved.detail, iniPath() + ": " + c.problem) << c.name;
        EXPECT_EQ(readIni(), c.text) << c.name;
    }
}

// Both keys default to TRUE, so the false cases tell the most: "2" and an empty value switch a
// setting off, they do not leave the default in place.
TEST_F(SettingsFile, BooleanValues) {
    const struct {
        const char* value;
        bool expected;
    } cases[] = {{"No", false}, {"0", false},  {"False", false}, {"2", false},   {"", false},
                 {"Oui", true}, {"yes", true}, {"1", true},      {"True", true}, {"t", true}};
    for (const auto& c : cases) {
        writeIni(std::string("[QUORVANE]\nUSECTL3D=") + c.value + "\nVERIFY=" + c.value + "\n");
        Settings s = loaded();
        EXPECT_EQ(s.useCtl3d, c.expected) << "\"" << c.value << "\"";
        EXPECT_EQ(s.verifyWrite, c.expected) << "\"" << c.value << "\"";
    }
}

// Section and key are in lower case with spaces around the equals sign, so this also checks that
// names match in either case and that the spaces are dropped. A word that is no known method gives
// NONE.
TEST_F(SettingsFile, ExtractMethodValues) {
    const struct {
        const char* value;
        ExtractMethod expected;
    } cases[] = {{"flat", ExtractMethod::FLAT},
                 {"Create", ExtractMethod::CREATE},
                 {"xyz", ExtractMethod::NONE},
                 {"NONE", ExtractMethod::NONE}};
    for (const auto& c : cases) {
        writeIni(std::string("[quorvane]\nmethextr = ") + c.value + "\n");
        EXPECT_EQ(loaded().extractMethod, c.expected) << c.value;
    }
}

TEST_F(SettingsFile, OnlyThePresentKeysReplaceDefaultsAndASaveWritesEveryKey) {
    // The same key stands in another section first; its value must be neither read nor changed.
    writeIni("[OTHER]\nPATHEXTRACT=/elsewhere\n\n[QUORVANE]\nUSECTL3D=no\nPATHEXTRACT=/srv/out\n");
    Settings s = loaded();
    EXPECT_EQ(s.extractPath, "/srv/out");
    EXPECT_TRUE(s.verifyWrite);
    EXPECT_FALSE(s.useCtl3d);
    s.listFontDescription.italic = 255;
    s.verifyWrite = false;
    EXPECT_TRUE(saveSettings(s));

    // Keys already in the file keep their place and the missing ones follow in the save's own
    // order. USECTL3D keeps its spelling "no" because a save does not write that key; it is absent
    // from a fresh file as well.
    EXPECT_EQ(readIni(), "[OTHER]\nPATHEXTRACT=/elsewhere\n\n[QUORVANE]\nUSECTL3D=no\n"
                         "PATHEXTRACT=/srv/out\n"
                         "IGNOREREAD=FALSE\nIGNOREWRITE=FALSE\nCHECKDISKBEFOREWRITE=TRUE\n"
                         "TRUNCIMA=TRUE\nVERIFY=FALSE\nOVERWRITEEXTRACT=FALSE\n"
                         "FONT=MS Sans Serif\nHEIGHTFONT=-13\nITALICFONT=255\nWEIGHTFONT=400\n"
                         "METHEXTR=NONE\nLONGNAMES=FALSE\nREADRECORD=FALSE\n");
    Settings again = loaded();
    EXPECT_EQ(again.listFontDescription.italic, 255);
    EXPECT_FALSE(again.verifyWrite);
}

TEST_F(SettingsFile, FreshSaveWritesTheKeysInOrder) {
    Settings s = defaultSettings();
    // A fixed path, since the default one lies in the scratch folder and differs from run to run.
    s.extractPath = "/home/user/out/";
    saveSettings(s);
    EXPECT_EQ(readIni(), "[QUORVANE]\nIGNOREREAD=FALSE\nIGNOREWRITE=FALSE\n"
                         "CHECKDISKBEFOREWRITE=TRUE\nTRUNCIMA=TRUE\nVERIFY=TRUE\n"
                         "OVERWRITEEXTRACT=FALSE\nFONT=MS Sans Serif\nHEIGHTFONT=-13\n"
                         "ITALICFONT=0\nWEIGHTFONT=400\nMETHEXTR=NONE\n"
                         "PATHEXTRACT=/home/user/out/\nLONGNAMES=FALSE\nREADRECORD=FALSE\n");
    // No writeIni ran here, so the save itself made this folder, and only its owner may enter it.
    struct stat info;
    ASSERT_EQ(stat((folder.path() + "/quorvane").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SettingsFile, LongNamesAreOffUnlessTheFileTurnsThemOn) {
    EXPECT_FALSE(loaded().longNames);
    writeIni("[QUORVANE]\nLONGNAMES=yes\n");
    Settings s = loaded();
    EXPECT_TRUE(s.longNames);
    // Turning the setting off must overwrite the "yes" in the file; leaving the key out or
    // untouched would bring long names back at the next load.
    s.longNames = false;
    ASSERT_TRUE(saveSettings(s));
    EXPECT_NE(readIni().find("LONGNAMES=FALSE\n"), std::string::npos);
    EXPECT_FALSE(loaded().longNames);
}

// The value is read as 1 but written back as TRUE, so a save changes the spelling and keeps the
// meaning.
TEST_F(SettingsFile, TheReadRecordIsOffUnlessTurnedOnAndASaveKeepsIt) {
    EXPECT_FALSE(loaded().keepReadRecord);
    writeIni("[QUORVANE]\nREADRECORD=1\n");
    Settings s = loaded();
    EXPECT_TRUE(s.keepReadRecord);
    ASSERT_TRUE(saveSettings(s));
    EXPECT_NE(readIni().find("READRECORD=TRUE\n"), std::string::npos) << readIni();
    EXPECT_TRUE(loaded().keepReadRecord);
    s.keepReadRecord = false;
    ASSERT_TRUE(saveSettings(s));
    EXPECT_NE(readIni().find("READRECORD=FALSE\n"), std::string::npos) << readIni();
    EXPECT_FALSE(loaded().keepReadRecord);
}

// Numbers are read as far as their digits go: "-20px" gives -20, and "bold", with no digits, gives
// 0 and not the default weight of 400. Only the low byte of the italic value is kept, so 300
// becomes 44. The path is 101 characters long, too long to be stored.
TEST_F(SettingsFile, NumbersAndOverlongTexts) {
    writeIni("[QUORVANE]\nHEIGHTFONT=-20px\nWEIGHTFONT=bold\nITALICFONT=300\n"
             "PATHEXTRACT=/" +
             std::string(100, 'x') + "\n");
    Settings s = loaded();
    EXPECT_EQ(s.listFontDescription.height, -20);
    EXPECT_EQ(s.listFontDescription.weight, 0);
    EXPECT_EQ(s.listFontDescription.italic, 300 & 0xFF);
    // A path cut to fit would name another folder: the default stays.
    EXPECT_EQ(s.extractPath, defaultSettings().extractPath);
}

} // namespace
