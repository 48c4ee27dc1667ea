// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// INI files with the profile functions' rules: section and key names compare without
// regard to case, a missing key gives the caller's default, the integer reader takes
// the leading signed decimal. A bare file name lives in the user's configuration folder.

#include <string>
#include <utility>
#include <vector>

// Where a profile file name without a folder is kept.
std::string profilePath(const std::string& file);

// Bounds on what is read: a profile file holds a few hundred bytes, and one that is
// larger, or has a longer line, is something else (or was planted) and is not read at
// all, so it can't take the program's time and memory. A line ends at LF, CR LF or a CR.
constexpr size_t profileLineLimit = 4096;
constexpr size_t profileFileLimit = 1024 * 1024;

// A profile file read once, for reading many keys: each getPrivateProfile call reads
// the whole file again. A file that can't be used reads as empty (every key gives its
// default) and problem() says why.
class ProfileFile {
  public:
    explicit ProfileFile(const std::string& file);
    std::string text(const std::string& section, const std::string& key,
                     const std::string& defaultValue) const;
    int number(const std::string& section, const std::string& key, int defaultValue) const;
    // Empty, or why the file there can't be used: "line 3 is longer than 4096 bytes".
    const std::string& problem() const { return trouble; }

  private:
    std::string trouble;
    std::vector<std::string> lines;
};

std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file);
int getPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file);
// Sets one key, replacing the file atomically. Returns false when the file can't be written.
bool writePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file);
// Sets several keys of one section in one atomic replacement of the file. Keys already
// present keep their place; new ones are added at the end of the section, in order. A
// key or value holding a line break is not written (the result is then false).
bool writePrivateProfileSection(const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& values,
                                const std::string& file);

// What writeProfileSection did, for a report that says exactly that.
struct ProfileWrite {
    bool fileWritten = false; // the file now holds every key but the refused ones
    std::string problem;      // why the file was not written (it then stays as it was)
    // Keys whose key or value holds a line break, or whose line would be longer than
    // profileLineLimit: not written, they keep what the file had.
    std::vector<std::string> refusedKeys;
};
// writePrivateProfileSection, telling what was written and what not. A file that is
// there but can't be used (ProfileFile::problem) is never replaced: its other sections
// and keys would be lost.
ProfileWrite writeProfileSection(const std::string& section,
                                 const std::vector<std::pair<std::string, std::string>>& values,
                                 const std::string& file);
