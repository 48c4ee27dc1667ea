// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where an image's bytes live. The file system code reads and writes only through these
// two operations, so it never cares whether the bytes are in memory or anywhere else.

#include "image/result.h"

#include <cstdint>

class ByteStore {
  public:
    ByteStore() = default;
    ByteStore(const ByteStore&) = delete;
    ByteStore& operator=(const ByteStore&) = delete;
    virtual ~ByteStore() = default;

    // Exactly length bytes at offset; false when they can't be moved.
    virtual bool readBytes(uint32_t offset, uint32_t length, void* buffer) = 0;
    virtual bool writeBytes(uint32_t offset, uint32_t length, const void* buffer) = 0;
    // Storage for the bytes from offset on, which the caller fills at once: room (at most
    // length) tells how many it may write there in a row. It lets a file be read into
    // the store with no copy in between. nullptr when the store can't give it.
    virtual uint8_t* storageAt(uint32_t offset, uint32_t length, uint32_t& room) = 0;
    // Forgets every byte: the store is empty and holds no image.
    virtual void clear() = 0;
    // Whether the bytes the store reads from elsewhere are still the ones it started
    // from; a store that holds its bytes itself always is.
    virtual Result checkSource() { return Result::ok(); }

    // The image's length in bytes; writes past it lengthen it.
    uint32_t size() const { return imageSize; }
    void setSize(uint32_t bytes) { imageSize = bytes; }
    // Whether the store holds an image (loaded, read from a disk or made new).
    bool isPresent() const { return present; }
    void markPresent() { present = true; }

  protected:
    void forgetImage() {
        imageSize = 0;
        present = false;
    }

  private:
    uint32_t imageSize = 0;
    bool present = false;
};
