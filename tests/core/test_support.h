// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared pieces of the core tests: scratch folders, host files, and running the real FAT
// peers (mtools, dosfstools) and our own command-line tool.

#include <csignal>
#include <cstdint>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

// A fresh folder under the temporary directory, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return folder; }
    std::string file(const std::string& name) const { return folder + "/" + name; }

  private:
    std::string folder;
};

// Runs a shell command; returns its exit status and, if asked, its standard output.
int runCommand(const std::string& command, std::string* output = nullptr);
// Quotes a value for the shell.
std::string shellQuote(const std::string& value);
// Runs quorvane-cli with the arguments (already quoted where needed).
int runCli(const std::string& arguments, std::string* output = nullptr);

std::vector<uint8_t> readHostFile(const std::string& path);
std::string readHostText(const std::string& path);
void writeHostFile(const std::string& path, const std::vector<uint8_t>& bytes);
void writeHostFile(const std::string& path, const std::string& text);
// Every file and folder below folder, as paths relative to it.
std::set<std::string> pathsBelow(const std::string& folder);
// The digest a host tool (sha256sum, md5sum) prints for the file; fails the test when the
// tool does.
std::string hostDigest(const std::string& tool, const std::string& path);
// The lines of the text, without their newlines.
std::vector<std::string> linesOf(const std::string& text);

// Runs work with writes to files past limit bytes failing, as on a full disk (this works
// as root too), and gives back what it returned.
template <typename Work> auto withFileSizeLimit(rlim_t limit, Work work) {
    struct rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = limit;
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto result = work();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}
