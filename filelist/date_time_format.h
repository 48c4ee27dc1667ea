// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dates and times of the file list in the user's formats. The four values follow the
// old [Intl] keys: an optional win.ini in the configuration folder wins, and every value
// it lacks comes from the user's locale.

#include <cstdint>
#include <string>

struct IntlFormats {
    std::string s1159;      // text after a morning time in the 12-hour form
    std::string s2359;      // text after an afternoon time
    std::string iTime;      // "0" selects the 12-hour form
    std::string sShortDate; // only its first character decides the order
};

// "%02/%02/%02" with the order the first character of sShortDate asks for: M or m gives
// month/day/year, Y or y year/month/day, anything else day/month/year.
std::string formatDosDate(uint16_t date, const IntlFormats& formats);
// "hh:mm:ss", or with iTime "0" the 12-hour form followed by s1159 or s2359.
std::string formatDosTime(uint16_t time, const IntlFormats& formats);

// The formats of the user's locale (LC_TIME and its kin).
IntlFormats localeIntlFormats();
// The [Intl] section of win.ini in the configuration folder over the locale's formats.
IntlFormats loadIntlFormats();
