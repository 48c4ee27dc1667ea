// SPDX-License-Identifier: GPL-3.0-or-later
// What a whole-disk transfer asks of the drive, per layout: the driver calls (each one
// a whole track, plus the boot sector first) and the cylinder steps between them. On a
// real drive every track costs a turn of the disk (0.2 s at 300 rpm), so a read of a
// 1.44 MB disk takes about 160 x 0.2 s = 32 s plus 79 steps; any extra call or step
// would show here as a count above the track count. The time measured is the core's
// own work over a simulated drive, not the drive's.

#include "floppy/disk_transfer.h"
#include "floppy/floppy_media.h"
#include "floppy/simulated_floppy_driver.h"
#include "image/fat_volume.h"
#include "image/memory_image.h"
#include "shell/settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class QuietTransfer : public TransferObserver {
  public:
    MessageAnswer showMessage(uint32_t, const std::string&, MessageButtons) override {
        return MessageAnswer::Yes;
    }
    MessageAnswer askDiskError(uint32_t, uint32_t, uint8_t, const Result&) override {
        return MessageAnswer::Abort;
    }
    void openProgress(const std::string&, uint32_t) override {}
    void setProgressLine(uint32_t, const std::string&) override {}
    void showProgress(uint32_t, char) override {}
    void closeProgress() override {}
    void pumpEvents() override {}
};

// The benchmark's disks, removed at exit.
struct DiskFolder {
    std::string path;
    DiskFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~DiskFolder() {
        std::error_code error;
        if (!path.empty()) std::filesystem::remove_all(path, error);
    }
};

// A disk of that medium whose boot sector gives its layout; the rest is zeros.
std::string makeDisk(const DiskGeometry& medium) {
    static DiskFolder disks;
    const std::string& folder = disks.path;
    uint32_t sectors =
        uint32_t(medium.cylinders) * medium.tracksPerCylinder * medium.sectorsPerTrack;
    std::vector<uint8_t> bytes(size_t(sectors) * 512, 0);
    writeLe16(bytes.data() + 11, 512);
    writeLe16(bytes.data() + 19, uint16_t(sectors));
    writeLe16(bytes.data() + 24, uint16_t(medium.sectorsPerTrack));
    writeLe16(bytes.data() + 26, uint16_t(medium.tracksPerCylinder));
    std::string path = folder + "/" + std::to_string(sectors) + ".img";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

void countDriveWork(benchmark::State& state, SimulatedRequest kind) {
    uint32_t calls = 0, steps = 0, lastCylinder = 0;
    bool first = true;
    for (const SimulatedOperation& op : simulatedDriveJournal()) {
        if (op.request != kind) continue;
        ++calls;
        if (!first && op.cylinder != lastCylinder) ++steps;
        lastCylinder = op.cylinder;
        first = false;
    }
    state.counters["driver_calls"] = calls;
    state.counters["cylinder_steps"] = steps;
}

void ReadWholeDisk(benchmark::State& state) {
    DiskGeometry medium = allMedia()[size_t(state.range(0))];
    if (medium.sectorsPerTrack * 512 > trackBufferBytes) {
        state.SkipWithError("its tracks are longer than the transfer's buffer");
        return;
    }
    settings.driveDevice[0] = "sim:" + makeDisk(medium) + ",type=2880";
    state.SetLabel(std::to_string(mediumBytes(medium) / 1024) + " KB");
    QuietTransfer quiet;
    for (auto _ : state) {
        MemoryImage image;
        simulatedDriveJournal().clear();
        if (!readDisk(image, quiet, TransferDrive{0, settings.driveDevice[0]}, readAllTracks))
            state.SkipWithError("the read failed");
    }
    countDriveWork(state, SimulatedRequest::Read);
    state.counters["tracks"] = double(medium.cylinders * medium.tracksPerCylinder);
}
BENCHMARK(ReadWholeDisk)->DenseRange(0, int(allMedia().size()) - 1)->Unit(benchmark::kMillisecond);

void WriteWholeDisk(benchmark::State& state) {
    DiskGeometry medium = allMedia()[size_t(state.range(0))];
    if (medium.sectorsPerTrack * 512 > trackBufferBytes) {
        state.SkipWithError("its tracks are longer than the transfer's buffer");
        return;
    }
    std::string disk = makeDisk(medium);
    settings.driveDevice[0] = "sim:" + disk + ",type=2880";
    settings.checkDiskBeforeWrite = false;
    state.SetLabel(std::to_string(mediumBytes(medium) / 1024) + " KB, no verify");
    QuietTransfer quiet;
    MemoryImage image;
    if (!readDisk(image, quiet, TransferDrive{0, settings.driveDevice[0]}, readAllTracks))
        state.SkipWithError("the read failed");
    for (auto _ : state) {
        simulatedDriveJournal().clear();
        if (!writeDisk(image, quiet, TransferDrive{0, settings.driveDevice[0]},
                       WriteDiskOptions{0, writeAllTracks, verifyFirstCylinders,
                                        settings.checkDiskBeforeWrite}))
            state.SkipWithError("the write failed");
    }
    countDriveWork(state, SimulatedRequest::Write);
    state.counters["tracks"] = double(medium.cylinders * medium.tracksPerCylinder);
}
BENCHMARK(WriteWholeDisk)->DenseRange(0, int(allMedia().size()) - 1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
