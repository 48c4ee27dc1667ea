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
    case ExtractMethod::FLAT: return "FLAT";
    case ExtractMethod::CREATE: return "CREATE";
    case ExtractMethod::NONE: break;
    }
    return "NONE";
}

ExtractMethod extractMethodFromText(const std::string& text) {
    char first = text.empty() ? 0 : text[0];
    if (first == 'F' || first == 'f') return ExtractMethod::FLAT;
    if (first == 'C' || first == 'c') return ExtractMethod::CREATE;
    return ExtractMethod::NONE;
}

bool readBoolSetting(const char* section, const char* key, bool defaultValue, const char* file) {
    // The profile reader's buffer holds 8 characters; only the first one counts.
    std::string value = getPrivateProfileString(section, key, defaultValue ? "TRUE" : "FALSE", file);
    return !value.empty() && std::strchr("1YOTyot", value[0]) != nullptr;
}

namespace {

// Text that must fit a fixed buffer of the given capacity (terminator included). A value
// that doesn't fit is ignored rather than cut: a shortened path would name another folder.
void readText(const char* key, std::string& field, size_t capacity) {
    std::string value = getPrivateProfileString(settingsSection, key, field, settingsFile);
    if (value.size() < capacity) field = value;
}

}  // namespace

bool loadSettings(Settings& record) {
    const char* s = settingsSection;
    const char* f = settingsFile;
    record.useCtl3d = readBoolSetting(s, "USECTL3D", true, f);
    record.confirmOverwrite = readBoolSetting(s, "OVERWRITEEXTRACT", false, f);
    record.ignoreUnusedOnRead = readBoolSetting(s, "IGNOREREAD", false, f);
    record.ignoreUnusedOnWrite = readBoolSetting(s, "IGNOREWRITE", false, f);
    record.verifyWrite = readBoolSetting(s, "VERIFY", true, f);
    record.checkDiskBeforeWrite = readBoolSetting(s, "CHECKDISKBEFOREWRITE", true, f);
    record.truncateImage = readBoolSetting(s, "TRUNCIMA", true, f);
    record.keepReadRecord = readBoolSetting(s, "READRECORD", false, f);

    FontDescription& font = record.listFontDescription;
    font.height = getPrivateProfileInt(s, "HEIGHTFONT", font.height, f);
    font.italic = uint8_t(getPrivateProfileInt(s, "ITALICFONT", font.italic, f));
    font.weight = getPrivateProfileInt(s, "WEIGHTFONT", font.weight, f);
    readText("FONT", font.faceName, fontFaceCapacity);
    readText("PATHEXTRACT", record.extractPath, extractPathCapacity);
    record.extractMethod = extractMethodFromText(getPrivateProfileString(s, "METHEXTR", "N", f));
    record.longNames = readBoolSetting(s, "LONGNAMES", false, f);

    readText("DEVICEA", record.driveDevice[0], 4096);
    readText("DEVICEB", record.driveDevice[1], 4096);
    // The default extract folder is made on first use, private to the user; a folder the
    // user chose is left as it is.
    if (record.extractPath == privateExtractDirectory())
        ensurePrivateDirectory(record.extractPath);
    return true;
}

Result saveSettings(const Settings& record) {
    auto flag = [](bool value) { return std::string(value ? "TRUE" : "FALSE"); };
    const FontDescription& font = record.listFontDescription;
    // One atomic replacement of the file: a failed write leaves the old file whole.
    bool written = writePrivateProfileSection(settingsSection,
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
                               },
                               settingsFile);
    if (!written) return {Failure::hostWriteFailed, profilePath(settingsFile)};
    return {};
}
