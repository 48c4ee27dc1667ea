#pragma once
// An image read from its file as it is used, for the commands that only look at an
// image (info, list, extract): only the sectors asked for are read, a block at a time,
// and the image is never held whole in memory. The file is read with pread, not mapped:
// a file cut short under us then gives a failed read, where a mapping would fault.
// Writes are refused; a command that changes an image loads it into a MemoryImage.

#include "image/fat_volume.h"
#include "platform/host_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class FileImage : public FatVolume {
  public:
    static constexpr uint32_t blockBytes = 16384;

    FileImage() = default;

    // Opens the file to read from; false when it can't be opened. The image starts at
    // the file's start until startImageAt says where it does.
    bool attach(const std::string& path);
    // The file's own bytes, whatever header they begin with; -1 on a read error.
    ssize_t readFileAt(uint64_t offset, void* buffer, size_t length);
    // The image starts after headerLength bytes of the file.
    void startImageAt(uint32_t headerLength);
    // The bytes the file holds from the image's start on, as found when it was attached.
    uint64_t fileImageBytes() const { return fileBytes; }

    // Bytes past the file's end read as never written; a read the file no longer
    // supplies (cut short, or a read error) fails.
    bool readBytes(uint32_t offset, uint32_t length, void* buffer) override;
    bool writeBytes(uint32_t offset, uint32_t length, const void* buffer) override;
    uint8_t* storageAt(uint32_t offset, uint32_t length, uint32_t& room) override;
    void clear() override;

  private:
    // Makes the block holding the image offset the cached one.
    bool loadBlock(uint64_t index);

    std::optional<HostFileReader> file;
    uint64_t fileLength = 0;
    uint64_t header = 0;
    uint64_t fileBytes = 0;
    std::unique_ptr<uint8_t[]> block;
    uint64_t blockIndex = UINT64_MAX;
    uint32_t blockFilled = 0;
};
