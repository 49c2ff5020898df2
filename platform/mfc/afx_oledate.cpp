#include "mfc/afx_oledate.h"

#include <cmath>

namespace {

constexpr double kMinDate = -657434.0;     // 1 January 100
constexpr double kMaxDate = 2958465.99999; // 31 December 9999, end of day

// Days since 1970-01-01 of a proleptic Gregorian date.
long long days_from_civil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civil_from_days(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

const long long kEpoch1899 = days_from_civil(1899, 12, 30);

bool is_leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in_month(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

// Negative dates count whole days backwards but the time forwards: -1.25 is 29 Dec 1899, 06:00.
DATE to_date(long long dayNumber, long long secondsOfDay) {
    const double frac = static_cast<double>(secondsOfDay) / 86400.0;
    return dayNumber >= 0 ? static_cast<double>(dayNumber) + frac : static_cast<double>(dayNumber) - frac;
}

} // namespace

COleDateTime::COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
    SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
}

COleDateTime::COleDateTime(time_t timeSrc) {
    std::tm tm{};
    if (localtime_r(&timeSrc, &tm) == nullptr) {
        m_status = invalid;
        return;
    }
    SetDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

COleDateTime::COleDateTime(const SYSTEMTIME& st) {
    SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

COleDateTime COleDateTime::GetCurrentTime() {
    return COleDateTime(std::time(nullptr));
}

int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
    if (nYear < 100 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1 ||
        nDay > days_in_month(nYear, nMonth) || nHour < 0 || nHour > 23 || nMin < 0 || nMin > 59 || nSec < 0 ||
        nSec > 59) {
        m_dt = 0.0;
        m_status = invalid;
        return 1;
    }
    const long long day =
        days_from_civil(nYear, static_cast<unsigned>(nMonth), static_cast<unsigned>(nDay)) - kEpoch1899;
    m_dt = to_date(day, nHour * 3600LL + nMin * 60LL + nSec);
    m_status = valid;
    return 0;
}

bool COleDateTime::parts(std::tm& tm) const {
    if (m_status != valid || !(m_dt >= kMinDate && m_dt <= kMaxDate))
        return false;
    double whole = std::trunc(m_dt);
    const double frac = std::fabs(m_dt - whole);
    long long day = static_cast<long long>(whole);
    long long secs = std::llround(frac * 86400.0);
    if (secs >= 86400) { // rounding carried into the next day
        secs -= 86400;
        day += m_dt >= 0 ? 1 : -1;
    }
    int y = 0, m = 0, d = 0;
    civil_from_days(day + kEpoch1899, y, m, d);
    tm = std::tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = static_cast<int>(secs / 3600);
    tm.tm_min = static_cast<int>(secs / 60 % 60);
    tm.tm_sec = static_cast<int>(secs % 60);
    const long long wday = (day + kEpoch1899 + 4) % 7; // 1970-01-01 was a Thursday
    tm.tm_wday = static_cast<int>(wday < 0 ? wday + 7 : wday);
    tm.tm_yday = static_cast<int>(day + kEpoch1899 - days_from_civil(y, 1, 1));
    tm.tm_isdst = -1;
    return true;
}

int COleDateTime::GetYear() const {
    std::tm tm;
    return parts(tm) ? tm.tm_year + 1900 : -1;
}
int COleDateTime::GetMonth() const {
    std::tm tm;
    return parts(tm) ? tm.tm_mon + 1 : -1;
}
int COleDateTime::GetDay() const {
    std::tm tm;
    return parts(tm) ? tm.tm_mday : -1;
}
int COleDateTime::GetHour() const {
    std::tm tm;
    return parts(tm) ? tm.tm_hour : -1;
}
int COleDateTime::GetMinute() const {
    std::tm tm;
    return parts(tm) ? tm.tm_min : -1;
}
int COleDateTime::GetSecond() const {
    std::tm tm;
    return parts(tm) ? tm.tm_sec : -1;
}
int COleDateTime::GetDayOfWeek() const {
    std::tm tm;
    return parts(tm) ? tm.tm_wday + 1 : -1;
}
int COleDateTime::GetDayOfYear() const {
    std::tm tm;
    return parts(tm) ? tm.tm_yday + 1 : -1;
}

CString COleDateTime::Format(DWORD dwFlags, DWORD) const {
    if (m_status == null)
        return CString();
    std::tm tm;
    if (!parts(tm))
        return CString();
    const bool midnight = tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0;
    const bool dayZero = tm.tm_year == -1 && tm.tm_mon == 11 && tm.tm_mday == 30;
    bool date = (dwFlags & 0x1) == 0 && !dayZero;
    bool time = (dwFlags & 0x2) == 0 && !midnight;
    if (!date && !time) {
        if (dwFlags & 0x1)
            time = true;
        else
            date = true;
    }
    const char* pattern = date && time ? "%x %X" : (date ? "%x" : "%X");
    return Format(pattern);
}

CString COleDateTime::Format(LPCTSTR lpszFormat) const {
    if (m_status == null)
        return CString();
    std::tm tm;
    if (!parts(tm))
        return CString();
    if (lpszFormat == nullptr || *lpszFormat == '\0')
        return CString();
    char buf[512];
    const size_t n = std::strftime(buf, sizeof buf, lpszFormat, &tm);
    return CString(buf, static_cast<int>(n));
}
