// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's preferences, kept in the private INI file "QUORVANE.INI", section
// "QUORVANE". Loaded once at start-up, written once when the main window closes.

#include "image/extract.h"
#include "image/result.h"

#include <cstdint>
#include <string>

// The description of the file list's font.
struct FontDescription {
    std::string faceName = "MS Sans Serif"; // at most 31 characters
    int32_t height = -13;                   // negative: pixel height of the characters
    uint8_t italic = 0;
    int32_t weight = 400;
    uint8_t pitchAndFamily = 0x22;
};

struct Settings {
    bool useCtl3d = true; // read, never written back
    bool confirmOverwrite = false;
    bool ignoreUnusedOnRead = false;
    bool ignoreUnusedOnWrite = false;
    bool verifyWrite = true;
    bool checkDiskBeforeWrite = true;
    bool truncateImage = true;
    FontDescription listFontDescription;
    std::string extractPath; // at most 79 characters
    ExtractMethod extractMethod = ExtractMethod::NONE;
    // Show, extract and create long file names (INI key LONGNAMES); off, names are the
    // 8.3 names alone.
    bool longNames = false;
    // The device behind drives A: and B: (INI keys DEVICEA and DEVICEB): a floppy
    // device, another block device, or "sim:FILE..." for a simulated drive. Read only,
    // like useCtl3d: never written back, so it stays as the user wrote it.
    std::string driveDevice[2] = {"/dev/fd0", "/dev/fd1"};
    // A disk read keeps a record (NAME.log) and a sector map (NAME.map), written beside
    // the image when it is saved, and salvages damaged tracks sector by sector (INI key
    // READRECORD; versions without it pass it over).
    bool keepReadRecord = false;
};

constexpr const char* settingsSection = "QUORVANE";
constexpr const char* settingsFile = "QUORVANE.INI";
constexpr size_t extractPathCapacity = 80;
constexpr size_t fontFaceCapacity = 32;

// The process-wide preferences.
extern Settings settings;

// The default settings, with the extract folder the user's private one.
Settings defaultSettings();
// Reads the INI file into the record; keys that are absent keep their defaults. A file
// that can't be used (unreadable, over its size or line limits) leaves every default in
// place and gives hostReadFailed with its path and why.
Result readSettings(Settings& record = settings);
// readSettings, then makes the default extract folder when the record names it.
Result loadSettings(Settings& record = settings);
// Writes the twelve keys, LONGNAMES and READRECORD; USECTL3D is left as the user wrote it.
// hostWriteFailed, with the INI file's path and why, when the file can't be written (it
// then stays as it was); settingNotStored, naming the keys, when the file was written
// with every other key but a value holding a line break could not be.
Result saveSettings(const Settings& record = settings);
bool readBoolSetting(const char* section, const char* key, bool defaultValue, const char* file);
const char* extractMethodText(ExtractMethod method);
ExtractMethod extractMethodFromText(const std::string& text);
