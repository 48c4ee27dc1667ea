// SPDX-License-Identifier: GPL-3.0-or-later
// Why a drive fails, told from what the system says: the open's errno with the device's
// group and mounts, and the floppy driver's answers after a failed transfer.

#include "floppy/drive_open_failure.h"
#include "floppy/linux_floppy_driver.h"
#include "floppy_test_support.h"
#include "platform/host_file.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Runs a table of errno values and device facts through driveOpenFailure and checks both the
// failure kind and the exact detail text. The facts are passed in as arguments, so these cases
// need no drive, group or mount on the host.
TEST(DriveOpenFailure, EachErrorNamesItsCause) {
    // Left at its defaults, this stands for a device with no group or mount to report. EACCES then
    // yields a bare "permission denied", and EBUSY blames another program.
    DriveOpenFacts none;
    DriveOpenFacts outsider;
    outsider.group = "floppy";
    // The copies are taken after the group name is set, so all three users share "floppy" and
    // differ only in their flags. Being listed in the group without being in it selects the advice
    // to log in again.
    DriveOpenFacts addedLately = outsider;
    addedLately.groupListsUser = true;
    DriveOpenFacts member = outsider;
    member.userInGroup = true;
    DriveOpenFacts mounted;
    mounted.mountPoint = "/mnt";
    const struct {
        const char* what;
        int error;
        DriveOpenFacts facts;
        Failure failure;
        const char* words;
    } cases[] = {
        {"no device node", ENOENT, none, Failure::driveNotOpened, "no such device"},
        {"no drive behind the node", ENXIO, none, Failure::driveNotOpened, "no such device"},
        {"no driver", ENODEV, none, Failure::driveNotOpened, "no such device"},
        {"not in the group", EACCES, outsider, Failure::driveNotOpened,
         "permission denied (the user is not in the floppy group)"},
        {"added since logging in", EACCES, addedLately, Failure::driveNotOpened,
         "permission denied (the user was added to the floppy group after logging in: log in "
         "again)"},
        {"in the group, still refused", EPERM, member, Failure::driveNotOpened,
         "permission denied"},
        {"no group that opens it", EACCES, none, Failure::driveNotOpened, "permission denied"},
        {"mounted", EBUSY, mounted, Failure::driveNotOpened, "busy: mounted on /mnt"},
        {"held by another program", EBUSY, none, Failure::driveNotOpened,
         "busy: another program has it open"},
        {"no medium", ENOMEDIUM, none, Failure::noDisk, ""},
        {"anything else", EIO, none, Failure::driveNotOpened, "Input/output error"},
    };
    for (const auto& c : cases) {
        Result cause = driveOpenFailure(c.error, c.facts);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's
        // label tells which one failed.
        EXPECT_EQ(cause.failure, c.failure) << c.what;
        EXPECT_EQ(cause.detail, c.words) << c.what;
    }
}

TEST(FloppyFailureCause, AnUnreadableDiskIsNotAnEmptyDrive) {
    // The last three arguments are adjacent bools (changed, writable, formatKnown), so a swapped
    // pair would still compile. stateKnown is set for each row; the unknown state is built
    // separately at the end.
    auto facts = [](bool writing, int error, int probeError, bool changed, bool writable,
                    bool formatKnown) {
        FloppyFailureFacts f;
        f.writing = writing;
        f.error = error;
        f.probeError = probeError;
        f.stateKnown = true;
        f.diskChanged = changed;
        f.writable = writable;
        f.formatKnown = formatKnown;
        return f;
    };
    // ENXIO from the probe means noDisk only with diskChanged set; otherwise it means
    // notFormatted, even on a write to an unwritable disk. With a probe error of 0, EIO on a write
    // to an unwritable disk gives writeProtected, while a read with the same flags gives
    // mediumError. EROFS gives writeProtected although writable is true.
    const struct {
        const char* what;
        FloppyFailureFacts facts;
        Failure failure;
    } cases[] = {
        {"door open, no disk", facts(false, EIO, ENXIO, true, true, false), Failure::noDisk},
        {"blank disk: no layout found", facts(false, EIO, ENXIO, false, true, false),
         Failure::notFormatted},
        {"blank disk, on a write", facts(true, EIO, ENXIO, false, false, false),
         Failure::notFormatted},
        {"protected disk", facts(true, EIO, 0, false, false, true), Failure::writeProtected},
        {"protected, told by the write", facts(true, EROFS, 0, false, true, true),
         Failure::writeProtected},
        {"a read of a protected disk", facts(false, EIO, 0, false, false, true),
         Failure::mediumError},
        {"no geometry known", facts(false, EIO, 0, false, true, false), Failure::notFormatted},
        {"a bad sector", facts(false, EIO, 0, false, true, true), Failure::mediumError},
        {"another error", facts(false, EINVAL, 0, false, true, true), Failure::driveFailed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(floppyFailureCause(c.facts).failure, c.failure) << c.what;

    // A drive whose state can't be read is taken for empty, as before it was looked at.
    FloppyFailureFacts unknown;
    // Only the probe error is set, and stateKnown keeps its default. The same ENXIO counted as
    // notFormatted above, where the state was known and the disk unchanged.
    unknown.probeError = ENXIO;
    EXPECT_EQ(floppyFailureCause(unknown).failure, Failure::noDisk);
}

// A mounted block device (a loop device over a floppy-sized file system) is busy for the
// exclusive open every transfer makes, and the message names where it is mounted. Needs
// root and loop devices; skipped without them.
TEST(DriveOpenFailure, AMountedDeviceIsBusyWithItsMountPoint) {
    ScratchFolder folder;
    std::string image = folder.file("disk.img");
    std::string mountPoint = folder.file("mnt");
    ASSERT_EQ(runCommand("mkdir " + shellQuote(mountPoint)), 0);
    // Any file system the kernel mounts will do; FAT needs a module that may be missing.
    const std::string makers[] = {"mkfs.ext2 -q -F", "mkfs.fat"};
    std::string device;
    bool mounted = false;
    for (const std::string& maker : makers) {
        // 1474560 bytes is 2 sides x 80 tracks x 18 sectors x 512 bytes. Removing the image first
        // gives each maker a file of zeros, since truncate alone would keep what the previous one
        // wrote.
        runCommand("rm -f " + shellQuote(image) + " && truncate -s 1474560 " + shellQuote(image));
        if (runCommand(maker + " " + shellQuote(image) + " >/dev/null 2>&1") != 0) continue;
        if (runCommand("losetup -f --show " + shellQuote(image) + " 2>/dev/null", &device) != 0)
            GTEST_SKIP() << "no loop devices here";
        // losetup ends its output with a newline, which would split the shell commands below and
        // spoil the expected message: "/dev/loop0\n" becomes "/dev/loop0".
        device = device.substr(0, device.find('\n'));
        mounted =
            runCommand("mount " + device + " " + shellQuote(mountPoint) + " 2>/dev/null") == 0;
        if (mounted) break;
        // Detached before the next maker is tried, as the next round attaches a device of its own.
        runCommand("losetup -d " + device);
    }
    if (!mounted) GTEST_SKIP() << "can't mount here";
    std::string output;
    // The scratch configuration folder keeps the user's own settings out of the run, and 2>&1 puts
    // the error message into the captured output.
    int status = runCommand("XDG_CONFIG_HOME=" + shellQuote(folder.path()) + " " +
                                QUORVANE_CLI_PATH + " read --drive " + device + " " +
                                shellQuote(folder.file("out.img")) + " 2>&1",
                            &output);
    // Unmounting comes before detaching because the mounted file system still uses the loop
    // device. Both come before the checks, which need only the saved status and output.
    runCommand("umount " + shellQuote(mountPoint));
    runCommand("losetup -d " + device);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("drive A: (" + device + ") cannot be opened: busy: mounted on " +
                          mountPoint + "\n"),
              std::string::npos)
        << output;
    // A read refused at the open must not leave an output image behind, not even an empty one.
    EXPECT_FALSE(hostFileExists(folder.file("out.img")));
}

} // namespace
