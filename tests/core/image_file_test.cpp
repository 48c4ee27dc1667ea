// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/file_image.h"
#include "image/image_file.h"
#include "image/memory_image.h"

#include "image_builder.h"
#include "test_support.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A 1536-byte file (or length) holding a 1.44 MB boot sector at the given offset, with
// its signature, sector size and heads as given.
std::vector<uint8_t> candidateAt(size_t offset, uint16_t bytesPerSector = 512,
                                 bool signature = true, size_t length = 1536) {
    std::vector<uint8_t> bytes(length, 0);
    TestImage image;
    image.bytes[11] = uint8_t(bytesPerSector);
    image.bytes[12] = uint8_t(bytesPerSector >> 8);
    if (!signature) image.bytes[510] = image.bytes[511] = 0;
    if (offset < length)
        std::copy(image.bytes.begin(), image.bytes.begin() + std::min<size_t>(512, length - offset),
                  bytes.begin() + offset);
    return bytes;
}

TEST(ImageFile, BootSectorSearchBounds) {
    ScratchFolder folder;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t found;
        uint32_t header;
    };
    std::vector<uint8_t> twoCandidates = candidateAt(100, 3000);
    std::vector<uint8_t> good = candidateAt(300);
    std::copy(good.begin() + 300, good.begin() + 812, twoCandidates.begin() + 300);
    std::vector<uint8_t> unsignedFirst = candidateAt(10, 512, false);
    std::vector<uint8_t> later = candidateAt(600);
    std::copy(later.begin() + 600, later.begin() + 1112, unsignedFirst.begin() + 600);
    const Case cases[] = {
        {"at 0", candidateAt(0), 1, 0},
        {"at 0 without signature", candidateAt(0, 512, false), 1, 0},
        {"at 1023", candidateAt(1023), 1, 1023},
        {"at 1024", candidateAt(1024), 0, 0},
        {"1535 bytes", candidateAt(0, 512, true, 1535), 0, 0},
        {"3000-byte sectors skipped", twoCandidates, 1, 300},
        {"unsigned behind a header skipped", unsignedFirst, 1, 600},
    };
    for (const Case& c : cases) {
        std::string path = folder.file("candidate");
        writeHostFile(path, c.bytes);
        uint32_t header = 9999;
        EXPECT_EQ(findBootSector(path, header), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(header, c.header) << c.what;
        }
    }
    uint32_t header;
    EXPECT_EQ(findBootSector(folder.file("missing"), header), 0u);
    EXPECT_EQ(locateBootSector(folder.file("missing"), header).failure, Failure::hostReadFailed);
}

TEST(ImageFile, HeaderIsDroppedAndSavingStartsWithTheBootSector) {
    ScratchFolder folder;
    TestImage test;
    test.bytes[test.clusterOffset(2)] = 0x77;
    test.setFat(2, 0xFFF);
    std::vector<uint8_t> withHeader(512 + test.bytes.size(), 0x11);
    std::copy(test.bytes.begin(), test.bytes.end(), withHeader.begin() + 512);
    writeHostFile(folder.file("header.img"), withHeader);

    MemoryImage image;
    ASSERT_EQ(loadImageFile(image, folder.file("header.img")), 1u);
    EXPECT_EQ(image.isPresent(), 1u);
    EXPECT_EQ(image.size(), 1474560u);
    EXPECT_EQ(image.fat().isLoaded(), 1u);
    ASSERT_EQ(saveImageFile(image, folder.file("saved.img"), 0), 1u);
    EXPECT_EQ(readHostFile(folder.file("saved.img")), test.bytes);
}

TEST(ImageFile, ShortFilesLoadOnlyWhenTheyHoldEveryAllocatedCluster) {
    ScratchFolder folder;
    TestImage test;
    test.setFat(2, 3);
    test.setFat(3, 0xFFF);
    uint32_t end = test.clusterOffset(4); // just past the last allocated cluster
    std::vector<uint8_t> cut(test.bytes.begin(), test.bytes.begin() + end);
    writeHostFile(folder.file("cut.img"), cut);
    MemoryImage image;
    ASSERT_EQ(loadImageFile(image, folder.file("cut.img")), 1u);
    EXPECT_EQ(image.size(), 1474560u);
    uint8_t tail = 0;
    image.readBytes(1474559, 1, &tail);
    EXPECT_EQ(tail, 0xF6);

    cut.pop_back();
    writeHostFile(folder.file("cut.img"), cut);
    EXPECT_EQ(loadImageFile(image, folder.file("cut.img")), 0u);
    EXPECT_EQ(image.isPresent(), 0u);
    EXPECT_EQ(image.size(), 0u);
}

// The read-only commands read the file as they go: the same bytes as a loaded image, the
// same refusals, and a file cut short under them gives a failed read, never a fault.
TEST(ImageFile, OpenedImageReadsTheFileAsItIsUsed) {
    ScratchFolder folder;
    TestImage test;
    for (uint32_t i = 0; i < 3 * FileImage::blockBytes; ++i)
        test.bytes[test.clusterOffset(2) + i] = uint8_t(i * 7 + i / 512);
    for (uint16_t c = 2; c < 2 + 3 * FileImage::blockBytes / 512; ++c)
        test.setFat(c, c + 1);
    test.setFat(2 + 3 * FileImage::blockBytes / 512, 0xFFF);
    uint32_t end = test.clusterOffset(3 + 3 * FileImage::blockBytes / 512);
    std::vector<uint8_t> withHeader(300 + size_t(end), 0x11);
    std::copy(test.bytes.begin(), test.bytes.begin() + end, withHeader.begin() + 300);
    withHeader[300 + 510] = 0x55; // behind a header the signature is asked for
    withHeader[300 + 511] = 0xAA;
    std::string path = folder.file("header.img");
    writeHostFile(path, withHeader);

    MemoryImage loaded;
    ASSERT_TRUE(readImageFile(loaded, path));
    FileImage opened;
    ImageFileStart start;
    ASSERT_TRUE(openImageFile(opened, path, &start));
    EXPECT_EQ(start.headerLength, 300u);
    EXPECT_TRUE(opened.isPresent());
    EXPECT_EQ(opened.size(), loaded.size());
    // Pieces across block edges and past the file's end read as the loaded image does.
    const uint32_t starts[] = {
        0,          510,         FileImage::blockBytes - 3, 2 * FileImage::blockBytes + 1, end - 5,
        end + 1000, 1474560 - 20};
    for (uint32_t at : starts) {
        std::vector<uint8_t> ours(700), theirs(700);
        uint32_t length = std::min<uint32_t>(700, 1474560 - at);
        ASSERT_TRUE(opened.readBytes(at, length, ours.data())) << at;
        ASSERT_TRUE(loaded.readBytes(at, length, theirs.data())) << at;
        EXPECT_EQ(ours, theirs) << at;
    }

    // Cut short under us: what is still in the cached block reads, the rest fails.
    ASSERT_EQ(truncate(path.c_str(), 300 + FileImage::blockBytes), 0);
    std::vector<uint8_t> piece(512);
    EXPECT_TRUE(opened.readBytes(0, 512, piece.data()));
    EXPECT_FALSE(opened.readBytes(2 * FileImage::blockBytes, 512, piece.data()));

    // A file that no longer holds every allocated cluster is refused, as loading does.
    EXPECT_FALSE(readImageFile(loaded, path));
    Result refused = openImageFile(opened, path);
    EXPECT_EQ(refused.failure, Failure::outsideImage);
    EXPECT_FALSE(opened.isPresent());
    EXPECT_EQ(openImageFile(opened, folder.file("missing")).failure, Failure::hostReadFailed);
}

TEST(ImageFile, TruncatedSavesEndOnWholeCylinders) {
    ScratchFolder folder;
    // The last allocated cluster ends at byte 30000 or just before: two cylinders.
    TestImage test;
    uint16_t last = uint16_t((30000 - test.dataOffset()) / 512 + 1);
    test.setFat(last, 0xFFF);
    MemoryImage image;
    test.save(folder.file("data.img"));
    ASSERT_EQ(loadImageFile(image, folder.file("data.img")), 1u);
    EXPECT_LE(image.usedDataEnd(), 30000u);
    EXPECT_EQ(truncatedImageLength(image), 36864u);
    ASSERT_EQ(saveImageFile(image, folder.file("cut.img"), 1), 1u);
    EXPECT_EQ(readHostFile(folder.file("cut.img")).size(), 36864u);

    TestImage blank;
    blank.save(folder.file("blank.img"));
    ASSERT_EQ(loadImageFile(image, folder.file("blank.img")), 1u);
    EXPECT_EQ(truncatedImageLength(image), 18432u);
    ASSERT_EQ(saveImageFile(image, folder.file("whole.img"), 0), 1u);
    EXPECT_EQ(readHostFile(folder.file("whole.img")).size(), 1474560u);
}

// Pieces of zeros are left as holes: the file reads back byte for byte, takes less room
// than its length, and ends where the image does even when its last piece is a hole.
TEST(ImageFile, ZeroPiecesAreSavedAsHoles) {
    ScratchFolder folder;
    TestImage test;
    test.setFat(2, 0xFFF);
    std::fill_n(test.bytes.begin() + test.clusterOffset(2), 512, 0x5A);
    // A piece not quite all zeros is written.
    test.bytes[700000] = 1;
    MemoryImage image;
    test.loadInto(image);
    std::string path = folder.file("sparse.img");
    ASSERT_TRUE(writeImageFile(image, path, 0));
    EXPECT_EQ(readHostFile(path), test.bytes);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 1474560);
    EXPECT_LT(uint64_t(info.st_blocks) * 512, 128u * 1024);

    // The same through an image read from its file.
    FileImage opened;
    ASSERT_TRUE(openImageFile(opened, path));
    ASSERT_TRUE(writeImageFile(opened, folder.file("again.img"), 0));
    EXPECT_EQ(readHostFile(folder.file("again.img")), test.bytes);
}

TEST(ImageFile, ZeroHeadsFallBackToTheUnroundedEnd) {
    ScratchFolder folder;
    TestImage test;
    test.bytes[26] = 0;
    test.setFat(2, 0xFFF);
    test.save(folder.file("noheads.img"));
    MemoryImage image;
    ASSERT_EQ(loadImageFile(image, folder.file("noheads.img")), 1u);
    EXPECT_EQ(truncatedImageLength(image), test.clusterOffset(3));
}

TEST(ImageFile, FailedSaveLeavesTheOldFileUntouched) {
    ScratchFolder folder;
    std::string target = folder.file("keep.img");
    writeHostFile(target, std::string("the user's previous image"));
    chmod(target.c_str(), 0640);
    MemoryImage image;
    TestImage().loadInto(image);

    // The disk "fills up" after 100 KB.
    uint32_t result =
        withFileSizeLimit(100 * 1024, [&] { return saveImageFile(image, target, 0); });

    EXPECT_EQ(result, 0u);
    const std::string previousText = "the user's previous image";
    EXPECT_EQ(readHostFile(target), std::vector<uint8_t>(previousText.begin(), previousText.end()));
    // No temporary file is left beside it.
    std::string listing;
    runCommand("ls " + shellQuote(folder.path()), &listing);
    EXPECT_EQ(listing, "keep.img\n");

    // A successful save keeps the old file's permissions.
    ASSERT_EQ(saveImageFile(image, target, 0), 1u);
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(info.st_size, 1474560);
}

TEST(ImageFile, SaveRefusesTargetsItMustNotReplace) {
    ScratchFolder folder;
    MemoryImage image;
    TestImage().loadInto(image);
    // Renaming over a pipe (or a device) would leave a plain file where it was.
    std::string pipe = folder.file("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(saveImageFile(image, pipe, 0), 0u);
    struct stat info;
    ASSERT_EQ(lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // A read-only file stays as it is (root may write anything, as with a plain open).
    std::string locked = folder.file("locked.img");
    writeHostFile(locked, std::string("archived"));
    chmod(locked.c_str(), 0444);
    if (geteuid() != 0) {
        EXPECT_EQ(saveImageFile(image, locked, 0), 0u);
        EXPECT_EQ(readHostFile(locked).size(), 8u);
    }
    std::string listing;
    runCommand("ls " + shellQuote(folder.path()), &listing);
    EXPECT_EQ(listing, "locked.img\npipe\n"); // no temporary file left behind
}

TEST(ImageFile, NothingToSaveWithoutAnImage) {
    ScratchFolder folder;
    MemoryImage image;
    EXPECT_EQ(saveImageFile(image, folder.file("none.img"), 0), 0u);
    EXPECT_FALSE(std::ifstream(folder.file("none.img")).good());
}

} // namespace
