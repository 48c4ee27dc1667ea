// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An image read from its file as it is used: only the sectors asked for are read, a block
// at a time, and the image is never held whole in memory. Writes go to copies of the
// 4 KB blocks they touch, kept in memory; the file itself is never written (a save
// streams the unchanged blocks from it and the changed ones from memory into a new file,
// which writeChangedImageFile puts in its place with every other byte of the file kept).
// The file is read with pread, not mapped: a file cut short under us then gives a failed
// read, where a mapping would fault.

#include "image/fat_volume.h"
#include "platform/host_file.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FileImage : public FatVolume {
  public:
    // The unit the file is read in, and the unit written bytes are kept in.
    static constexpr uint32_t blockBytes = 16384;
    static constexpr uint32_t changedBlockBytes = 4096;

    FileImage() = default;

    // Opens the file to read from; false when it can't be opened, attachFailure telling
    // why. The image starts at the file's start until startImageAt says where it does.
    // For a change the file is locked (flock) until the image is cleared, so that two
    // commands that change one image run one after the other: a holder that does not let
    // go within the wait is named in the failure.
    bool attach(const std::string& path, bool forChange = false);
    const std::string& attachFailure() const { return whyNotAttached; }
    // The file as it was when attached (and locked, for a change).
    const HostFileIdentity& attachedFile() const { return attached; }
    const std::string& attachedPath() const { return filePath; }
    bool isLockedForChange() const { return locked; }
    uint64_t headerBytes() const { return header; }
    // One past the last byte of the last changed block; 0 when nothing changed.
    uint64_t changedEnd() const;
    // The file's own bytes, whatever header they begin with; -1 on a read error.
    ssize_t readFileAt(uint64_t offset, void* buffer, size_t length);
    // The image starts after headerLength bytes of the file.
    void startImageAt(uint32_t headerLength);
    // The bytes the file holds from the image's start on, as found when it was attached.
    uint64_t fileImageBytes() const { return fileBytes; }
    // Whether any byte was written.
    bool isChanged() const;

    // Bytes past the file's end read as never written; a read the file no longer
    // supplies (cut short, or a read error) fails.
    bool readBytes(uint32_t offset, uint32_t length, void* buffer) override;
    // Fails only when a touched block can't be read from the file or memory runs out;
    // then nothing is changed.
    bool writeBytes(uint32_t offset, uint32_t length, const void* buffer) override;
    uint8_t* storageAt(uint32_t offset, uint32_t length, uint32_t& room) override;
    void clear() override;
    // The file's length and modification time are those it had when it was attached:
    // bytes read from it before and after a change by someone else would not fit.
    Result checkSource() override;

  private:
    // Makes the block holding the image offset the cached one.
    bool loadBlock(uint64_t index);
    // The bytes as the file holds them, ignoring the changed blocks.
    bool readFromFile(uint64_t position, uint64_t length, uint8_t* out);
    // The changed block, copied from the file when it is not yet; nullptr on failure.
    uint8_t* changedBlock(uint64_t index);

    std::optional<HostFileReader> file;
    std::string filePath;
    std::string whyNotAttached;
    HostFileIdentity attached;
    bool locked = false;
    uint64_t fileLength = 0;
    timespec fileModified{};
    uint64_t header = 0;
    uint64_t fileBytes = 0;
    std::unique_ptr<uint8_t[]> block;
    uint64_t blockIndex = UINT64_MAX;
    uint32_t blockFilled = 0;
    std::vector<std::unique_ptr<uint8_t[]>> changed;
};
