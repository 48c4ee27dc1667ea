// SPDX-License-Identifier: GPL-3.0-or-later
// How long the file-system work takes on a floppy's worth of files: mounting a full
// 1.44 MB image, injecting 200 small files, extracting every file of a full image.

#include "image/directory_create.h"
#include "image/extract.h"
#include "image/fat_volume.h"
#include "image/image_file.h"
#include "image/inject.h"
#include "image/memory_image.h"
#include "image/new_image.h"
#include "image/user_questions.h"
#include "shell/settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Times three operations over one shared set of test data. The first call of material() writes 200
// small host files and fills an image from new host files until an injection fails. The benchmarks
// then mount that image, inject the small files into a new image on each pass, or extract the
// entries listed after mounting. Extraction needs someone to answer its questions, so this class
// says Yes to each message and no run waits for a user. The temporary folder lives until the
// shared data is destroyed at exit.
class SilentQuestions : public UserQuestions {
  public:
    MessageAnswer showMessage(uint32_t, const std::string&, MessageButtons) override {
        return MessageAnswer::Yes;
    }
};

// Host files and a full image made once for all benchmarks.
struct Material {
    std::string folder;
    std::vector<std::string> smallFiles; // 200 files of 100 to 2000 bytes
    std::string fullImage;

    Material() {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable string that
        // outlives the call.
        std::string pattern = (fs::temp_directory_path() / "quorvane-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        for (int i = 0; i < 200; ++i)
            smallFiles.push_back(write("f" + std::to_string(i) + ".txt", 100 + i * 9));

        // Ten directories of 1500-byte files, until the disk is full.
        MemoryImage image;
        newImage(image, 13);
        bool full = false;
        for (int d = 0; d < 10 && !full; ++d) {
            image.goToRoot();
            makeDirectory(image, "dir" + std::to_string(d));
            std::vector<FileEntry> records = image.fileList(sortNone);
            // The unsorted list is taken to end with the directory just made, so its last record
            // is the one to enter.
            image.enterDirectory(records.back().nodeIndex);
            for (int f = 0; f < 100 && !full; ++f)
                full = !injectFile(
                    image, write("d" + std::to_string(d) + "f" + std::to_string(f) + ".bin", 1500));
        }
        fullImage = folder + "/full.img";
        saveImageFile(image, fullImage, 0);
    }
    ~Material() {
        // With an error code remove_all reports a failed removal instead of throwing, and an
        // exception leaving a destructor would end the program.
        std::error_code error;
        fs::remove_all(folder, error);
    }

    std::string write(const std::string& name, size_t length) {
        std::string path = folder + "/" + name;
        // The stream closes on return, so the file is complete before a caller injects it.
        std::ofstream out(path, std::ios::binary);
        std::string bytes(length, 'x');
        // The length shifts the pattern: 1500 % 26 is 18, so those files start with 's', then 'z'.
        for (size_t i = 0; i < length; ++i)
            bytes[i] = char('a' + (i * 7 + length) % 26);
        out << bytes;
        return path;
    }
};

Material& material() {
    // Built on the first call. Each benchmark makes that call before its timed loop, so the set-up
    // is not measured.
    static Material instance;
    return instance;
}

void mountFullImage(benchmark::State& state) {
    const std::string& path = material().fullImage;
    for (auto _ : state) {
        MemoryImage image;
        bool ok = loadImageFile(image, path) && image.mount();
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("the full image does not load");
    }
}
BENCHMARK(mountFullImage)->Unit(benchmark::kMicrosecond);

void injectTwoHundredFiles(benchmark::State& state) {
    const std::vector<std::string>& files = material().smallFiles;
    for (auto _ : state) {
        MemoryImage image;
        newImage(image, 13);
        for (const std::string& file : files)
            if (!injectFile(image, file)) state.SkipWithError("an injection failed");
    }
}
BENCHMARK(injectTwoHundredFiles)->Unit(benchmark::kMicrosecond);

void extractFullImage(benchmark::State& state) {
    MemoryImage image;
    loadImageFile(image, material().fullImage);
    image.mount();
    std::vector<FileEntry> records = image.fileList(sortNone);
    std::string out = material().folder + "/out";
    SilentQuestions questions;
    settings.confirmOverwrite = false;
    for (auto _ : state) {
        // Emptying the output folder stays out of the measurement, and each pass extracts into a
        // new folder.
        state.PauseTiming();
        std::error_code error;
        fs::remove_all(out, error);
        fs::create_directory(out);
        state.ResumeTiming();
        for (const FileEntry& record : records)
            extractEntry(image, questions, record, ExtractOptions{out, ExtractMethod::CREATE});
    }
}
BENCHMARK(extractFullImage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
