// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DOS dates and times, as directory entries hold them, are local time:
//   date = (year - 1980) * 512 + month * 32 + day
//   time = hours * 2048 + minutes * 32 + seconds / 2

#include <cstdint>
#include <ctime>

struct DosDateTime {
    int year, month, day, hour, minute, second;
};

DosDateTime decodeDosDateTime(uint16_t date, uint16_t time);
// The moment a DOS date and time stand for, in local time; -1 when it is no valid date.
time_t dosDateTimeToTime(uint16_t date, uint16_t time);
// A moment as a DOS date and time in local time; moments before 1980 give 1980-01-01
// 00:00:00 and after 2107 the last representable one.
void timeToDosDateTime(time_t moment, uint16_t& date, uint16_t& time);
