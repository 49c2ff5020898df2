#include "mfc/afx_time.h"

namespace {

// Seconds between 1601-01-01 (the file-time epoch) and 1970-01-01.
constexpr long long kFileTimeEpochOffset = 11644473600LL;

int days_in_month(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// An impossible date is refused rather than rolled over into the next month.
time_t make_local(int y, int mo, int d, int h, int mi, int s, int dst) {
    if (y < 1900 || mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo) || h < 0 || h > 23 || mi < 0 ||
        mi > 59 || s < 0 || s > 59)
        return static_cast<time_t>(-1);
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = dst;
    return std::mktime(&tm);
}

CString format_tm(const std::tm& tm, LPCTSTR pFormat) {
    if (pFormat == nullptr || *pFormat == '\0')
        return CString();
    char buf[512];
    const size_t n = std::strftime(buf, sizeof buf, pFormat, &tm);
    return CString(buf, static_cast<int>(n));
}

} // namespace

CTimeSpan::CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
    : m_span(static_cast<time_t>(lDays) * 86400 + static_cast<time_t>(nHours) * 3600 +
             static_cast<time_t>(nMins) * 60 + nSecs) {}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
    : m_time(make_local(nYear, nMonth, nDay, nHour, nMin, nSec, nDST)) {}

CTime::CTime(const SYSTEMTIME& st, int nDST)
    : m_time(make_local(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST)) {}

CTime::CTime(const FILETIME& ft, int) {
    const unsigned long long ticks =
        (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    m_time = static_cast<time_t>(static_cast<long long>(ticks / 10000000ULL) - kFileTimeEpochOffset);
}

CTime CTime::GetCurrentTime() {
    return CTime(std::time(nullptr));
}

std::tm CTime::local() const {
    std::tm tm{};
    const time_t t = m_time;
    localtime_r(&t, &tm);
    return tm;
}

int CTime::GetYear() const {
    return local().tm_year + 1900;
}
int CTime::GetMonth() const {
    return local().tm_mon + 1;
}
int CTime::GetDay() const {
    return local().tm_mday;
}
int CTime::GetHour() const {
    return local().tm_hour;
}
int CTime::GetMinute() const {
    return local().tm_min;
}
int CTime::GetSecond() const {
    return local().tm_sec;
}
int CTime::GetDayOfWeek() const {
    return local().tm_wday + 1;
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const {
    const std::tm tm = local();
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    st.wMilliseconds = 0;
    return TRUE;
}

CString CTime::Format(LPCTSTR pFormat) const {
    return format_tm(local(), pFormat);
}

CString CTime::FormatGmt(LPCTSTR pFormat) const {
    std::tm tm{};
    const time_t t = m_time;
    gmtime_r(&t, &tm);
    return format_tm(tm, pFormat);
}
