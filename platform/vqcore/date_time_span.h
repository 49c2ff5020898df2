#pragma once

#include <cstdint>

#include "vqcore/vq_string.h"

// A length of time in minutes, the unit of date differences.
class date_time_span {
public:
    constexpr date_time_span() noexcept = default;
    constexpr explicit date_time_span(std::int32_t minutes) noexcept : m_nMinutes(minutes) {}
    date_time_span(int days, int hours, int minutes) noexcept;

    std::int32_t GetData() const noexcept { return m_nMinutes; }
    void SetData(std::int32_t minutes) noexcept { m_nMinutes = minutes; }
    // The span as a whole number (its minutes).
    long GetLong() const noexcept { return m_nMinutes; }
    // Whole days, then the hours and minutes left over; all negative for a negative span.
    int GetDays() const noexcept { return m_nMinutes / (24 * 60); }
    int GetHours() const noexcept { return m_nMinutes / 60 % 24; }
    int GetMinutes() const noexcept { return m_nMinutes % 60; }

    date_time_span& operator+=(date_time_span b) noexcept {
        m_nMinutes += b.m_nMinutes;
        return *this;
    }
    date_time_span& operator-=(date_time_span b) noexcept {
        m_nMinutes -= b.m_nMinutes;
        return *this;
    }
    friend date_time_span operator+(date_time_span a, date_time_span b) noexcept { return a += b; }
    friend date_time_span operator-(date_time_span a, date_time_span b) noexcept { return a -= b; }
    friend bool operator==(date_time_span a, date_time_span b) noexcept = default;
    friend auto operator<=>(date_time_span a, date_time_span b) noexcept = default;

    // "2 days 3 hours 15 minutes" in the current language; "0 minutes" for an empty span.
    vq_string GetFormattedSpan() const;
    // Reads what GetFormattedSpan writes in the current language or in English, also the short
    // forms "2d 3h 15m" and a plain number of minutes. Answers false (span unchanged) otherwise.
    bool SetFromString(const char* text);

    // The language of span texts by its name ("English", "Italian", "Italiano"...); unknown names
    // fall back to English. Answers false for an unknown name.
    static bool SetLanguage(const char* language);
    static vq_string GetLanguage();

private:
    std::int32_t m_nMinutes = 0;
};
