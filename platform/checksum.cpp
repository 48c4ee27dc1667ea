// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/checksum.h"

#include <zlib.h>

namespace {

// Feeds bytes to nettle's SHA-256 and MD5 and to zlib's CRC-32, and writes each digest as two hex
// digits a byte, the high half first. The constructors start the two hashes and the CRC starts
// from zero, so update can be called at once, and repeatedly, before hexDigest.
std::string hexOf(const uint8_t* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

} // namespace

Sha256::Sha256() { sha256_init(&context); }

void Sha256::update(const void* data, size_t length) {
    sha256_update(&context, length, static_cast<const uint8_t*>(data));
}

std::string Sha256::hexDigest() {
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    return hexOf(digest, sizeof digest);
}

Md5::Md5() { md5_init(&context); }

void Md5::update(const void* data, size_t length) {
    md5_update(&context, length, static_cast<const uint8_t*>(data));
}

std::string Md5::hexDigest() {
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&context, sizeof digest, digest);
    return hexOf(digest, sizeof digest);
}

void Crc32::update(const void* data, size_t length) {
    crc = uint32_t(crc32_z(crc, static_cast<const Bytef*>(data), length));
}

std::string Crc32::hexDigest() const {
    // Shifting puts the most significant byte first whatever the host's byte order: 0x0000ABCD
    // gives 0000abcd, leading zeros kept.
    uint8_t bytes[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    return hexOf(bytes, 4);
}
