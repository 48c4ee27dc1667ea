// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running commands in the project's small virtual machine (tests/vm/run-in-vm.sh): the
// distribution's kernel under QEMU, with image files of this machine as its floppy drives.

#include "test_support.h"

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

// True where the machine can run; otherwise names what is missing.
inline bool virtualMachineAvailable(std::string& missing) {
    if (runCommand("command -v qemu-system-x86_64 >/dev/null") != 0)
        missing = "QEMU";
    else if (runCommand("ls /boot/vmlinuz-* >/dev/null 2>&1") != 0)
        missing = "a kernel";
    else if (!std::filesystem::exists("/bin/busybox"))
        missing = "busybox";
    else if (runCommand("command -v cpio >/dev/null") != 0)
        missing = "cpio";
    return missing.empty();
}

#define SKIP_WITHOUT_VIRTUAL_MACHINE()                                                             \
    do {                                                                                           \
        std::string missing;                                                                       \
        if (!virtualMachineAvailable(missing)) GTEST_SKIP() << "no " << missing;                   \
    } while (0)

// Runs the shell commands in the machine, with "cli" standing for quorvane-cli and the
// folder shared at /host; options name the drives and extra modules. Returns the exit
// status; output gets the machine's output. The harness's own notes (a second boot, a
// time-out) also go to the test's log, passed or failed. The time-out is for a machine
// that hangs: a run of 20 s on an idle machine takes over 100 s beside a full load, and
// the harness multiplies it by QUORVANE_TIMEOUT_FACTOR.
inline int runInVirtualMachine(const std::string& sharedFolder, const std::string& options,
                               const std::string& commands, std::string& output) {
    std::string harness = std::string(QUORVANE_SOURCE_DIR) + "/tests/vm/run-in-vm.sh";
    std::string cli = QUORVANE_CLI_PATH;
    std::string script = "cli() { " + cli + " \"$@\"; }; " + commands;
    int status = runCommand(
        harness + " --timeout 400 --share " + shellQuote(sharedFolder) +
            " --floppy-timeout-setter " + shellQuote(QUORVANE_SET_FLOPPY_TIMEOUT_PATH) +
            " --file " + shellQuote(cli) + " " + options + " " + shellQuote(script) + " 2>&1",
        &output);
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (size_t note = line.find("run-in-vm: "); note != std::string::npos)
            std::cerr << line.substr(note) << "\n";
    return status;
}
