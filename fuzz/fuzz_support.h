#pragma once
// Pieces shared by the fuzz targets: a scratch folder for the whole run, host files, and
// a check that stops the run with a message (so that libFuzzer saves the input).

#include <cstddef>
#include <cstdint>
#include <string>

// A folder of its own for this process below the temporary directory, made on first
// use and removed when the process ends.
const std::string& fuzzScratchFolder();

void writeWholeFile(const std::string& path, const uint8_t* data, size_t size);
// Removes a file or a folder with everything in it; links are removed, never followed.
void removeTree(const std::string& path);

// Stops the process with the message when the condition is false.
#define FUZZ_CHECK(condition, message)                                                             \
    ((condition) ? (void)0 : fuzzCheckFailed(#condition, message, __FILE__, __LINE__))
[[noreturn]] void fuzzCheckFailed(const char* condition, const std::string& message,
                                  const char* file, int line);
