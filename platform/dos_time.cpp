// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dos_time.h"

DosDateTime decodeDosDateTime(uint16_t date, uint16_t time) {
    return {1980 + (date >> 9), (date >> 5) & 15, date & 31,
            time >> 11,         (time >> 5) & 63, (time & 31) * 2};
}

namespace {

time_t convertDosDateTime(uint16_t date, uint16_t time) {
    DosDateTime d = decodeDosDateTime(date, time);
    if (d.month < 1 || d.month > 12 || d.day < 1) return -1;
    struct tm parts = {};
    parts.tm_year = d.year - 1900;
    parts.tm_mon = d.month - 1;
    parts.tm_mday = d.day;
    parts.tm_hour = d.hour;
    parts.tm_min = d.minute;
    parts.tm_sec = d.second;
    parts.tm_isdst = -1; // let the C library decide whether summer time applies
    return mktime(&parts);
}

} // namespace

time_t dosDateTimeToTime(uint16_t date, uint16_t time) {
    // Files copied together share their time, and the C library's conversion is costly
    // (it consults the time zone each time): the last answer is kept for the next file.
    // The process's time zone does not change while it runs.
    thread_local uint32_t lastStamp = UINT32_MAX;
    thread_local time_t lastMoment = -1;
    uint32_t stamp = uint32_t(date) << 16 | time;
    if (stamp == lastStamp) return lastMoment;
    lastMoment = convertDosDateTime(date, time);
    lastStamp = stamp;
    return lastMoment;
}

void timeToDosDateTime(time_t moment, uint16_t& date, uint16_t& time) {
    struct tm parts = {};
    if (!localtime_r(&moment, &parts) || parts.tm_year < 80) {
        date = (0 << 9) | (1 << 5) | 1;
        time = 0;
        return;
    }
    if (parts.tm_year > 207) {
        date = uint16_t((127 << 9) | (12 << 5) | 31);
        time = uint16_t((23 << 11) | (59 << 5) | 29);
        return;
    }
    date = uint16_t(((parts.tm_year - 80) << 9) | ((parts.tm_mon + 1) << 5) | parts.tm_mday);
    time = uint16_t((parts.tm_hour << 11) | (parts.tm_min << 5) | (parts.tm_sec / 2));
}
