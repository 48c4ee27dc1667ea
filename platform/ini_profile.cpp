// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ini_profile.h"

#include "platform/host_file.h"
#include "platform/user_dirs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

bool sameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The whole text of the file, at most profileFileLimit bytes. problem is set when a file
// is there but can't be used; a missing file reads as empty.
std::string readProfileText(const std::string& path, std::string& problem) {
    // Without waiting: a pipe planted at that name must not hang the program.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && hostFileExists(path)) problem = std::strerror(errno);
        return {};
    }
    std::string text;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "it is no regular file";
    } else {
        // To the end, or one block past the limit.
        char block[4096];
        ssize_t got = 0;
        while (text.size() <= profileFileLimit &&
               (got = readFromDescriptor(fd, block, sizeof block)) > 0)
            text.append(block, size_t(got));
        if (got < 0)
            problem = std::strerror(errno);
        else if (text.size() > profileFileLimit)
            problem = "it is larger than " + std::to_string(profileFileLimit) + " bytes";
    }
    ::close(fd);
    if (!problem.empty()) text.clear();
    return text;
}

// The file's lines. A line ends at LF, CR LF or a CR alone, so that no value read ever
// holds a line break. problem is set (and no line returned) when a file is there but
// can't be used: unreadable, too large, or a line too long.
std::vector<std::string> readLines(const std::string& path, std::string& problem) {
    std::string text = readProfileText(path, problem);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end - start > profileLineLimit) {
            problem = "line " + std::to_string(lines.size() + 1) + " is longer than " +
                      std::to_string(profileLineLimit) + " bytes";
            return {};
        }
        lines.push_back(text.substr(start, end - start));
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

// The section name of a "[name]" line, or false for any other line.
bool sectionOfLine(const std::string& line, std::string& name) {
    std::string text = trim(line);
    if (text.size() < 2 || text.front() != '[') return false;
    size_t close = text.find(']');
    if (close == std::string::npos) return false;
    name = trim(text.substr(1, close - 1));
    return true;
}

// The key and value of a "key=value" line, or false for comments and other lines.
bool keyOfLine(const std::string& line, std::string& key, std::string& value) {
    std::string text = trim(line);
    if (text.empty() || text[0] == ';' || text[0] == '[') return false;
    size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    key = trim(text.substr(0, equals));
    value = trim(text.substr(equals + 1));
    return true;
}

bool findValue(const std::vector<std::string>& lines, const std::string& section,
               const std::string& key, std::string& value) {
    bool inSection = false;
    for (const std::string& line : lines) {
        std::string name, k, v;
        if (sectionOfLine(line, name)) {
            inSection = sameName(name, section);
        } else if (inSection && keyOfLine(line, k, v) && sameName(k, key)) {
            value = v;
            return true;
        }
    }
    return false;
}

} // namespace

std::string profilePath(const std::string& file) {
    if (file.find('/') != std::string::npos) return file;
    return configDirectory() + file;
}

ProfileFile::ProfileFile(const std::string& file) : lines(readLines(profilePath(file), trouble)) {}

std::string ProfileFile::text(const std::string& section, const std::string& key,
                              const std::string& defaultValue) const {
    std::string value;
    if (findValue(lines, section, key, value)) return value;
    return defaultValue;
}

int ProfileFile::number(const std::string& section, const std::string& key,
                        int defaultValue) const {
    std::string value;
    if (!findValue(lines, section, key, value)) return defaultValue;
    // The leading decimal, with an optional minus sign; anything else reads as 0.
    size_t i = 0;
    bool negative = !value.empty() && value[0] == '-';
    if (negative) ++i;
    long long result = 0;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9' && result < 0x100000000LL)
        result = result * 10 + (value[i++] - '0');
    return int(negative ? -result : result);
}

std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file) {
    return ProfileFile(file).text(section, key, defaultValue);
}

int getPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file) {
    return ProfileFile(file).number(section, key, defaultValue);
}

bool writePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file) {
    return writePrivateProfileSection(section, {{key, value}}, file);
}

bool writePrivateProfileSection(const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& values,
                                const std::string& file) {
    ProfileWrite write = writeProfileSection(section, values, file);
    return write.fileWritten && write.refusedKeys.empty();
}

ProfileWrite writeProfileSection(const std::string& section,
                                 const std::vector<std::pair<std::string, std::string>>& values,
                                 const std::string& file) {
    ProfileWrite outcome;
    std::string path = profilePath(file);
    if (file.find('/') == std::string::npos && !ensurePrivateDirectory(configDirectory())) {
        outcome.problem = "its folder " + configDirectory() + " can't be made";
        return outcome;
    }
    // A file that is there but can't be read is never replaced: its other sections and
    // keys would be lost.
    std::vector<std::string> lines = readLines(path, outcome.problem);
    if (!outcome.problem.empty()) return outcome;

    for (const auto& [key, value] : values) {
        // A line break would end the line early and let the rest of the value pass for
        // keys of its own (a folder name holding "\nDEVICEA=..."): such a value is not
        // written, and the key keeps what the file had. Cutting the break out instead
        // would store another value (a folder name shortened names another folder).
        // A line the reader would refuse is not written either.
        if ((key + value).find_first_of("\r\n") != std::string::npos ||
            key.size() + 1 + value.size() > profileLineLimit) {
            outcome.refusedKeys.push_back(key);
            continue;
        }
        bool inSection = false;
        bool done = false;
        size_t sectionEnd = std::string::npos; // index after the section's last key line
        for (size_t i = 0; i < lines.size() && !done; ++i) {
            std::string name, k, v;
            if (sectionOfLine(lines[i], name)) {
                inSection = sameName(name, section);
                if (inSection) sectionEnd = i + 1;
            } else if (inSection) {
                if (keyOfLine(lines[i], k, v) && sameName(k, key)) {
                    lines[i] = k + "=" + value;
                    done = true;
                } else if (!trim(lines[i]).empty()) {
                    sectionEnd = i + 1;
                }
            }
        }
        if (done) continue;
        if (sectionEnd == std::string::npos) {
            if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
            lines.push_back("[" + section + "]");
            sectionEnd = lines.size();
        }
        lines.insert(lines.begin() + long(sectionEnd), key + "=" + value);
    }

    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    if (text.size() > profileFileLimit) {
        outcome.problem = "it would be larger than " + std::to_string(profileFileLimit) + " bytes";
        return outcome;
    }
    errno = 0;
    AtomicFileWriter writer(path);
    outcome.fileWritten = writer.write(text.data(), text.size()) && writer.commit();
    if (!outcome.fileWritten)
        outcome.problem = errno ? std::strerror(errno) : "it can't be replaced";
    return outcome;
}
