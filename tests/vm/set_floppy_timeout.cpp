// SPDX-License-Identifier: GPL-3.0-or-later
// Sets the Linux floppy driver's command time-out of drives, in clock ticks of the kernel.
// Run by tests/vm/run-in-vm.sh inside the test machine, whose clock is the host's: a host
// that leaves QEMU no processor for three seconds makes the driver's time-out (three
// seconds) end a command the emulated controller had finished at once, and the transfer
// fails. A longer time-out only makes a drive that hangs take longer to fail.
//
// usage: set-floppy-timeout TICKS DEVICE...

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fd.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    char* end = nullptr;
    unsigned long ticks = argc > 2 ? std::strtoul(argv[1], &end, 10) : 0;
    if (argc < 3 || ticks == 0 || *end != '\0') {
        std::fprintf(stderr, "usage: set-floppy-timeout TICKS DEVICE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        // O_NONBLOCK opens a drive without a disk too.
        int fd = open(argv[i], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        floppy_drive_params params;
        bool set = fd >= 0 && ioctl(fd, FDGETDRVPRM, &params) == 0 &&
                   ((params.timeout = ticks), ioctl(fd, FDSETDRVPRM, &params) == 0);
        if (!set) {
            std::fprintf(stderr, "set-floppy-timeout: %s: %s\n", argv[i], std::strerror(errno));
            status = 1;
        }
        if (fd >= 0) close(fd);
    }
    return status;
}
