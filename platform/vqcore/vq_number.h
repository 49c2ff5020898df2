#pragma once

#include <compare>
#include <cstdint>

#include "vqcore/vq_string.h"

// The locale's number and currency formats as the conversions of one thread see them. Each thread
// has its own record, made on first use from the process-wide settings that the format setters of
// vq_number change.
struct Number_formats {
    char number_thousands = ',';
    char number_decimal = '.';
    int number_group = 3;
    int number_digits = 2;
    char currency_thousands = ',';
    char currency_decimal = '.';
    int currency_group = 3;
    int currency_digits = 2;
    int format_mode = 0;
    // Patterns in the neutral notation ('#', '0', ',' for grouping, '.' for the decimal point).
    vq_string default_format;
    vq_string default_number_format;
    vq_string default_currency_format;
    vq_string format_string; // set by SetFormatString, empty when none
    vq_string ctrl_format;   // set by SetCtrlFormatStr

    // The calling thread's record.
    static Number_formats& current();
    // True once the calling thread's record exists.
    static bool exists_for_thread();
};

// What the user interface formats numbers with: the decimal and grouping symbols and the three
// default patterns.
struct UI_formats {
    vq_string decimal_symbol;
    vq_string default_format;
    vq_string default_number_format;
    vq_string default_currency_format;
    vq_string thousands_symbol;

    // Built from the calling thread's Number_formats.
    static UI_formats get_ui_formats();
};

// A decimal number with two decimals, kept exactly as a count of hundredths.
class vq_number {
public:
    static constexpr std::int64_t scale = 100;
    // The largest magnitude in hundredths; every vq_number lies within plus or minus this, so that
    // negation and the ten-thousandths of GetCurrency stay exact.
    static constexpr std::int64_t max_raw = INT64_MAX / scale;

    constexpr vq_number() noexcept = default;
    vq_number(int v) noexcept : m_nValue(static_cast<std::int64_t>(v) * scale) {}
    vq_number(long v);
    // Rounded half away from zero to precision decimals (0 to 2). A value that is not a number or
    // is out of range gives 0.
    explicit vq_number(double v, int precision = 2);
    // Text as read by SetFromString; text that is not a number gives 0.
    explicit vq_number(const char* text);

    // Throws vq_exception 6 (overflow) for a magnitude above max_raw.
    static vq_number FromRaw(std::int64_t hundredths);
    // A currency amount counted in ten-thousandths, rounded to hundredths.
    static vq_number FromCurrency(std::int64_t ten_thousandths) noexcept;

    std::int64_t GetRaw() const noexcept { return m_nValue; }
    std::int64_t GetCurrency() const noexcept { return m_nValue * 100; }
    double GetDouble() const noexcept { return static_cast<double>(m_nValue) / scale; }
    // Truncated toward zero.
    long GetLong() const noexcept { return static_cast<long>(m_nValue / scale); }
    bool IsZero() const noexcept { return m_nValue == 0; }

    // Reads an optionally signed decimal number: blanks around it, the thread's thousands separator
    // between digits and either '.' or the thread's decimal separator are accepted; more than two
    // decimals are rounded. Answers false (and leaves the number as it was) for anything else.
    bool SetFromString(const char* text);

    vq_number operator-() const;
    vq_number& operator+=(const vq_number& b);
    vq_number& operator-=(const vq_number& b);
    vq_number& operator*=(const vq_number& b);
    // Throws variant_error 52 when b is 0.
    vq_number& operator/=(const vq_number& b);
    friend vq_number operator+(vq_number a, const vq_number& b) { return a += b; }
    friend vq_number operator-(vq_number a, const vq_number& b) { return a -= b; }
    friend vq_number operator*(vq_number a, const vq_number& b) { return a *= b; }
    friend vq_number operator/(vq_number a, const vq_number& b) { return a /= b; }
    friend bool operator==(const vq_number& a, const vq_number& b) noexcept = default;
    friend std::strong_ordering operator<=>(const vq_number& a, const vq_number& b) noexcept = default;

    vq_number Abs() const;
    // Rounded half away from zero to 0, 1 or 2 decimals; vq_exception 6 when that leaves the range.
    vq_number Round(int decimals) const;

    // Formats with a pattern such as "#,##0.00" (prefix and suffix text kept); an empty or null
    // pattern uses precision: n >= 0 gives exactly n decimals, -n at most n decimals with trailing
    // zeros dropped. Null or empty symbols take the thread's number format characters.
    vq_string GetFormattedNumber(const char* format, const char* decimal_symbol, int precision, bool grouping,
                                 const char* thousands_symbol = nullptr) const;
    // With the thread's format string, else its default number format.
    vq_string GetFormattedString() const;

    // Locale settings for every thread (and the calling thread's record at once).
    static void SetNumberFormatChars(char thousands, char decimal, int group, int digits);
    static void SetCurrencyFormatChars(char thousands, char decimal, int group, int digits);
    // Rebuilds the three default patterns from the number and currency settings.
    static void PrepareDefaultFormatStr();
    static void SetFormatMode(int mode);
    static void SetFormatString(const char* format);
    static void SetCtrlFormatStr(const char* format);
    static Number_formats& get_number_formats() { return Number_formats::current(); }

private:
    friend class variant; // keeps a number in place, with a raw value beyond the range for "none"
    std::int64_t m_nValue = 0;
};
