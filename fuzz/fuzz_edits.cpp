// SPDX-License-Identifier: GPL-3.0-or-later
// The edits a user makes to an image: inject, create directory, label, and moves between
// directories, decoded from the input and run on a new image or on an image the input
// holds. An edit that fails leaves the image's bytes and its tree as they were; one that
// succeeds shows in the tree at once. At the end a fresh mount of the bytes reads the
// same tree as the edited volume holds and every injected file whole, and on a new image the FAT is
// whole: every chain as long as its entry's size, no cluster in two chains or in none, the copies
// alike.
//
// The input: one byte giving the script's length, the script, then an image file (none:
// a new image). The script's first byte chooses the new image's layout, or for a file
// whether it is edited in memory or as the command-line tool does, from the file; each
// edit after it is an operation byte and its arguments.

#include "image/directory_create.h"
#include "image/file_image.h"
#include "image/image_file.h"
#include "image/inject.h"
#include "image/memory_image.h"
#include "image/new_image.h"
#include "image/volume_label.h"

#include "fuzz_support.h"
#include "image/cluster_chain.h"
#include "volume_checks.h"

#include <memory>
#include <optional>

namespace {

constexpr uint32_t maxEdits = 12;
constexpr uint32_t maxHostFileBytes = 48 * 1024;

enum Edit : uint8_t { injectEdit, makeDirectoryEdit, labelEdit, enterEdit, upEdit, rootEdit };
constexpr uint8_t editCount = 6;

// A host file name from any bytes: no '/' or NUL, never empty, "." or "..".
std::string hostName(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    if (name.empty() || name == "." || name == "..") name += "f";
    return name;
}

// A file injected: where it starts and what it holds, for the check that no later edit
// overwrote it.
struct InjectedFile {
    uint16_t startCluster;
    std::vector<uint8_t> contents;
};

struct Editor {
    FatVolume& volume;
    FuzzInput& input;
    std::vector<InjectedFile> injectedFiles;

    // What an edit that failed must leave as it was; the bytes are kept in buffers of
    // the run's.
    struct State {
        std::vector<uint16_t> fat;
        std::vector<DirNode> root;
        std::optional<std::string> label;
        std::string path;
        bool mounted;
    };
    static inline std::vector<uint8_t> bytesBefore, bytesAfter;
    State state() {
        readWholeImage(volume, bytesBefore);
        return {volume.fat().snapshot().entries, volume.tree().root(), volume.tree().label(),
                volume.tree().path(), volume.tree().isLoaded()};
    }
    void checkUnchanged(const State& before, const Result& failure, const char* edit) {
        const std::string what = std::string(edit) + " failed (" + failureText(failure) + ") ";
        readWholeImage(volume, bytesAfter);
        FUZZ_CHECK(bytesAfter == bytesBefore, what + "but changed the image");
        FUZZ_CHECK(volume.fat().snapshot().entries == before.fat, what + "but changed the FAT");
        if (!before.mounted || !volume.tree().isLoaded()) return;
        checkSameTree(before.root, volume.tree().root(), "after a failed edit");
        FUZZ_CHECK(volume.tree().label() == before.label, what + "but changed the label");
        FUZZ_CHECK(volume.tree().path() == before.path, what + "but moved");
    }

    void inject() {
        const std::string name = hostName(input.text(24));
        const bool longNames = input.byte() & 1;
        const uint32_t length = input.word() % maxHostFileBytes;
        // A pattern that differs from cluster to cluster, so that a chain out of order
        // reads back otherwise; the file is a piece of it from an offset of the input's.
        static const std::vector<uint8_t> pattern = [] {
            std::vector<uint8_t> bytes(2 * maxHostFileBytes);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = uint8_t(i * 7 + i / 509);
            return bytes;
        }();
        const uint32_t start = input.byte() * 97;
        const std::vector<uint8_t> contents(pattern.begin() + start,
                                            pattern.begin() + start + length);
        const std::string path = fuzzScratchFolder() + "/" + name;
        writeWholeFile(path, contents.data(), contents.size());

        const size_t entriesBefore = volume.tree().isLoaded() ? volume.tree().current().size() : 0;
        State before = state();
        Result injected = injectFile(volume, path, longNames);
        ::unlink(path.c_str());
        if (!injected) return checkUnchanged(before, injected, "inject");

        // The new file is the directory's last node and reads back whole.
        const std::vector<DirNode>& nodes = volume.tree().current();
        FUZZ_CHECK(nodes.size() == entriesBefore + 1, "inject added no node");
        const DirNode& node = nodes.back();
        FUZZ_CHECK(node.size == length, "stored " + std::to_string(node.size) + " of " +
                                            std::to_string(length) + " bytes");
        if (length == 0) return;
        std::optional<std::vector<uint8_t>> stored = readChain(volume, node.startCluster, length);
        FUZZ_CHECK(stored && *stored == contents, "the injected file reads back otherwise");
        injectedFiles.push_back({node.startCluster, contents});
    }

    void makeDirectory() {
        const std::string name = input.text(16);
        const bool longNames = input.byte() & 1;
        const size_t entriesBefore = volume.tree().isLoaded() ? volume.tree().current().size() : 0;
        State before = state();
        Result made = ::makeDirectory(volume, name, longNames);
        if (!made) return checkUnchanged(before, made, "mkdir");

        const std::vector<DirNode>& nodes = volume.tree().current();
        FUZZ_CHECK(nodes.size() == entriesBefore + 1, "mkdir added no node");
        const DirNode& node = nodes.back();
        FUZZ_CHECK(node.isDirectory && volume.fat().chainLength(node.startCluster) == 1,
                   "the new directory is no directory of one cluster");
        FUZZ_CHECK(node.children.size() == 2 && isDotNode(node.children[0]) &&
                       isDotDotNode(node.children[1]),
                   "the new directory lacks its . and ..");
    }

    void label() {
        const std::string text = input.text(16);
        State before = state();
        Result labelled = setLabel(volume, text);
        if (!labelled) return checkUnchanged(before, labelled, "label");

        char expected[11];
        FUZZ_CHECK(labelFromText(text, expected), "a label set from a text it refuses");
        const bool blank = std::string(expected, 11) == std::string(11, ' ');
        const std::optional<std::string> label = volume.label();
        FUZZ_CHECK(blank ? !label : label == std::string(expected, 11),
                   "the label reads otherwise");
    }

    void enter() {
        const uint8_t choice = input.byte();
        if (!volume.tree().isLoaded()) return;
        std::vector<FileEntry> records = volume.fileList(sortNone);
        if (records.empty()) return;
        const FileEntry& record = records[choice % records.size()];
        if (record.isDirectory) volume.enterDirectory(record.nodeIndex);
    }

    void run() {
        for (uint32_t i = 0; i < maxEdits && !input.atEnd(); ++i) {
            switch (input.byte() % editCount) {
            case injectEdit:
                inject();
                break;
            case makeDirectoryEdit:
                makeDirectory();
                break;
            case labelEdit:
                label();
                break;
            case enterEdit:
                enter();
                break;
            case upEdit:
                volume.goUp();
                break;
            case rootEdit:
                volume.goToRoot();
                break;
            }
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput whole(data, size);
    const std::string scriptText = whole.text(255);
    const std::vector<uint8_t> imageFile = whole.rest();
    FuzzInput script(reinterpret_cast<const uint8_t*>(scriptText.data()), scriptText.size());
    const uint8_t setup = script.byte();

    std::unique_ptr<FatVolume> volume;
    const bool isNew = imageFile.empty();
    if (isNew) {
        volume = std::make_unique<MemoryImage>();
        FUZZ_CHECK(newImage(*volume, setup % diskFormatCount), "no new image");
    } else {
        const std::string path = fuzzScratchFolder() + "/edited.img";
        writeWholeFile(path, imageFile.data(), imageFile.size());
        if (setup & 1) {
            auto file = std::make_unique<FileImage>();
            if (!openImageFile(*file, path)) return 0;
            volume = std::move(file);
        } else {
            volume = std::make_unique<MemoryImage>();
            if (!readImageFile(*volume, path)) return 0;
        }
    }
    const bool mountedBefore = bool(volume->mount());

    Editor editor{*volume, script};
    editor.run();

    // A fresh mount of the bytes reads what the edited volume holds.
    if (!mountedBefore) return 0;
    FUZZ_CHECK(volume->mount(), "an edited image no longer mounts");
    MemoryImage fresh;
    readWholeImage(*volume, Editor::bytesAfter);
    loadBytes(fresh, Editor::bytesAfter);
    Result mounted = fresh.mount();
    FUZZ_CHECK(mounted, "the edited image mounts no more: " + failureText(mounted));
    checkSameTree(volume->tree().root(), fresh.tree().root(), "");
    FUZZ_CHECK(volume->tree().label() == fresh.tree().label(), "the label reads back otherwise");
    for (const InjectedFile& file : editor.injectedFiles) {
        std::optional<std::vector<uint8_t>> stored =
            readChain(fresh, file.startCluster, uint32_t(file.contents.size()));
        FUZZ_CHECK(stored && *stored == file.contents, "a later edit overwrote an injected file");
    }
    if (isNew) checkCleanVolume(fresh);
    return 0;
}
