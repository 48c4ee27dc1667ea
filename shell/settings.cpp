// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/settings.h"

#include "platform/ini_profile.h"
#include "platform/user_dirs.h"

#include <cstring>

Settings settings = defaultSettings();

Settings defaultSettings() {
    Settings record;
    // The shared temporary folder would let another local user plant a link where an
    // extracted file is about to be written; the default is a folder of the user's own.
    record.extractPath = privateExtractDirectory();
    return record;
}

const char* extractMethodText(ExtractMethod method) {
    switch (method) {
    case ExtractMethod::FLAT:
        return "FLAT";
    case ExtractMethod::CREATE:
        return "CREATE";
    case ExtractMethod::NONE:
        break;
    }
    return "NONE";
}

ExtractMethod extractMethodFromText(const std::string& text) {
    char first = text.empty() ? 0 : text[0];
    if (first == 'F' || first == 'f') return ExtractMethod::FLAT;
    if (first == 'C' || first == 'c') return ExtractMethod::CREATE;
    return ExtractMethod::NONE;
}

namespace {

bool boolFromProfile(const ProfileFile& profile, const char* section, const char* key,
                     bool defaultValue) {
    // The profile reader's buffer holds 8 characters; only the first one counts.
    std::string value = profile.text(section, key, defaultValue ? "TRUE" : "FALSE");
    return !value.empty() && std::strchr("1YOTyot", value[0]) != nullptr;
}

// Text that must fit a fixed buffer of the given capacity (terminator included). A value
// that doesn't fit is ignored rather than cut: a shortened path would name another folder.
void readText(const ProfileFile& profile, const char* key, std::string& field, size_t capacity) {
    std::string value = profile.text(settingsSection, key, field);
    if (value.size() < capacity) field = value;
}

} // namespace

bool readBoolSetting(const char* section, const char* key, bool defaultValue, const char* file) {
    return boolFromProfile(ProfileFile(file), section, key, defaultValue);
}

Result readSettings(Settings& record) {
    // The file is read once for all the keys.
    const ProfileFile profile(settingsFile);
    const char* s = settingsSection;
    record.useCtl3d = boolFromProfile(profile, s, "USECTL3D", true);
    record.confirmOverwrite = boolFromProfile(profile, s, "OVERWRITEEXTRACT", false);
    record.ignoreUnusedOnRead = boolFromProfile(profile, s, "IGNOREREAD", false);
    record.ignoreUnusedOnWrite = boolFromProfile(profile, s, "IGNOREWRITE", false);
    record.verifyWrite = boolFromProfile(profile, s, "VERIFY", true);
    record.checkDiskBeforeWrite = boolFromProfile(profile, s, "CHECKDISKBEFOREWRITE", true);
    record.truncateImage = boolFromProfile(profile, s, "TRUNCIMA", true);
    record.keepReadRecord = boolFromProfile(profile, s, "READRECORD", false);

    FontDescription& font = record.listFontDescription;
    font.height = profile.number(s, "HEIGHTFONT", font.height);
    font.italic = uint8_t(profile.number(s, "ITALICFONT", font.italic));
    font.weight = profile.number(s, "WEIGHTFONT", font.weight);
    readText(profile, "FONT", font.faceName, fontFaceCapacity);
    readText(profile, "PATHEXTRACT", record.extractPath, extractPathCapacity);
    record.extractMethod = extractMethodFromText(profile.text(s, "METHEXTR", "N"));
    record.longNames = boolFromProfile(profile, s, "LONGNAMES", false);

    readText(profile, "DEVICEA", record.driveDevice[0], 4096);
    readText(profile, "DEVICEB", record.driveDevice[1], 4096);
    if (!profile.problem().empty())
        return {Failure::hostReadFailed, profilePath(settingsFile) + ": " + profile.problem()};
    return {};
}

Result loadSettings(Settings& record) {
    Result read = readSettings(record);
    // The default extract folder is made on first use, private to the user; a folder the
    // user chose is left as it is.
    if (record.extractPath == privateExtractDirectory()) ensurePrivateDirectory(record.extractPath);
    return read;
}

Result saveSettings(const Settings& record) {
    auto flag = [](bool value) { return std::string(value ? "TRUE" : "FALSE"); };
    const FontDescription& font = record.listFontDescription;
    // One atomic replacement of the file: a failed write leaves the old file whole.
    ProfileWrite written =
        writeProfileSection(settingsSection,
                            {
                                {"IGNOREREAD", flag(record.ignoreUnusedOnRead)},
                                {"IGNOREWRITE", flag(record.ignoreUnusedOnWrite)},
                                {"CHECKDISKBEFOREWRITE", flag(record.checkDiskBeforeWrite)},
                                {"TRUNCIMA", flag(record.truncateImage)},
                                {"VERIFY", flag(record.verifyWrite)},
                                {"OVERWRITEEXTRACT", flag(record.confirmOverwrite)},
                                {"FONT", font.faceName},
                                {"HEIGHTFONT", std::to_string(font.height)},
                                {"ITALICFONT", std::to_string(unsigned(font.italic))},
                                {"WEIGHTFONT", std::to_string(font.weight)},
                                {"METHEXTR", extractMethodText(record.extractMethod)},
                                {"PATHEXTRACT", record.extractPath},
                                {"LONGNAMES", flag(record.longNames)},
                                {"READRECORD", flag(record.keepReadRecord)},
                            },
                            settingsFile);
    std::string path = profilePath(settingsFile);
    if (!written.fileWritten) return {Failure::hostWriteFailed, path + ": " + written.problem};
    if (!written.refusedKeys.empty()) {
        std::string keys;
        for (const std::string& key : written.refusedKeys)
            keys += (keys.empty() ? "" : ", ") + key;
        return {Failure::settingNotStored, keys + " (a line break in the value) in " + path +
                                               "; every other setting was saved"};
    }
    return {};
}
