// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated drive's delay option: what it accepts, and that each drive call takes
// at least that long (a lower bound only, which no busy machine can break).

#include "floppy/floppy_media.h"
#include "floppy/simulated_floppy_driver.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

// The upper bound is inclusive: 10000 passes and 10001 does not. An empty number, a sign or a unit
// after the digits refuses the whole device text.
TEST(SimulatedDelayTest, AcceptsMillisecondsUpToTenSeconds) {
    struct Case {
        const char* text;
        bool accepted;
        uint32_t delay;
    };
    const Case cases[] = {
        {"disk.img", true, 0},
        {"disk.img,delay=0", true, 0},
        {"disk.img,delay=150", true, 150},
        {"disk.img,type=720,delay=10000", true, 10000},
        {"disk.img,delay=10001", false, 0},
        {"disk.img,delay=", false, 0},
        {"disk.img,delay=-5", false, 0},
        {"disk.img,delay=1s", false, 0},
    };
    for (const Case& c : cases) {
        // Fresh options for each case, so that a delay parsed earlier cannot pass for this one's.
        SimulatedDriveOptions options;
        EXPECT_EQ(parseSimulatedDevice(c.text, options), c.accepted) << c.text;
        // After a refusal the contents of options are not checked.
        if (c.accepted) {
            EXPECT_EQ(options.delayMilliseconds, c.delay) << c.text;
        }
    }
}

TEST(SimulatedDelayTest, EveryTrackCallTakesTheDelay) {
    ScratchFolder folder;
    std::string path = folder.file("disk.img");
    // 80 tracks of 2 sides with 9 sectors of 512 bytes make 737280 bytes, the size that type=720
    // stands for.
    writeHostFile(path, std::vector<uint8_t>(737280, 0xE5));
    SimulatedDriveOptions options;
    ASSERT_TRUE(parseSimulatedDevice(path + ",type=720,delay=25", options));
    auto drive = SimulatedFloppyDriver::open(options, driveAccessRead | driveAccessWrite);
    ASSERT_TRUE(drive);
    std::vector<uint8_t> track(9 * 512);
    // The first medium is only a starting value; the loop puts the one of the image's size in its
    // place.
    DiskGeometry medium = allMedia().front();
    for (const DiskGeometry& m : allMedia())
        if (mediumBytes(m) == 737280) medium = m;

    using Clock = std::chrono::steady_clock;
    // The call must also succeed, as a quick failure would say nothing about the delay. The cast
    // drops fractions, so 24.9 ms counts as 24 and fails the check for 25.
    auto takes = [](auto call) {
        Clock::time_point start = Clock::now();
        bool done = call();
        EXPECT_TRUE(done);
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    };
    EXPECT_GE(takes([&] { return drive->read(0, track.data(), 4608); }).count(), 25);
    EXPECT_GE(takes([&] { return drive->write(4608, track.data(), 4608); }).count(), 25);
    EXPECT_GE(takes([&] { return drive->formatTrack(medium, 1, 0); }).count(), 25);
}

} // namespace
