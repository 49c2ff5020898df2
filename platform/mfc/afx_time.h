// Calendar time in seconds (local time for the broken-down parts) and spans between times.
#pragma once

#include "mfc/afx_string.h"

#include <ctime>

class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(time_t seconds) : m_span(seconds) {}
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

    LONG GetDays() const { return static_cast<LONG>(m_span / 86400); }
    LONG GetTotalHours() const { return static_cast<LONG>(m_span / 3600); }
    int GetHours() const { return static_cast<int>(GetTotalHours() - GetDays() * 24); }
    LONG GetTotalMinutes() const { return static_cast<LONG>(m_span / 60); }
    int GetMinutes() const { return static_cast<int>(GetTotalMinutes() - GetTotalHours() * 60); }
    time_t GetTotalSeconds() const { return m_span; }
    int GetSeconds() const { return static_cast<int>(m_span - static_cast<time_t>(GetTotalMinutes()) * 60); }

    CTimeSpan operator+(CTimeSpan s) const { return CTimeSpan(m_span + s.m_span); }
    CTimeSpan operator-(CTimeSpan s) const { return CTimeSpan(m_span - s.m_span); }
    CTimeSpan& operator+=(CTimeSpan s) {
        m_span += s.m_span;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan s) {
        m_span -= s.m_span;
        return *this;
    }
    auto operator<=>(const CTimeSpan&) const = default;

private:
    time_t m_span = 0;
};

class CTime {
public:
    CTime() = default;
    CTime(time_t time) : m_time(time) {}
    // Local time; nDST < 0 lets the time zone rules decide. An impossible date gives the time -1.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    explicit CTime(const SYSTEMTIME& st, int nDST = -1);
    explicit CTime(const FILETIME& ft, int nDST = -1);

    static CTime GetCurrentTime();

    time_t GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    // 1 = Sunday ... 7 = Saturday.
    int GetDayOfWeek() const;
    BOOL GetAsSystemTime(SYSTEMTIME& st) const;

    // strftime patterns over local time and over UTC.
    CString Format(LPCTSTR pFormat) const;
    CString FormatGmt(LPCTSTR pFormat) const;

    CTimeSpan operator-(CTime t) const { return CTimeSpan(m_time - t.m_time); }
    CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTotalSeconds()); }
    CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTotalSeconds()); }
    CTime& operator+=(CTimeSpan s) {
        m_time += s.GetTotalSeconds();
        return *this;
    }
    CTime& operator-=(CTimeSpan s) {
        m_time -= s.GetTotalSeconds();
        return *this;
    }
    auto operator<=>(const CTime&) const = default;

private:
    std::tm local() const;

    time_t m_time = 0;
};
