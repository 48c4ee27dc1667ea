// SPDX-License-Identifier: GPL-3.0-or-later
// Any file as an image, the way a user meets it: load, mount, list every directory, read
// every file and extract everything into a folder. A load or a mount may fail; nothing
// may crash, and whatever a loaded image holds lands inside the extract folder only.

#include "image/fat_volume.h"
#include "image/image_file.h"
#include "image/memory_image.h"
#include "image/user_questions.h"
#include "shell/settings.h"

#include "fuzz_support.h"
#include "image/cluster_chain.h"
#include "image/extract.h"

#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace {

class YesToEverything : public UserQuestions {
  public:
    MessageAnswer showMessage(uint32_t, const std::string&, MessageButtons buttons) override {
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
};

// Lists the current directory, reads each file and walks into each subdirectory; the
// current directory is the same afterwards.
void walk(FatVolume& image, uint32_t depth) {
    std::vector<FileEntry> records = image.fileList(sortByName);
    FUZZ_CHECK(records.size() == image.listEntryCount(), "list failed");
    const std::string path = image.tree().path();
    for (const FileEntry& record : records) {
        FUZZ_CHECK(record.nodeIndex < image.tree().current().size(), "record past the directory");
        const DirNode& node = image.tree().current()[record.nodeIndex];
        if (!record.isDirectory) {
            // A size beyond the chain fails the read; the chain itself must be readable.
            readChain(image, node.startCluster, record.size);
            continue;
        }
        if (record.name[0] == '.') continue;
        // A directory that can't be read is kept as a record with its damage, and never
        // entered.
        if (!record.damage.empty()) {
            FUZZ_CHECK(!image.enterDirectory(record.nodeIndex), "a damaged directory entered");
            continue;
        }
        // Every directory of a mounted tree starts in the data area.
        FUZZ_CHECK(image.fat().isDataCluster(node.startCluster), path);
        FUZZ_CHECK(depth < 64, "tree deeper than mounting allows");
        if (!image.enterDirectory(record.nodeIndex)) continue;
        walk(image, depth + 1);
        // Back up through "..", or straight back when the directory has none.
        if (!image.goUp()) {
            image.goToRoot();
            break;
        }
        FUZZ_CHECK(path == image.tree().path(), path + " became " + image.tree().path());
    }
}

// Everything below folder, for the check that nothing escaped it.
void checkInside(const std::string& folder, uint32_t depth) {
    DIR* listing = ::opendir(folder.c_str());
    FUZZ_CHECK(listing, folder);
    while (dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat info;
        FUZZ_CHECK(::lstat(path.c_str(), &info) == 0, path);
        FUZZ_CHECK(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode),
                   "neither file nor folder: " + path);
        if (S_ISDIR(info.st_mode)) checkInside(path, depth + 1);
    }
    ::closedir(listing);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& scratch = fuzzScratchFolder();
    const std::string imagePath = scratch + "/input.img";
    const std::string extractFolder = scratch + "/extract";
    writeWholeFile(imagePath, data, size);

    MemoryImage image;
    if (!loadImageFile(image, imagePath)) {
        FUZZ_CHECK(!image.isPresent(), "a failed load left an image");
        return 0;
    }
    FUZZ_CHECK(image.size() > 0, "loaded an empty image");
    FUZZ_CHECK(image.freeBytes() <= image.size(), "more free bytes than the image holds");
    FUZZ_CHECK(image.usedDataEnd() <= image.size(), "data past the end of the image");
    FUZZ_CHECK(truncatedImageLength(image) <= image.size(), "truncated save longer than the image");
    if (!image.mount()) {
        FUZZ_CHECK(image.listEntryCount() == 0, "an unmounted tree lists entries");
        return 0;
    }
    walk(image, 0);
    FUZZ_CHECK(image.goToRoot(), "no way back to the root");

    // Extract the whole root, recreating its directories, as the Extract command does.
    ::mkdir(extractFolder.c_str(), 0700);
    YesToEverything questions;
    std::vector<FileEntry> records = image.fileList(sortNone);
    for (const FileEntry& record : records)
        extractEntry(image, questions, record,
                     ExtractOptions{extractFolder + "/", ExtractMethod::CREATE});
    checkInside(extractFolder, 0);
    // The scratch folder holds the input and the extract folder, nothing else.
    std::vector<std::string> top;
    if (DIR* listing = ::opendir(scratch.c_str())) {
        while (dirent* entry = ::readdir(listing))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                top.push_back(entry->d_name);
        ::closedir(listing);
    }
    FUZZ_CHECK(top.size() == 2, "something was written beside the extract folder");
    removeTree(extractFolder);
    return 0;
}
