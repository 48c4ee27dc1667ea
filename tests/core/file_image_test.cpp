// SPDX-License-Identifier: GPL-3.0-or-later
// Changing an image over its file: writes kept in memory block by block, the same bytes
// as a loaded image, a save that refuses a file someone else changed meanwhile, and a
// write-back that keeps every byte the change did not touch.

#include "fs_test_support.h"
#include "image_builder.h"
#include "test_support.h"

#include "image/directory_create.h"
#include "image/file_image.h"
#include "image/image_file.h"
#include "image/inject.h"
#include "image/memory_image.h"
#include "image/volume_label.h"
#include "platform/host_file_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The same changes on any volume: files of several sizes (one over many blocks), a long
// name, a new directory with a file in it, a label.
void changeVolume(FatVolume& volume, const std::vector<std::string>& files) {
    for (const std::string& file : files)
        ASSERT_TRUE(injectFile(volume, file)) << file;
    ASSERT_TRUE(injectFile(volume, files[0] + ".long name", true));
    ASSERT_TRUE(makeDirectory(volume, "NEWDIR"));
    ASSERT_TRUE(enter(volume, "newdir"));
    ASSERT_TRUE(injectFile(volume, files[1]));
    ASSERT_TRUE(volume.goToRoot());
    ASSERT_TRUE(setLabel(volume, "CHANGED"));
}

TEST(FileImageChanges, GiveTheBytesOfALoadedImage) {
    ScratchFolder folder;
    TestImage test;
    test.makeDirectoryCluster(2, 0);
    test.putRootEntry(0, "OLD        ", 0x10, 2);
    // Behind a header, which both saves drop.
    std::vector<uint8_t> withHeader(512 + test.bytes.size(), 0x11);
    std::copy(test.bytes.begin(), test.bytes.end(), withHeader.begin() + 512);
    std::vector<std::string> files;
    const size_t sizes[] = {0, 1, 511, 4096, 5000, 40000};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        files.push_back(folder.file("host" + std::to_string(i) + ".bin"));
        writeHostFile(files.back(), patternBytes(sizes[i], uint8_t(i)));
    }
    writeHostFile(files[0] + ".long name", patternBytes(700, 9));

    // A new directory takes the time of day, to two seconds: both ways of changing the
    // image must see the same one, so a run that a tick of that clock fell into (a busy
    // machine may take seconds) is done again.
    auto clockNow = [] {
        uint16_t date = 0, time = 0;
        dosDateTimeNow(date, time);
        return uint32_t(date) << 16 | time;
    };
    for (int attempt = 0;; ++attempt) {
        const uint32_t before = clockNow();
        test.save(folder.file("memory.img"));
        writeHostFile(folder.file("file.img"), withHeader);

        MemoryImage loaded;
        ASSERT_TRUE(readImageFile(loaded, folder.file("memory.img")));
        changeVolume(loaded, files);
        ASSERT_TRUE(writeImageFile(loaded, folder.file("memory.img"), 0));

        FileImage opened;
        ASSERT_TRUE(openImageFile(opened, folder.file("file.img")));
        changeVolume(opened, files);
        EXPECT_TRUE(opened.isChanged());
        // Nothing reaches the file before the save.
        EXPECT_EQ(readHostFile(folder.file("file.img")), withHeader);
        ASSERT_TRUE(writeImageFile(opened, folder.file("file.img"), 0));
        if (clockNow() != before && attempt < 5) continue;

        EXPECT_EQ(readHostFile(folder.file("file.img")), readHostFile(folder.file("memory.img")));
        break;
    }
}

TEST(FileImageChanges, WritesLandInMemoryBlocks) {
    ScratchFolder folder;
    TestImage test;
    // The file ends inside a block: the rest of it reads as never written.
    uint32_t fileEnd = 5 * FileImage::changedBlockBytes + 100;
    test.setFat(2, 0xFFF);
    std::vector<uint8_t> bytes(test.bytes.begin(), test.bytes.begin() + test.clusterOffset(3));
    bytes.resize(fileEnd, 0x42);
    std::string path = folder.file("short.img");
    writeHostFile(path, bytes);
    FileImage image;
    ASSERT_TRUE(openImageFile(image, path));
    EXPECT_FALSE(image.isChanged());

    // Across a block edge and over the file's end.
    const uint8_t written[] = {1, 2, 3, 4, 5, 6};
    uint32_t at = fileEnd - 3;
    ASSERT_TRUE(image.writeBytes(at, sizeof written, written));
    std::vector<uint8_t> expected(bytes.begin() + (at - 10), bytes.end());
    expected.resize(20, 0xF6);
    std::copy(std::begin(written), std::end(written), expected.begin() + 10);
    std::vector<uint8_t> read(20);
    ASSERT_TRUE(image.readBytes(at - 10, 20, read.data()));
    EXPECT_EQ(read, expected);
    EXPECT_EQ(readHostFile(path), bytes);

    // A block the file no longer holds can't be changed, and nothing is.
    ASSERT_EQ(truncate(path.c_str(), FileImage::changedBlockBytes), 0);
    uint8_t byte = 7;
    EXPECT_FALSE(image.writeBytes(FileImage::changedBlockBytes + 1, 1, &byte));
    EXPECT_TRUE(image.readBytes(at, 1, read.data()));
    EXPECT_EQ(read[0], 1);
}

// Bytes read from a file that changed under us would mix two images: the save is
// refused, with its cause, and the file is left as the other program made it.
TEST(FileImageChanges, SaveRefusesAFileChangedSinceItWasOpened) {
    struct Case {
        const char* what;
        void (*change)(const std::string& path);
    };
    const Case cases[] = {
        {"cut short", [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 20000), 0); }},
        {"written in place",
         [](const std::string& path) {
             int fd = open(path.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(pwrite(fd, "X", 1, 30000), 1);
             // The clock the file system stamps with may not have moved on yet.
             timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 10, 0}};
             ASSERT_EQ(futimens(fd, later), 0);
             close(fd);
         }},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        std::string path = folder.file("image.img");
        TestImage().save(path);
        std::string host = folder.file("host.txt");
        writeHostFile(host, patternBytes(3000, 1));
        FileImage image;
        ASSERT_TRUE(openImageFile(image, path)) << c.what;
        ASSERT_TRUE(injectFile(image, host)) << c.what;
        c.change(path);
        std::vector<uint8_t> changed = readHostFile(path);

        Result saved = writeImageFile(image, path, 0);
        EXPECT_EQ(saved.failure, Failure::hostReadFailed) << c.what;
        EXPECT_NE(failureText(saved).find("changed since it was opened"), std::string::npos)
            << c.what << ": " << failureText(saved);
        EXPECT_EQ(readHostFile(path), changed) << c.what;
        std::string listing;
        runCommand("ls " + shellQuote(folder.path()), &listing);
        EXPECT_EQ(listing, "host.txt\nimage.img\n") << c.what;
    }
}

TEST(FileImageChanges, FailedSaveOverItsOwnFileLeavesItUntouched) {
    ScratchFolder folder;
    TestImage test;
    // Bytes everywhere, so that the save has much to write.
    std::vector<uint8_t> filler = patternBytes(test.bytes.size() - test.clusterOffset(2), 3);
    std::copy(filler.begin(), filler.end(), test.bytes.begin() + test.clusterOffset(2));
    std::string path = folder.file("image.img");
    test.save(path);
    std::string host = folder.file("host.txt");
    writeHostFile(host, patternBytes(3000, 1));
    FileImage image;
    ASSERT_TRUE(openImageFile(image, path));
    ASSERT_TRUE(injectFile(image, host));

    // The disk "fills up" after 100 KB.
    Result saved = withFileSizeLimit(100 * 1024, [&] { return writeImageFile(image, path, 0); });

    EXPECT_EQ(saved.failure, Failure::hostWriteFailed);
    EXPECT_EQ(readHostFile(path), test.bytes);
    std::string listing;
    runCommand("ls " + shellQuote(folder.path()), &listing);
    EXPECT_EQ(listing, "host.txt\nimage.img\n");
    // The image in memory is still whole: a save that can write succeeds.
    ASSERT_TRUE(writeImageFile(image, path, 0));
    MemoryImage reread;
    ASSERT_TRUE(readImageFile(reread, path));
    EXPECT_EQ(recordNamed(reread, "host.txt").size, 3000u);
}

// An edit written back in place keeps what lies around the volume (a header, a tail past
// the volume's end, as other tools leave them) and the bytes of the FAT copy it did not
// write, and changes nothing but what it meant to.
TEST(FileImageWriteBack, KeepsEveryByteTheChangeDidNotTouch) {
    ScratchFolder folder;
    std::string host = folder.file("host.txt");
    writeHostFile(host, patternBytes(3000, 1));
    struct Change {
        const char* what;
        std::function<Result(FatVolume&)> run;
    };
    const Change changes[] = {
        {"inject", [&](FatVolume& v) { return injectFile(v, host); }},
        {"mkdir", [](FatVolume& v) { return makeDirectory(v, "NEWDIR"); }},
        {"label", [](FatVolume& v) { return setLabel(v, "CHANGED"); }},
    };
    struct File {
        const char* what;
        size_t header;
        size_t tail;
        bool cutShort;
    };
    const File files[] = {
        {"a header and a tail past the volume", 512, 300 * 1024, false},
        {"a file that ends before the volume does", 0, 0, true},
    };
    for (const File& f : files) {
        for (const Change& c : changes) {
            TestImage test(layout720);
            // The second FAT copy disagrees about a cluster far from any the change uses.
            uint32_t secondCopy = test.fatOffset() + test.layout.sectorsPerFat * 512u;
            test.bytes[secondCopy + 1000] = 0x77;
            std::vector<uint8_t> volume = test.bytes;
            if (f.cutShort) volume.resize(test.clusterOffset(40));
            std::vector<uint8_t> before(f.header, 0x11);
            before.insert(before.end(), volume.begin(), volume.end());
            std::vector<uint8_t> tail = patternBytes(f.tail, 5);
            before.insert(before.end(), tail.begin(), tail.end());
            std::string path = folder.file("disk.img");
            writeHostFile(path, before);

            FileImage image;
            ASSERT_TRUE(openImageFile(image, path, nullptr, true)) << c.what;
            ASSERT_TRUE(image.mount()) << c.what;
            ASSERT_TRUE(c.run(image)) << c.what;
            ASSERT_TRUE(writeChangedImageFile(image)) << f.what << ", " << c.what;
            image.clear();

            std::vector<uint8_t> after = readHostFile(path);
            ASSERT_EQ(after.size(), before.size()) << f.what << ", " << c.what;
            EXPECT_TRUE(std::equal(before.begin(), before.begin() + f.header, after.begin()))
                << f.what << ", " << c.what;
            EXPECT_TRUE(std::equal(before.end() - f.tail, before.end(), after.end() - f.tail))
                << f.what << ", " << c.what;
            EXPECT_EQ(after[f.header + secondCopy + 1000], 0x77) << f.what << ", " << c.what;
            size_t changedBytes = 0;
            for (size_t i = 0; i < before.size(); ++i)
                changedBytes += before[i] != after[i];
            EXPECT_GT(changedBytes, 0u) << c.what;
            EXPECT_LT(changedBytes, 3100u) << f.what << ", " << c.what;
        }
    }
}

// Two changes of one image run one after the other: the second waits for the first's
// lock and then sees its change; a write by a program that ignores the lock, made while
// the save runs, makes the save fail and is kept.
TEST(FileImageWriteBack, NoChangeIsLostToAnother) {
    ScratchFolder folder;
    std::string path = folder.file("disk.img");
    TestImage().save(path);
    std::string first = folder.file("first.txt"), second = folder.file("second.txt");
    writeHostFile(first, patternBytes(100, 1));
    writeHostFile(second, patternBytes(200, 2));

    FileImage one;
    ASSERT_TRUE(openImageFile(one, path, nullptr, true));
    ASSERT_TRUE(one.mount());
    ASSERT_TRUE(injectFile(one, first));
    FileImage two;
    Result refused = openImageFile(two, path, nullptr, true);
    EXPECT_EQ(failureText(refused), "the host file can't be read: the image is in use by process " +
                                        std::to_string(getpid()));
    // Looking at the image is no change: it opens.
    FileImage looking;
    EXPECT_TRUE(openImageFile(looking, path));
    ASSERT_TRUE(writeChangedImageFile(one));
    one.clear();

    ASSERT_TRUE(openImageFile(two, path, nullptr, true));
    ASSERT_TRUE(two.mount());
    ASSERT_TRUE(injectFile(two, second));
    std::vector<uint8_t> theirs;
    AtomicWriteOptions options;
    options.beforeReplace = [&] {
        int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_EQ(pwrite(fd, "X", 1, 100000), 1);
        close(fd);
        theirs = readHostFile(path);
    };
    Result saved = writeChangedImageFile(two, options);
    EXPECT_EQ(failureText(saved), "the host file can't be written: another program changed it "
                                  "while it was written");
    EXPECT_EQ(readHostFile(path), theirs);
    two.clear();

    ASSERT_TRUE(openImageFile(two, path, nullptr, true));
    ASSERT_TRUE(two.mount());
    ASSERT_TRUE(injectFile(two, second));
    ASSERT_TRUE(writeChangedImageFile(two));
    two.clear();
    MemoryImage reread;
    ASSERT_TRUE(readImageFile(reread, path));
    EXPECT_EQ(recordNamed(reread, "first.txt").size, 100u);
    EXPECT_EQ(recordNamed(reread, "second.txt").size, 200u);
}

} // namespace
