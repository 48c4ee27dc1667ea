// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/argument_reader.h"

#include <cstring>

// Walks a command's words with one cursor, which next() advances and option() moves once more when
// it takes a separate value. The caller must call next() before looking at a word, and may do so
// only while it returns true. The first recorded problem stops the walk, because next() then
// returns false.
bool ArgumentReader::next() {
    if (failed()) return false;
    if (started) ++at;
    started = true;
    // "--" ends the options and is no argument of its own.
    if (at < words.size() && !optionsEnded && words[at] == "--") {
        optionsEnded = true;
        ++at;
    }
    return at < words.size();
}

bool ArgumentReader::isOption() const {
    const std::string& w = word();
    return !optionsEnded && w.size() > 1 && w[0] == '-';
}

bool ArgumentReader::flag(const char* name) const { return isOption() && word() == name; }

bool ArgumentReader::option(const char* name, std::string& value) {
    if (!isOption()) return false;
    const std::string& w = word();
    size_t length = std::strlen(name);
    // Only long names accept "=": for "--sort=name" the name "--sort" has length 6, word[6] is '='
    // and the value is "name".
    if (std::strncmp(name, "--", 2) == 0 && w.size() > length && w.compare(0, length, name) == 0 &&
        w[length] == '=') {
        value = w.substr(length + 1);
        return true;
    }
    if (w != name) return false;
    if (at + 1 >= words.size()) {
        fail(w + " needs a value");
        value.clear();
        // Still true: the option was recognised, so the caller does not also treat it as unknown.
        return true;
    }
    value = words[++at];
    return true;
}

void ArgumentReader::unknownOption() { fail("unknown option " + word()); }

void ArgumentReader::notOneOf(const std::string& value, const char* what, const char* choices) {
    fail((value.empty() ? std::string("\"\"") : value) + " is no " + what + ": " + choices);
}

void ArgumentReader::fail(const std::string& sentence) {
    // Later problems are dropped, so the first cause is reported.
    if (why.empty()) why = sentence;
}

void ArgumentReader::expectArguments(const std::vector<std::string>& taken,
                                     const std::vector<const char*>& names, size_t most) {
    if (taken.size() < names.size()) {
        fail(std::string(names[taken.size()]) + " is missing");
        return;
    }
    if (taken.size() <= most) return;
    std::string extra;
    for (size_t i = most; i < taken.size(); ++i)
        extra += (extra.empty() ? "" : " ") + taken[i];
    fail("too many arguments: " + extra);
}
