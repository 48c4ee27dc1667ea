/*
 * Computes SHA-256, MD5 and CRC-32 over data that arrives in pieces and gives each digest as hex
 * text. The two hashes share feed, which cuts the input into 64-byte blocks and keeps an
 * incomplete one in pending, and pad, which closes the message; each passes in its own compress,
 * which folds one block into state. Their hexDigest runs pad before it writes out state, so every
 * update has to come first. The CRC needs no blocks: its register takes one byte at a time and can
 * be read between updates.
 */
#include "platform/checksum.h"

#include <algorithm>
#include <cstring>

namespace {

// High four bits first, so the byte 0x0A gives "0a" and each byte takes exactly two digits.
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

// Both rotations need bits from 1 to 31: with 0 the opposite shift would be by 32, which is
// undefined for a 32-bit value.
uint32_t rotateRight(uint32_t value, int bits) { return (value >> bits) | (value << (32 - bits)); }
uint32_t rotateLeft(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// Both hashes take 64-byte blocks and end with 0x80, zeros and the bit length; they
// differ only in the byte order of the length and of the words.
template <class Compress>
void feed(const uint8_t* data, size_t length, std::array<uint8_t, 64>& pending,
          size_t& pendingLength, uint64_t& totalLength, Compress compress) {
    totalLength += length;
    if (pendingLength) {
        // Tops up the block left by the last call. With 60 bytes pending and 10 arriving, 4
        // complete the block and the other 6 end up in pending.
        size_t take = std::min(length, 64 - pendingLength);
        std::memcpy(pending.data() + pendingLength, data, take);
        pendingLength += take;
        data += take;
        length -= take;
        // Still no full block. Going on would copy the rest over the start of pending and lose the
        // bytes held there.
        if (pendingLength < 64) return;
        compress(pending.data());
        pendingLength = 0;
    }
    for (; length >= 64; data += 64, length -= 64)
        compress(data);
    // Fewer than 64 bytes are left here, so pendingLength stays below 64 between calls; pad relies
    // on that for its first byte.
    std::memcpy(pending.data(), data, length);
    pendingLength = length;
}

template <class Compress>
void pad(std::array<uint8_t, 64>& pending, size_t pendingLength, uint64_t totalLength,
         bool bigEndianLength, Compress compress) {
    uint64_t bits = totalLength * 8;
    pending[pendingLength++] = 0x80;
    // The length needs the last 8 bytes of a block. With 55 bytes pending, 0x80 makes 56 and the
    // length still fits; with 56 it makes 57, so this block is filled with zeros and the length
    // goes into another.
    if (pendingLength > 56) {
        std::memset(pending.data() + pendingLength, 0, 64 - pendingLength);
        compress(pending.data());
        pendingLength = 0;
    }
    std::memset(pending.data() + pendingLength, 0, 56 - pendingLength);
    // A 3-byte message has 24 bits: 0x18 lands in byte 63 for SHA-256 and in byte 56 for MD5.
    for (int i = 0; i < 8; ++i)
        pending[bigEndianLength ? 63 - i : 56 + i] = uint8_t(bits >> (8 * i));
    compress(pending.data());
}

const uint32_t sha256Constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// MD5's per-step shifts and the integer parts of |sin(i + 1)| x 2^32.
const int md5Shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                           5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                           4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                           6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
const uint32_t md5Constants[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

} // namespace

Sha256::Sha256()
    : state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::compress(const uint8_t* block) {
    uint32_t w[64];
    // Words are put together by shifts, high byte first, so the result doesn't depend on the
    // host's byte order.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 |
               uint32_t(block[4 * i + 2]) << 8 | block[4 * i + 3];
    // Each new word draws on those 2, 7, 15 and 16 places back, so they must be made in ascending
    // order.
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        uint32_t choice = (e & f) ^ (~e & g);
        uint32_t t1 = h + s1 + choice + sha256Constants[i] + w[i];
        uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        uint32_t t2 = s0 + majority;
        // The variables move down one place, last one first, so that each is read before it is
        // overwritten; e needs the old d.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding to the old state, modulo 2^32, chains this block to all before it.
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    state[4] += e, state[5] += f, state[6] += g, state[7] += h;
}

void Sha256::update(const void* data, size_t length) {
    feed(static_cast<const uint8_t*>(data), length, pending, pendingLength, totalLength,
         [this](const uint8_t* block) { compress(block); });
}

std::string Sha256::hexDigest() {
    pad(pending, pendingLength, totalLength, true,
        [this](const uint8_t* block) { compress(block); });
    uint8_t digest[32];
    // High byte of each word first: digest[5] is state[1] shifted right by 16.
    for (int i = 0; i < 32; ++i)
        digest[i] = uint8_t(state[i / 4] >> (24 - 8 * (i % 4)));
    return hexOf(digest, sizeof digest);
}

Md5::Md5() : state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::compress(const uint8_t* block) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = block[4 * i] | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
               uint32_t(block[4 * i + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        // Each group of 16 steps uses all 16 words once, in its own order: step 17 takes word 86 %
        // 16 = 6, step 32 word 101 % 16 = 5.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The old d is set aside because it becomes a, while the old a is still needed for the new
        // b.
        uint32_t next = d;
        d = c;
        c = b;
        b = b + rotateLeft(a + f + md5Constants[i] + m[g], md5Shifts[i]);
        a = next;
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
}

void Md5::update(const void* data, size_t length) {
    feed(static_cast<const uint8_t*>(data), length, pending, pendingLength, totalLength,
         [this](const uint8_t* block) { compress(block); });
}

// A second call would pad again on top of the already finished state and give another digest.
std::string Md5::hexDigest() {
    pad(pending, pendingLength, totalLength, false,
        [this](const uint8_t* block) { compress(block); });
    uint8_t digest[16];
    // Low byte of each word first, the reverse of SHA-256: digest[5] is state[1] shifted right by
    // 8.
    for (int i = 0; i < 16; ++i)
        digest[i] = uint8_t(state[i / 4] >> (8 * (i % 4)));
    return hexOf(digest, sizeof digest);
}

void Crc32::update(const void* data, size_t length) {
    // The reflected polynomial 0xEDB88320, a table of the 256 byte steps made once.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t value = n;
            // Pushes one byte value through eight single-bit steps. 128 shifts down to 1 in seven
            // steps and the eighth makes it 0xEDB88320.
            for (int bit = 0; bit < 8; ++bit)
                value = value & 1 ? 0xEDB88320 ^ (value >> 1) : value >> 1;
            t[n] = value;
        }
        return t;
    }();
    auto bytes = static_cast<const uint8_t*>(data);
    // The register carries over between calls, so how the data is split doesn't change the result.
    for (size_t i = 0; i < length; ++i)
        register_ = table[(register_ ^ bytes[i]) & 0xFF] ^ (register_ >> 8);
}

std::string Crc32::hexDigest() const {
    // value() inverts a copy and leaves the register alone, so more data may follow. With no data
    // at all the digest is "00000000".
    uint32_t v = value();
    uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    return hexOf(bytes, 4);
}
