// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checksums archivists compare images by: SHA-256, MD5 and CRC-32 (the one of zip
// and PNG). Each is fed in pieces and gives its digest as lower-case hex, the way
// sha256sum, md5sum and most catalogues print it. The hashes come from nettle and the
// CRC from zlib, libraries made and kept for it (and fast: nettle uses the processor's
// SHA instructions where it has them).

#include <nettle/md5.h>
#include <nettle/sha2.h>

#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
  public:
    Sha256();
    void update(const void* data, size_t length);
    // Ends the message; the object is spent afterwards.
    std::string hexDigest();

  private:
    sha256_ctx context;
};

class Md5 {
  public:
    Md5();
    void update(const void* data, size_t length);
    std::string hexDigest();

  private:
    md5_ctx context;
};

class Crc32 {
  public:
    void update(const void* data, size_t length);
    uint32_t value() const { return crc; }
    std::string hexDigest() const; // eight hex digits

  private:
    uint32_t crc = 0;
};

// All three over the same bytes.
struct Checksums {
    std::string sha256;
    std::string md5;
    std::string crc32;
};

class ChecksumSet {
  public:
    void update(const void* data, size_t length) {
        sha256.update(data, length);
        md5.update(data, length);
        crc32.update(data, length);
    }
    Checksums finish() { return {sha256.hexDigest(), md5.hexDigest(), crc32.hexDigest()}; }

  private:
    Sha256 sha256;
    Md5 md5;
    Crc32 crc32;
};
