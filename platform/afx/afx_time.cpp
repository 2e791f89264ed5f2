// The framework's time value over the run time's 32-bit calendar time (see afx_time.h). Local
// time is the host's time zone.
#include "platform/afx/afx_time.h"

#include <ctime>

namespace {

// Converts between a 32-bit count of seconds and local calendar parts. Only the seconds are
// stored: a getter breaks them down afresh through localtime_r, and the constructors from parts go
// the other way through mktime. The C structure counts years from 1900 and months from 0, so each
// direction shifts them.
std::tm Local(crt::time_t t) {
    std::tm tm{};
    const std::time_t host = t;
    ::localtime_r(&host, &tm);
    return tm;
}

crt::time_t MakeLocal(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime work out whether summer time applies on that date; a fixed 0 would put summer
    // times an hour off.
    tm.tm_isdst = -1;
    return static_cast<crt::time_t>(std::mktime(&tm));
}

}  // namespace

CTime CTime::GetCurrentTime() {
    return CTime(crt::time(nullptr));
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second)
    : m_time(MakeLocal(year, month, day, hour, minute, second)) {}

// For example, dosDate 0x2821 gives 20 + 1980 = 2000, month 1, day 1.
CTime::CTime(WORD dosDate, WORD dosTime)
    : m_time(MakeLocal(((dosDate >> 9) & 0x7F) + 1980, (dosDate >> 5) & 0x0F, dosDate & 0x1F,
                       (dosTime >> 11) & 0x1F, (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2)) {}

int CTime::GetYear() const {
    return Local(m_time).tm_year + 1900;
}
int CTime::GetMonth() const {
    return Local(m_time).tm_mon + 1;
}
int CTime::GetDay() const {
    return Local(m_time).tm_mday;
}
int CTime::GetHour() const {
    return Local(m_time).tm_hour;
}
int CTime::GetMinute() const {
    return Local(m_time).tm_min;
}
int CTime::GetSecond() const {
    return Local(m_time).tm_sec;
}
int CTime::GetDayOfWeek() const {
    return Local(m_time).tm_wday + 1;
}

WORD CTime::GetDosDate() const {
    const std::tm tm = Local(m_time);
    if (tm.tm_year < 80) return static_cast<WORD>((1 << 5) | 1);
    return static_cast<WORD>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

WORD CTime::GetDosTime() const {
    const std::tm tm = Local(m_time);
    if (tm.tm_year < 80) return 0;
    // Seconds are halved to fit five bits, so 59 is stored as 29 and reads back as 58.
    return static_cast<WORD>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}
