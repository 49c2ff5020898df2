// Date and time as a count of days since 30 December 1899 (the fraction is the time of day).
#pragma once

#include "mfc/afx_string.h"

#include <ctime>

using DATE = double;

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    COleDateTime(DATE dtSrc) : m_dt(dtSrc) {}
    COleDateTime(time_t timeSrc);
    COleDateTime(const SYSTEMTIME& systimeSrc);
    COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);

    static COleDateTime GetCurrentTime();

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    operator DATE() const { return m_dt; }

    // 0 on success; otherwise 1, and the value becomes invalid (years 100 to 9999 are representable).
    int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
    int SetDate(int nYear, int nMonth, int nDay) { return SetDateTime(nYear, nMonth, nDay, 0, 0, 0); }
    int SetTime(int nHour, int nMin, int nSec) { return SetDateTime(1899, 12, 30, nHour, nMin, nSec); }

    // The parts of a valid value, to the nearest second; -1 when the value is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    // 1 = Sunday ... 7 = Saturday.
    int GetDayOfWeek() const;
    int GetDayOfYear() const;

    // Locale short date and time; the date alone at midnight, the time alone on day 0.
    // dwFlags: 0x1 time only, 0x2 date only.
    CString Format(DWORD dwFlags = 0, DWORD lcid = 0x0400) const;
    // strftime pattern.
    CString Format(LPCTSTR lpszFormat) const;

    bool operator==(const COleDateTime& o) const { return m_status == o.m_status && m_dt == o.m_dt; }
    bool operator!=(const COleDateTime& o) const { return !(*this == o); }
    bool operator<(const COleDateTime& o) const { return m_dt < o.m_dt; }
    bool operator>(const COleDateTime& o) const { return m_dt > o.m_dt; }
    bool operator<=(const COleDateTime& o) const { return m_dt <= o.m_dt; }
    bool operator>=(const COleDateTime& o) const { return m_dt >= o.m_dt; }

    DATE m_dt = 0.0;
    DateTimeStatus m_status = valid;

private:
    bool parts(std::tm& tm) const;
};
