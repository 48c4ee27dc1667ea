// SPDX-License-Identifier: GPL-3.0-or-later
#include "ini_names.h"

#include <strings.h>

namespace {

std::string trimmed(const std::string& text) {
    // Text made only of blanks gives an empty string, and returning early keeps npos out of the
    // length sum below.
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

} // namespace

std::vector<std::pair<std::string, std::string>> iniNamesOf(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> names;
    std::string section;
    size_t start = 0;
    while (start < text.size() && names.size() < 16) {
        size_t end = text.find('\n', start);
        // A last line without a line end still counts; start then lands past the text, which ends
        // the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        size_t close = line.find(']');
        // The bracket test comes first, so "[a=b]" opens a section, while "[a=b" has no closing
        // bracket and falls through to give the key "[a".
        if (!line.empty() && line[0] == '[' && close != std::string::npos) {
            section = trimmed(line.substr(1, close - 1));
        } else if (size_t equals = line.find('='); equals != std::string::npos) {
            names.emplace_back(section, trimmed(line.substr(0, equals)));
        }
    }
    return names;
}

bool sameIniName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}
