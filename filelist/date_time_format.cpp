// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/date_time_format.h"

#include "platform/ini_profile.h"

#include <QLocale>
#include <cstdio>

namespace {

// Turns packed DOS date and time words into text and supplies the four strings that steer the
// layout. The loader first builds a full set from the system locale, then passes each value as the
// default of its ini look-up. The two formatters read only their arguments, so one loaded set can
// serve many entries.
constexpr const char* intlFile = "win.ini";
constexpr const char* intlSection = "Intl";

std::string twoDigits(unsigned first, unsigned second, unsigned third) {
    char text[64];
    std::snprintf(text, sizeof text, "%02u/%02u/%02u", first, second, third);
    return text;
}

// The 12-hour clock shows "a" or "AP" (any case) in Qt's time formats.
bool usesTwelveHourClock(const QString& timeFormat) {
    return timeFormat.contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

} // namespace

std::string formatDosDate(uint16_t date, const IntlFormats& formats) {
    // The day sits in bits 0 to 4, the month in bits 5 to 8 and the years since 1980 above them.
    // 0x2C4F holds day 15, month 2 and year 22: (22 + 80) % 100 is 2, so 2002 shows as "02".
    unsigned day = date & 0x1F;
    unsigned month = (date >> 5) & 0x0F;
    unsigned year = ((date >> 9) + 80) % 100;
    // An empty format gives 0, which matches neither letter and so falls to day/month/year.
    char order = formats.sShortDate.empty() ? 0 : formats.sShortDate[0];
    if (order == 'M' || order == 'm') return twoDigits(month, day, year);
    if (order == 'Y' || order == 'y') return twoDigits(year, month, day);
    return twoDigits(day, month, year);
}

std::string formatDosTime(uint16_t time, const IntlFormats& formats) {
    unsigned hour = time >> 11;
    unsigned minute = (time >> 5) & 0x3F;
    // Five bits hold the seconds in steps of two: a stored 29 shows as 58.
    unsigned second = 2 * (time & 0x1F);
    char text[64];
    if (!formats.iTime.empty() && formats.iTime[0] == '0') {
        // Midnight shows as 00 and noon as 12.
        unsigned shown = hour <= 12 ? hour : hour - 12;
        // Noon already takes s2359, so 13:05:00 gives "01:05:00 " and that text. snprintf cuts a
        // suffix that overruns the buffer.
        const std::string& suffix = hour < 12 ? formats.s1159 : formats.s2359;
        std::snprintf(text, sizeof text, "%02u:%02u:%02u %s", shown, minute, second,
                      suffix.c_str());
    } else {
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", hour, minute, second);
    }
    return text;
}

IntlFormats localeIntlFormats() {
    QLocale locale = QLocale::system();
    IntlFormats formats;
    formats.s1159 = locale.amText().toStdString();
    formats.s2359 = locale.pmText().toStdString();
    // One character: "0" for the 12-hour clock, "1" for 24 hours.
    formats.iTime.assign(1,
                         usesTwelveHourClock(locale.timeFormat(QLocale::ShortFormat)) ? '0' : '1');
    formats.sShortDate = locale.dateFormat(QLocale::ShortFormat).toStdString();
    return formats;
}

IntlFormats loadIntlFormats() {
    IntlFormats fallback = localeIntlFormats();
    IntlFormats formats;
    formats.s1159 = getPrivateProfileString(intlSection, "s1159", fallback.s1159, intlFile);
    formats.s2359 = getPrivateProfileString(intlSection, "s2359", fallback.s2359, intlFile);
    formats.iTime = getPrivateProfileString(intlSection, "iTime", fallback.iTime, intlFile);
    formats.sShortDate =
        getPrivateProfileString(intlSection, "sShortDate", fallback.sShortDate, intlFile);
    return formats;
}
