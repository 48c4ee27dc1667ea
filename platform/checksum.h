#pragma once
// The checksums archivists compare images by: SHA-256, MD5 and CRC-32 (the one of zip
// and PNG). Each is fed in pieces and gives its digest as lower-case hex, the way
// sha256sum, md5sum and most catalogues print it.

#include <array>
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
    void compress(const uint8_t* block);
    std::array<uint32_t, 8> state;
    std::array<uint8_t, 64> pending{};
    size_t pendingLength = 0;
    uint64_t totalLength = 0;
};

class Md5 {
  public:
    Md5();
    void update(const void* data, size_t length);
    std::string hexDigest();

  private:
    void compress(const uint8_t* block);
    std::array<uint32_t, 4> state;
    std::array<uint8_t, 64> pending{};
    size_t pendingLength = 0;
    uint64_t totalLength = 0;
};

class Crc32 {
  public:
    void update(const void* data, size_t length);
    uint32_t value() const { return ~register_; }
    std::string hexDigest() const; // eight hex digits

  private:
    uint32_t register_ = 0xFFFFFFFF;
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
