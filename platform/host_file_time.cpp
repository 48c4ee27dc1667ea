// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host_file_time.h"

#include "platform/dos_time.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The access time stays; the modification time comes from the DOS date and time.
bool timesFromDos(uint16_t date, uint16_t time, struct timespec times[2]) {
    time_t moment = dosDateTimeToTime(date, time);
    // -1 can't be a real result here, since DOS dates start in 1980, after the Unix epoch.
    if (moment == time_t(-1)) return false;
    times[0].tv_sec = 0;
    // With UTIME_OMIT the zero seconds above are ignored; without it the access time would become
    // 1970.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = moment;
    times[1].tv_nsec = 0;
    return true;
}

} // namespace

uint32_t setHostFileTime(const std::string& path, uint16_t date, uint16_t time) {
    struct timespec times[2];
    if (!timesFromDos(date, time, times)) return 1;
    // A link at the path gets the time itself; its target stays untouched.
    return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 1 : 0;
}

uint32_t setHostFileTime(int fileDescriptor, uint16_t date, uint16_t time) {
    struct timespec times[2];
    if (!timesFromDos(date, time, times)) return 1;
    return futimens(fileDescriptor, times) == 0 ? 1 : 0;
}

void dosDateTimeNow(uint16_t& date, uint16_t& time) {
    // One clock reading gives both values, so they can't straddle midnight.
    timeToDosDateTime(std::time(nullptr), date, time);
}
