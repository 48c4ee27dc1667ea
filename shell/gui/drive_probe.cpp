#include "shell/gui/drive_probe.h"

#include "platform/host_file.h"
#include "shell/settings.h"

#include <sys/stat.h>

namespace {

uint8_t driveTypes[2] = {0, 0};

// Until the floppy layer answers: a drive exists when its device does (a block device or
// a simulated drive's file), and is taken for a 1.44 MB drive.
uint8_t typeOfDevice(const std::string& device) {
    std::string path = device.rfind("sim:", 0) == 0 ? device.substr(4) : device;
    path = path.substr(0, path.find(','));
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0) return 0;
    return 4;
}

}  // namespace

void probeDrives() {
    for (int drive = 0; drive < 2; ++drive) driveTypes[drive] = typeOfDevice(settings.driveDevice[drive]);
}

uint8_t driveTypeOf(int drive) { return drive >= 0 && drive < 2 ? driveTypes[drive] : 0; }

bool isThreeAndAHalfInchDrive(uint8_t type) { return type == 3 || type == 4; }
