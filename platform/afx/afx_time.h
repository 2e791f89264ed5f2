// The framework's time value: a calendar time of the run time (seconds since 1 January 1970 UTC,
// 32-bit), with its parts read and made in local time. File status records carry their times in
// it, and DOS packed dates and times convert to and from it.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/kernel/crt_misc.h"

class CTime {
public:
    // The run time's clock, now.
    static CTime GetCurrentTime();

    CTime() = default;
    CTime(crt::time_t time) : m_time(time) {}  // NOLINT: converts as the framework's does
    // A local date and time; month 1-12, day 1-31.
    CTime(int year, int month, int day, int hour, int minute, int second);
    // A DOS packed date ((year - 1980) << 9 | month << 5 | day) and time
    // (hour << 11 | minute << 5 | second / 2), local.
    CTime(WORD dosDate, WORD dosTime);

    crt::time_t GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    // 1 Sunday to 7 Saturday.
    int GetDayOfWeek() const;

    // The DOS packed form of the local time; years before 1980 give 1 January 1980, 0:00.
    WORD GetDosDate() const;
    WORD GetDosTime() const;

    bool operator==(const CTime& other) const { return m_time == other.m_time; }
    bool operator!=(const CTime& other) const { return m_time != other.m_time; }
    bool operator<(const CTime& other) const { return m_time < other.m_time; }
    bool operator>(const CTime& other) const { return m_time > other.m_time; }
    bool operator<=(const CTime& other) const { return m_time <= other.m_time; }
    bool operator>=(const CTime& other) const { return m_time >= other.m_time; }

private:
    crt::time_t m_time = 0;
};
