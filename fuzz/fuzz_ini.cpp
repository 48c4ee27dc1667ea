// SPDX-License-Identifier: GPL-3.0-or-later
// The INI reader and writer over any file: reading never fails, and writing one key
// leaves every other key as it read before and reads back as written.

#include "platform/ini_profile.h"

#include "fuzz_support.h"
#include "ini_names.h"

#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzScratchFolder() + "/fuzz.ini";
    writeWholeFile(path, data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A file over the reader's limits is not read, and never replaced.
    if (!ProfileFile(path).problem().empty()) {
        FUZZ_CHECK(!writePrivateProfileString("Settings", "Key", "v", path),
                   "an unreadable file was replaced");
        return 0;
    }

    // The written key: a section and key the file may or may not hold already.
    const std::string section = size % 2 ? "Settings" : "Fuzz";
    const std::string key = size % 3 ? "Key" : "extractPath";
    const std::string value = "written value";

    std::vector<std::pair<std::string, std::string>> names = iniNamesOf(text);
    names.emplace_back("Settings", "Key");
    std::vector<std::string> before;
    for (const auto& [s, k] : names) {
        before.push_back(getPrivateProfileString(s, k, "\x01missing", path));
        (void)getPrivateProfileInt(s, k, 7, path);
    }

    const std::string injectedBefore = getPrivateProfileString(section, "Injected", "none", path);

    FUZZ_CHECK(writePrivateProfileString(section, key, value, path), "write failed");
    const std::string readBack = getPrivateProfileString(section, key, "\x01missing", path);
    FUZZ_CHECK(readBack == value, "read back '" + readBack + "'");
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& [s, k] = names[i];
        if (sameIniName(s, section) && sameIniName(k, key)) continue;
        const std::string after = getPrivateProfileString(s, k, "\x01missing", path);
        FUZZ_CHECK(after == before[i],
                   "[" + s + "] " + k + ": '" + before[i] + "' became '" + after + "'");
    }
    // A value holding a line break is refused and changes nothing.
    FUZZ_CHECK(!writePrivateProfileString(section, key, "a\nInjected=1", path),
               "line break written");
    FUZZ_CHECK(getPrivateProfileString(section, key, "", path) == value,
               "refused write changed the key");
    FUZZ_CHECK(getPrivateProfileString(section, "Injected", "none", path) == injectedBefore,
               "key injected");
    return 0;
}
