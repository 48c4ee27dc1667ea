// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256, MD5 and CRC-32: the published vectors, and agreement with sha256sum and md5sum
// over bytes fed in uneven pieces.

#include "platform/checksum.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Feeds bytes to a ChecksumSet and compares the three hex sums that finish gives. sumsOf passes
// the whole text in one update, which serves the fixed vectors; the second test keeps one set
// through many updates, so bytes must carry over from call to call. The updates come first and
// finish once, at the end.
Checksums sumsOf(const std::string& text) {
    ChecksumSet set;
    set.update(text.data(), text.size());
    return set.finish();
}

TEST(ChecksumTest, KnownVectors) {
    struct Case {
        std::string input, sha256, md5, crc32;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "d41d8cd98f00b204e9800998ecf8427e", "00000000"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "900150983cd24fb0d6963f7d28e17f72", "352441c2"},
        {"123456789", "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225",
         "25f9e794323b453885f5181f1b624d0b", "cbf43926"},
        // 56 bytes: the length no longer fits the block, padding takes a second one.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
         "8215ef0796a20bcaaae116d3876c664a", "171a3f5f"},
    };
    for (const Case& c : cases) {
        Checksums sums = sumsOf(c.input);
        EXPECT_EQ(sums.sha256, c.sha256) << '"' << c.input << '"';
        EXPECT_EQ(sums.md5, c.md5) << '"' << c.input << '"';
        EXPECT_EQ(sums.crc32, c.crc32) << '"' << c.input << '"';
    }
}

TEST(ChecksumTest, PiecesOfAnyLengthMatchTheHostTools) {
    ScratchFolder folder;
    // 200003 is 3125 blocks of 64 bytes and 3 more, so the last block is a partial one.
    std::vector<uint8_t> bytes(200003);
    // The fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    std::string path = folder.file("bytes.bin");
    writeHostFile(path, bytes);

    ChecksumSet set;
    // The pieces run 1, 8, 57, 7, 50 and so on, between 1 and 131 and never 0, so the loop always
    // moves on. min cuts the last one at the end.
    for (size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 7 % 131 + 1)
        set.update(bytes.data() + at, std::min(piece, bytes.size() - at));
    Checksums sums = set.finish();
    std::string sha, md5;
    ASSERT_EQ(runCommand("sha256sum " + shellQuote(path), &sha), 0);
    ASSERT_EQ(runCommand("md5sum " + shellQuote(path), &md5), 0);
    EXPECT_EQ(sha.substr(0, 64), sums.sha256);
    EXPECT_EQ(md5.substr(0, 32), sums.md5);
}

} // namespace
