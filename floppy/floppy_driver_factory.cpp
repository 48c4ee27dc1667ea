/*
 * Picks the back end from the device string's prefix alone and hands the access mask on unchanged.
 */
#include "floppy/floppy_driver.h"

#include "floppy/linux_floppy_driver.h"
#include "floppy/simulated_floppy_driver.h"

std::unique_ptr<FloppyDriver> openFloppyDriver(const std::string& device, uint32_t access) {
    if (device.empty()) return nullptr;
    static const std::string simulatedPrefix = "sim:";
    if (device.compare(0, simulatedPrefix.size(), simulatedPrefix) == 0) {
        SimulatedDriveOptions options;
        // A string refused here gives null and is not tried as a device path.
        if (!parseSimulatedDevice(device.substr(simulatedPrefix.size()), options)) return nullptr;
        return SimulatedFloppyDriver::open(options, access);
    }
    return openLinuxFloppyDriver(device, access);
}
