// SPDX-License-Identifier: GPL-3.0-or-later
#include "floppy/floppy_driver.h"

#include "floppy/linux_floppy_driver.h"
#include "floppy/simulated_floppy_driver.h"

// Chooses the back end from the device string: an empty string fails at once, text starting with
// "sim:" is parsed into options for a simulated drive, and anything else goes to the Linux driver
// as a path. Whichever branch fails leaves its reason in one local, copied out at the end.
std::unique_ptr<FloppyDriver> openFloppyDriver(const std::string& device, uint32_t access,
                                               Result* whyNot) {
    // The back ends write here because whyNot may be null and openLinuxFloppyDriver stores through
    // its pointer unchecked.
    Result cause;
    std::unique_ptr<FloppyDriver> driver;
    static const std::string simulatedPrefix = "sim:";
    if (device.empty()) {
        cause = Result(Failure::driveNotOpened, "no device is set for it");
    } else if (device.compare(0, simulatedPrefix.size(), simulatedPrefix) == 0) {
        SimulatedDriveOptions options;
        if (parseSimulatedDevice(device.substr(simulatedPrefix.size()), options))
            driver = SimulatedFloppyDriver::open(options, access, &cause);
        else
            cause = Result(Failure::driveNotOpened,
                           "a simulated drive is sim:FILE with options among type=, standard, "
                           "nodisk, protect, unformatted, badread=, badwrite=, removeafter=, "
                           "losewrites and delay=");
    } else {
        driver = openLinuxFloppyDriver(device, access, &cause);
    }
    if (!driver && whyNot) *whyNot = cause;
    return driver;
}
