// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// mkdtemp writes the final name over the X's, so it needs the string's own buffer. If it fails,
// folder stays empty.
ScratchFolder::ScratchFolder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quorvane-test-XXXXXX";
    if (mkdtemp(pattern.data())) folder = pattern;
}

// The empty check keeps a failed constructor from leading to a removal, and the error code keeps
// remove_all from throwing out of a destructor.
ScratchFolder::~ScratchFolder() {
    std::error_code error;
    if (!folder.empty()) std::filesystem::remove_all(folder, error);
}

// Output is appended to what the caller's string already holds. The result is -1 when the pipe
// cannot be opened or the command did not exit by itself, for example when a signal ended it.
int runCommand(const std::string& command, std::string* output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buffer;
    size_t n;
    // Reads to the end even when no output is wanted, or a command with much to say could block on
    // a full pipe.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        if (output) output->append(buffer.data(), n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped one
// and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& value) {
    std::string quoted = "'";
    for (char c : value)
        quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The shell sees the arguments as they are, so redirections work in them and file names need
// shellQuote.
int runCli(const std::string& arguments, std::string* output) {
    return runCommand(std::string(QUORVANE_CLI_PATH) + " " + arguments, output);
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string readHostText(const std::string& path) {
    std::vector<uint8_t> bytes = readHostFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeHostFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeHostFile(const std::string& path, const std::string& text) {
    writeHostFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::set<std::string> pathsBelow(const std::string& folder) {
    std::set<std::string> paths;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        paths.insert(std::filesystem::relative(item.path(), folder).string());
    return paths;
}

// These tools print the digest, a space and then the name; the cut is at the first space.
std::string hostDigest(const std::string& tool, const std::string& path) {
    std::string output;
    EXPECT_EQ(runCommand(tool + " " + shellQuote(path), &output), 0) << tool;
    return output.substr(0, output.find(' '));
}

// A newline at the end adds no empty line, but empty lines in between are kept.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
