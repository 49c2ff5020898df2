#pragma once

#include <compare>
#include <cstdint>

#include "vqcore/vq_string.h"

// A date and time to the minute, kept as one 32-bit count of minutes since 1 January 1900 00:00, so
// differences and additions work directly in minutes. Valid raw values are 0 to 0x7FFFFFFF (the
// charts use bit 31 as a mark). The null date is one raw value (0 unless SetNullDate changes it).
class vq_date {
public:
    static constexpr int first_year = 1900;
    static constexpr int minutes_per_day = 24 * 60;
    static constexpr int format_count = 16;

    vq_date() noexcept : m_nData(m_nNullDate) {}
    // Month from 1. Fields out of their range carry into the next larger one (minute 60 is the next
    // hour, month 13 January of the next year, day 0 the last day of the month before). A result
    // outside the valid range gives the null date.
    vq_date(int year, int month, int day, int hour = 0, int minute = 0);

    static vq_date FromData(std::int32_t raw) noexcept;
    std::int32_t GetData() const noexcept { return m_nData; }
    void SetData(std::int32_t raw) noexcept { m_nData = raw; }

    bool IsNull() const noexcept { return m_nData == m_nNullDate; }
    void SetNull() noexcept { m_nData = m_nNullDate; }
    // As the constructor; answers false (the date unchanged) when the result is out of range.
    bool SetDate(int year, int month, int day, int hour = 0, int minute = 0);

    int GetYear() const noexcept;
    int GetMonth() const noexcept; // 0 to 11
    int GetDay() const noexcept;   // 1 to 31
    int GetHour() const noexcept;
    int GetMinute() const noexcept;
    int GetDayOfWeek() const noexcept; // 0 Sunday to 6 Saturday
    int GetDayOfYear() const noexcept; // 1 to 366
    // The date at 00:00 of the same day.
    vq_date GetDatePart() const noexcept;

    // Calendar additions: a day past the end of the shorter month is clamped to its last day.
    bool AddMonths(int months);
    bool AddYears(int years);

    // Differences and additions count minutes.
    friend int operator-(const vq_date& a, const vq_date& b) noexcept { return a.m_nData - b.m_nData; }
    vq_date operator+(int minutes) const noexcept { return FromData(m_nData + minutes); }
    vq_date operator-(int minutes) const noexcept { return FromData(m_nData - minutes); }
    vq_date& operator+=(int minutes) noexcept {
        m_nData += minutes;
        return *this;
    }
    vq_date& operator-=(int minutes) noexcept {
        m_nData -= minutes;
        return *this;
    }
    friend bool operator==(const vq_date& a, const vq_date& b) noexcept = default;
    friend std::strong_ordering operator<=>(const vq_date& a, const vq_date& b) noexcept = default;

    // The local time, to the minute.
    static vq_date Now();

    static bool IsLeapYear(int year) noexcept;
    static int DaysInMonth(int year, int month0) noexcept;

    // Pattern letters: d dd (day), ddd dddd (day name), M MM (month), MMM MMMM (month name), yy yyyy,
    // H HH h hh (hour; 1-12 only when the pattern has an AM/PM field), n nn (minutes), m mm (minutes
    // right after an hour field, else the month), s ss (seconds, always 0), tt or AM/PM (the AM/PM
    // symbol, t its first letter); text in single quotes is copied. A null or empty format uses the
    // current format. A null date gives the empty text unless bNullAsDate.
    vq_string GetFormattedDate(const char* format = nullptr, bool bNullAsDate = false) const;
    vq_string GetFormattedDate(int format_index) const;
    // As GetFormattedDate for a minute count beyond the 32 bits a date holds (years 1 to 9999, as
    // scripts compute them); never the empty text.
    static vq_string FormatMinutes(std::int64_t minutes, const char* format = nullptr);

    // Reads text written in the pattern's notation; names are matched without regard to case and
    // any separator of the text matches any separator of the pattern. Empty text gives the null
    // date. Answers false, the date unchanged and *error_pos the byte where reading stopped, when the
    // text does not fit the pattern or names no valid date.
    bool ScanByFormat(const char* text, const char* format = nullptr, int* error_pos = nullptr);
    // How a date is typed, for a user told that a text was no date: the pattern (the current one when
    // none is given) with the program's Italian placeholders, and the ISO form that is always read:
    // "gg/mm/aaaa o aaaa-mm-gg".
    static vq_string ExpectedFormHint(const char* format = nullptr);

    // The date format table; the current entry is the default of formatting and reading. Change
    // entries through SetCurrentFormat, which other threads see safely.
    static vq_string m_aFormatsStrings[format_count];
    static void SetCurrentFormat(const char* format, int index);
    static void SetCurrentFormat(int index);
    static int GetCurrentFormatIndex() noexcept;
    static vq_string GetCurrentFormat();
    // The pattern of an entry; -1 the current one.
    static vq_string GetFormatString(int index = -1);

    static void SetNullDate(const vq_date& d) noexcept { m_nNullDate = d.m_nData; }
    static void SetNullDateData(std::int32_t raw) noexcept { m_nNullDate = raw; }
    static std::int32_t GetNullDate() noexcept { return m_nNullDate; }

    // Day 0 is Sunday; months count from 0.
    static void SetDayName(int day, const char* name);
    static void SetAbbrevDayName(int day, const char* name);
    static void SetMonthName(int month0, const char* name);
    static void SetAbbrevMonthName(int month0, const char* name);
    static void SetAMPMSymbols(const char* am, const char* pm);
    static vq_string GetDayName(int day);
    static vq_string GetAbbrevDayName(int day);
    static vq_string GetMonthName(int month0);
    static vq_string GetAbbrevMonthName(int month0);
    static vq_string GetAMSymbol();
    static vq_string GetPMSymbol();
    // 0 Sunday, 1 Monday...
    static void SetFirstDayOfWeek(int day) noexcept;
    static int GetFirstDayOfWeek() noexcept;

private:
    static std::int32_t m_nNullDate;
    std::int32_t m_nData;
};
