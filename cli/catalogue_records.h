// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The records of a catalogue, in JSON Lines or CSV. Every record has the same fields in
// the same order (null where a field does not apply), so that a table reader takes the
// whole output as one table; the "record" field says what a row is: an image (or a
// file that is none), a file inside an image, or a member of a group of identical
// images or files.

#include "image/image_summary.h"
#include "platform/checksum.h"

#include <cstdint>
#include <optional>
#include <string>

enum class CatalogueFormat { jsonLines, csv };

// What was found at one path, or at one member of an archive.
struct CatalogueImage {
    std::string path;                  // the host file (an archive for a member)
    std::optional<std::string> member; // the name inside the archive
    std::optional<uint64_t> size;      // nothing when the file could not be opened
    Checksums checksums;
    // Why it is no image that can be read; nothing for an image.
    std::optional<std::string> reason;
    uint32_t headerBytes = 0;
    ImageSummary summary; // for an image
};

class CatalogueRecords {
  public:
    CatalogueRecords(CatalogueFormat format, bool longNames)
        : format(format), longNames(longNames) {}

    // The CSV header line; empty for JSON Lines.
    std::string header() const;
    std::string image(const CatalogueImage& image) const;
    std::string file(const CatalogueImage& image, const FileSummary& file) const;
    // One member of a group of identical images (filePath empty) or files.
    std::string groupMember(uint32_t group, const std::string& sha256, uint64_t size,
                            const std::string& path, const std::optional<std::string>& member,
                            const std::optional<std::string>& filePath) const;

  private:
    CatalogueFormat format;
    bool longNames;
};
