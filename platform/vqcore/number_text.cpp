#include "vqcore/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace number_text {

namespace {

bool blank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// For a number that from_chars found outside the range of a double: whether it is too large (rather
// than too small). Such a number lies hundreds of decades away from 1, so the decade of its first
// significant digit decides.
bool too_large(const char* p, const char* end) noexcept {
    if (p < end && *p == '-')
        ++p;
    long long integer_digits = 0;
    long long leading_zeros = 0; // after the point, while no significant digit was seen
    bool significant = false;
    bool point = false;
    for (; p < end; ++p) {
        if (*p == '.') {
            point = true;
        } else if (*p >= '0' && *p <= '9') {
            if (*p != '0')
                significant = true;
            if (!point && significant)
                ++integer_digits;
            else if (point && !significant)
                ++leading_zeros;
        } else {
            break;
        }
    }
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    const long long decade = integer_digits > 0 ? integer_digits - 1 : -leading_zeros - 1;
    return decade + exponent > 0;
}

std::string written(double v, std::chars_format form, int precision) {
    // The widest: the fixed form of the largest double (a sign and 309 digits) with 400 decimals.
    char buffer[720];
    if (precision < 0)
        precision = 0;
    if (precision > 400)
        precision = 400;
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, form, precision);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
}

} // namespace

std::size_t read_double(std::string_view text, double& out) noexcept {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    while (p < end && blank(*p))
        ++p;
    // from_chars takes a minus but no plus.
    if (p < end && *p == '+' && !(p + 1 < end && (p[1] == '-' || p[1] == '+')))
        ++p;
    double v = 0;
    const auto r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return 0;
    if (r.ec == std::errc::result_out_of_range) {
        const bool negative = *p == '-';
        v = too_large(p, r.ptr) ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative)
            v = -v;
    }
    out = v;
    return static_cast<std::size_t>(r.ptr - begin);
}

bool parse_double(std::string_view text, double& out) noexcept {
    double v = 0;
    std::size_t used = read_double(text, v);
    if (used == 0)
        return false;
    while (used < text.size() && blank(text[used]))
        ++used;
    if (used != text.size())
        return false;
    out = v;
    return true;
}

double leading_double(std::string_view text) noexcept {
    double v = 0;
    return read_double(text, v) > 0 ? v : 0.0;
}

std::string format_general(double v, int significant) {
    return written(v, std::chars_format::general, significant < 1 ? 1 : significant);
}

std::string format_fixed(double v, int decimals) {
    return written(v, std::chars_format::fixed, decimals);
}

std::string format_shortest(double v) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
}

} // namespace number_text
