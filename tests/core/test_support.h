#pragma once
// Shared pieces of the core tests: scratch folders, host files, and running the real FAT
// peers (mtools, dosfstools) and our own command-line tool.

#include <cstdint>
#include <string>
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
void writeHostFile(const std::string& path, const std::vector<uint8_t>& bytes);
void writeHostFile(const std::string& path, const std::string& text);
