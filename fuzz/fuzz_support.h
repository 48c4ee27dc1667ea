// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces shared by the fuzz targets: a scratch folder for the whole run, host files, and
// a check that stops the run with a message (so that libFuzzer saves the input).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A folder of its own for this process below the temporary directory, made on first
// use and removed when the process ends.
const std::string& fuzzScratchFolder();

void writeWholeFile(const std::string& path, const uint8_t* data, size_t size);
// Removes a file or a folder with everything in it; links are removed, never followed.
void removeTree(const std::string& path);

// The disk of a simulated drive: the bytes of start, then freshly formatted sectors (the
// unwritten byte) up to the length its boot sector gives (at most a 2.88 MB disk), into
// disk (kept by the caller from input to input: large allocations are slow under the
// sanitizers) and into the file at path.
void writeFuzzDisk(const std::vector<uint8_t>& start, const std::string& path,
                   std::vector<uint8_t>& disk);

class SectorMap;
// Stops the run unless the two maps hold the same sectors in the same states.
void checkSameSectors(const SectorMap& expected, const SectorMap& found, const char* what);

// An input read front to back as the values a target decodes from it; past its end every
// value reads as 0 and every text as empty, so that any input decodes to something.
class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool atEnd() const { return position >= size; }
    uint8_t byte() { return position < size ? data[position++] : 0; }
    uint16_t word() { return uint16_t(byte() | byte() << 8); }
    // Up to maxLength bytes, the length taken from the input first.
    std::string text(size_t maxLength);
    // Everything not read yet.
    std::vector<uint8_t> rest();

  private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

// Stops the process with the message when the condition is false.
#define FUZZ_CHECK(condition, message)                                                             \
    ((condition) ? (void)0 : fuzzCheckFailed(#condition, message, __FILE__, __LINE__))
[[noreturn]] void fuzzCheckFailed(const char* condition, const std::string& message,
                                  const char* file, int line);
