// SPDX-License-Identifier: GPL-3.0-or-later
// A new image boots on a PC BIOS (SeaBIOS in QEMU) and its boot program prints both
// lines of its message.

#include "test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(Boot, NewImageShowsItsMessage) {
    if (runCommand("command -v qemu-system-i386 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "qemu-system-i386 is not installed";
    std::string bootText = std::string(QUORVANE_SOURCE_DIR) + "/tests/vm/boot-text.sh";
    ScratchFolder scratch;
    std::string image = scratch.file("boot.img");
    ASSERT_EQ(runCli("new " + shellQuote(image)), 0);
    std::string screen;
    // The wait ends as soon as the text shows; its limit is for a boot that hangs, and a
    // BIOS boot that takes two seconds alone takes many times that on a loaded machine.
    int status = runCommand(
        shellQuote(bootText) + " --wait 120 CTRL-ALT-SUP " + shellQuote(image) + " 2>&1", &screen);
    ASSERT_EQ(status, 0) << screen;
    EXPECT_NE(screen.find("Morvel 0.82 from ZANTREK"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Remove this disk and press CTRL-ALT-SUP"), std::string::npos) << screen;
}

} // namespace
