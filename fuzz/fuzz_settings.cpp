// SPDX-License-Identifier: GPL-3.0-or-later
// The program's settings over any QUORVANE.INI: read, saved and read again give the
// same settings, and every other key of the file (other sections, keys the program
// doesn't write, the drives' devices) reads as before. The user's folders point into the
// run's scratch folder.

#include "platform/ini_profile.h"
#include "platform/user_dirs.h"
#include "shell/settings.h"

#include "fuzz_support.h"
#include "ini_names.h"

#include <cstdlib>

namespace {

// The keys saveSettings writes into its section.
const char* const writtenKeys[] = {"IGNOREREAD", "IGNOREWRITE", "CHECKDISKBEFOREWRITE",
                                   "TRUNCIMA",   "VERIFY",      "OVERWRITEEXTRACT",
                                   "FONT",       "HEIGHTFONT",  "ITALICFONT",
                                   "WEIGHTFONT", "METHEXTR",    "PATHEXTRACT",
                                   "LONGNAMES",  "READRECORD"};

bool isWritten(const std::string& section, const std::string& key) {
    if (!sameIniName(section, settingsSection)) return false;
    for (const char* written : writtenKeys)
        if (sameIniName(key, written)) return true;
    return false;
}

void checkSame(const Settings& a, const Settings& b) {
    const FontDescription &fa = a.listFontDescription, &fb = b.listFontDescription;
    FUZZ_CHECK(a.useCtl3d == b.useCtl3d && a.confirmOverwrite == b.confirmOverwrite &&
                   a.ignoreUnusedOnRead == b.ignoreUnusedOnRead &&
                   a.ignoreUnusedOnWrite == b.ignoreUnusedOnWrite &&
                   a.verifyWrite == b.verifyWrite &&
                   a.checkDiskBeforeWrite == b.checkDiskBeforeWrite &&
                   a.truncateImage == b.truncateImage && a.longNames == b.longNames &&
                   a.keepReadRecord == b.keepReadRecord,
               "a flag reads back otherwise");
    FUZZ_CHECK(fa.faceName == fb.faceName,
               "font '" + fa.faceName + "' became '" + fb.faceName + "'");
    FUZZ_CHECK(fa.height == fb.height && fa.italic == fb.italic && fa.weight == fb.weight,
               "the font's size reads back otherwise");
    FUZZ_CHECK(a.extractPath == b.extractPath,
               "extract folder '" + a.extractPath + "' became '" + b.extractPath + "'");
    FUZZ_CHECK(a.extractMethod == b.extractMethod, "the extract method reads back otherwise");
    FUZZ_CHECK(a.driveDevice[0] == b.driveDevice[0] && a.driveDevice[1] == b.driveDevice[1],
               "a drive's device reads back otherwise");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Nothing the target writes may land in the user's own folders.
    const std::string& scratch = fuzzScratchFolder();
    setenv("HOME", scratch.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch + "/cache").c_str(), 1);
    FUZZ_CHECK(ensurePrivateDirectory(configDirectory()), "no configuration folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = profilePath(settingsFile);
    writeWholeFile(path, data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<std::pair<std::string, std::string>> names = iniNamesOf(text);
    names.emplace_back(settingsSection, "DEVICEA");
    names.emplace_back(settingsSection, "USECTL3D");
    std::vector<std::string> before;
    for (const auto& [section, key] : names)
        before.push_back(getPrivateProfileString(section, key, "\x01missing", path));

    Settings read = defaultSettings();
    readSettings(read);
    Result saved = saveSettings(read);
    // The reader ends a line at a CR as at an LF, so nothing it read can hold a line break
    // that the writer would have to refuse: every save of what was read succeeds.
    FUZZ_CHECK(saved, "the save failed: " + failureText(saved));

    Settings again = defaultSettings();
    readSettings(again);
    checkSame(read, again);
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& [section, key] = names[i];
        if (isWritten(section, key)) continue;
        const std::string after = getPrivateProfileString(section, key, "\x01missing", path);
        FUZZ_CHECK(after == before[i],
                   "[" + section + "] " + key + ": '" + before[i] + "' became '" + after + "'");
    }
    return 0;
}
