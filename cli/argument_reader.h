// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a command's arguments word by word. When a word is wrong, the reader keeps one
// sentence that names it and says why ("unknown option --frobnicate", "2M is no capacity:
// 160K 180K ..."), for reportUsage to print before the usage line.

#include <cstddef>
#include <string>
#include <vector>

class ArgumentReader {
  public:
    explicit ArgumentReader(const std::vector<std::string>& arguments) : words(arguments) {}

    // Moves to the next word; false at the end, and once a word was found wrong. After
    // "--" no word is an option, so that a name may start with a dash.
    bool next();
    const std::string& word() const { return words[at]; }
    // A dash and more, before any "--".
    bool isOption() const;
    // The word is this option, which takes no value.
    bool flag(const char* name) const;
    // The word is this option, and value gets what follows it: the next word, or with a
    // long option the text after "=" too (--sort=name). A missing value is the problem.
    bool option(const char* name, std::string& value);
    // The word is an option the command does not take.
    void unknownOption();
    // value is none of the choices (blank-separated) for what the option wants.
    void notOneOf(const std::string& value, const char* what, const char* choices);
    // Any other reason a word is wrong: the whole sentence.
    void fail(const std::string& sentence);

    // The words taken as arguments were at least names.size(), each named for when it is
    // missing ("IMAGE is missing"), and at most most of them ("too many arguments: b").
    void expectArguments(const std::vector<std::string>& taken,
                         const std::vector<const char*>& names, size_t most);

    bool failed() const { return !why.empty(); }
    const std::string& problem() const { return why; }

  private:
    const std::vector<std::string>& words;
    size_t at = 0;
    bool started = false;
    bool optionsEnded = false;
    std::string why;
};
