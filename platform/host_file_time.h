// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File times between the host and DOS directory entries. DOS dates and times are local
// time with two-second steps; Linux keeps no creation time, so only the last-write time
// of a host file is ever set.

#include <cstdint>
#include <string>

// Gives an existing host file the DOS date and time as its last-write time and keeps its
// last-access time. A symbolic link is not followed. A date that stands for no real day
// (0, as many disks hold) leaves the file's time as it is: there is nothing to set. 1 on
// success, 0 when the host refused to set the time (errno says why).
uint32_t setHostFileTime(const std::string& path, uint16_t date, uint16_t time);
// The same for a file already open.
uint32_t setHostFileTime(int fileDescriptor, uint16_t date, uint16_t time);
// The current local date and time in DOS form.
void dosDateTimeNow(uint16_t& date, uint16_t& time);
