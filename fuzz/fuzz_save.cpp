// SPDX-License-Identifier: GPL-3.0-or-later
// The save: an image the input holds, loaded into memory or opened from its file as the
// command-line tool opens it, perhaps changed, then written whole or truncated to a new
// file, over another file or over its own. The save succeeds; the file holds exactly
// the image's bytes up to the length the save promises (holes reading back as zeros),
// loads again with the same bytes, and nothing else is left in the folder.
//
// The input: one byte of choices (below), then the image file.

#include "image/file_image.h"
#include "image/image_file.h"
#include "image/inject.h"
#include "image/memory_image.h"
#include "image/volume_label.h"

#include "fuzz_support.h"
#include "volume_checks.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Choice : uint8_t {
    fromFile = 1,     // a FileImage, as the command-line tool edits
    truncated = 2,    // cut after the last cylinder holding data
    labelled = 4,     // the label changed before the save
    injected = 8,     // a file injected before the save
    overSource = 16,  // saved over the file it came from
    overAnother = 32, // saved over another file that is there already
};

void readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    FUZZ_CHECK(fd >= 0 && ::fstat(fd, &info) == 0, "the saved file can't be opened");
    bytes.resize(size_t(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        FUZZ_CHECK(got > 0, "the saved file can't be read");
        done += size_t(got);
    }
    ::close(fd);
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(listing))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(listing);
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t choices = input.byte();
    const std::vector<uint8_t> file = input.rest();
    // A folder of its own for each input, so that a leftover shows.
    const std::string folder = fuzzScratchFolder() + "/save";
    removeTree(folder);
    FUZZ_CHECK(::mkdir(folder.c_str(), 0700) == 0, folder);
    const std::string source = folder + "/source.img";
    writeWholeFile(source, file.data(), file.size());

    std::unique_ptr<FatVolume> volume;
    if (choices & fromFile) {
        auto opened = std::make_unique<FileImage>();
        if (!openImageFile(*opened, source)) return 0;
        volume = std::move(opened);
    } else {
        volume = std::make_unique<MemoryImage>();
        if (!readImageFile(*volume, source)) return 0;
    }
    if (choices & labelled) setLabel(*volume, "SAVED");
    if (choices & injected) {
        const std::string host = fuzzScratchFolder() + "/added.txt";
        writeWholeFile(host, data, std::min<size_t>(size, 3000));
        injectFile(*volume, host);
        ::unlink(host.c_str());
    }

    // Kept from input to input: large allocations are slow under the sanitizers.
    static std::vector<uint8_t> image, written, back;
    readWholeImage(*volume, image);
    uint32_t length = volume->size();
    if (choices & truncated) {
        const uint32_t cut = truncatedImageLength(*volume);
        FUZZ_CHECK(cut <= length, "a truncated save longer than the image");
        if (cut != 0) length = cut;
    }

    std::string target = folder + "/saved.img";
    if (choices & overSource) {
        target = source;
    } else if (choices & overAnother) {
        const uint8_t old[] = "an older file of that name";
        writeWholeFile(target, old, sizeof old);
    }
    Result saved = writeImageFile(*volume, target, choices & truncated);
    FUZZ_CHECK(saved, "the save failed: " + failureText(saved));

    readFile(target, written);
    FUZZ_CHECK(written.size() == length,
               "saved " + std::to_string(written.size()) + " bytes of " + std::to_string(length));
    FUZZ_CHECK(std::equal(written.begin(), written.end(), image.begin()),
               "the saved bytes differ from the image");
    MemoryImage reloaded;
    Result loaded = readImageFile(reloaded, target);
    FUZZ_CHECK(loaded, "the saved image doesn't load: " + failureText(loaded));
    FUZZ_CHECK(reloaded.size() == image.size(), "the saved image loads at another size");
    readWholeImage(reloaded, back);
    FUZZ_CHECK(std::equal(back.begin(), back.begin() + length, image.begin()),
               "the saved image loads otherwise");

    const size_t expectedFiles = target == source ? 1 : 2;
    FUZZ_CHECK(namesIn(folder).size() == expectedFiles, "the save left a file behind");
    return 0;
}
