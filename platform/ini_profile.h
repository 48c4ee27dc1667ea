#pragma once
// INI files with the profile functions' rules: section and key names compare without
// regard to case, a missing key gives the caller's default, the integer reader takes
// the leading signed decimal. A bare file name lives in the user's configuration folder.

#include <string>
#include <utility>
#include <vector>

// Where a profile file name without a folder is kept.
std::string profilePath(const std::string& file);

// A profile file read once, for reading many keys: each getPrivateProfile call reads
// the whole file again.
class ProfileFile {
  public:
    explicit ProfileFile(const std::string& file);
    std::string text(const std::string& section, const std::string& key,
                     const std::string& defaultValue) const;
    int number(const std::string& section, const std::string& key, int defaultValue) const;

  private:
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
