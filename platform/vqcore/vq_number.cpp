#include "vqcore/vq_number.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

#include "vqcore/vq_exception.h"

namespace vqcore::detail {
namespace {

constexpr std::int64_t max_raw = vq_number::max_raw;

// The settings every new thread record starts from.
std::mutex g_formats_lock;
Number_formats g_formats_template;
bool g_template_ready = false;

void prepare_patterns(Number_formats& f) {
    auto pattern = [](int digits, bool optional) {
        std::string s = "#,##0";
        if (digits > 0) {
            s.push_back('.');
            s.append(static_cast<std::size_t>(digits), optional ? '#' : '0');
        }
        return vq_string(std::string_view(s));
    };
    f.default_format = pattern(f.number_digits, true);
    f.default_number_format = pattern(f.number_digits, false);
    f.default_currency_format = pattern(f.currency_digits, false);
}

Number_formats snapshot() {
    std::lock_guard<std::mutex> guard(g_formats_lock);
    if (!g_template_ready) {
        prepare_patterns(g_formats_template);
        g_template_ready = true;
    }
    return g_formats_template;
}

// Updates the template and the calling thread's record alike.
template <typename F> void update_formats(F change) {
    {
        std::lock_guard<std::mutex> guard(g_formats_lock);
        if (!g_template_ready) {
            prepare_patterns(g_formats_template);
            g_template_ready = true;
        }
        change(g_formats_template);
    }
    change(Number_formats::current());
}

thread_local Number_formats* t_formats = nullptr;

// Rounds value / divisor half away from zero.
std::int64_t div_round(__int128 value, __int128 divisor) {
    if (divisor < 0) {
        value = -value;
        divisor = -divisor;
    }
    __int128 q = value / divisor;
    const __int128 r = value % divisor;
    if (2 * (r < 0 ? -r : r) >= divisor)
        q += value < 0 ? -1 : 1;
    if (q > max_raw || q < -max_raw)
        throw vq_exception(6, "vq_number - overflow");
    return static_cast<std::int64_t>(q);
}

std::int64_t checked(__int128 v) {
    if (v > max_raw || v < -max_raw)
        throw vq_exception(6, "vq_number - overflow");
    return static_cast<std::int64_t>(v);
}

// Parses text into hundredths; false when it is not a number.
// A thousands separator counts only when a full group of digits follows it, so "2.5" stays two and
// a half where the point also groups.
bool is_group(const char* p, int group) {
    for (int i = 0; i < group; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return p[group] < '0' || p[group] > '9';
}

bool parse(const char* text, char decimal, char thousands, int group, std::int64_t& out) {
    if (!text)
        return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    __int128 whole = 0;
    int digits = 0;
    bool after_digit = false;
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            whole = whole * 10 + (*p - '0');
            if (whole > max_raw)
                return false;
            ++digits;
            after_digit = true;
        } else if (thousands && *p == thousands && thousands != decimal && after_digit &&
                   is_group(p + 1, group)) {
            after_digit = false;
        } else {
            break;
        }
    }
    std::int64_t frac = 0; // in thousandths, for rounding
    int frac_digits = 0;
    if (*p == '.' || (decimal && *p == decimal)) {
        ++p;
        for (; *p >= '0' && *p <= '9'; ++p) {
            if (frac_digits < 3)
                frac = frac * 10 + (*p - '0');
            ++frac_digits;
            ++digits;
        }
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != '\0' || digits == 0)
        return false;
    for (int i = frac_digits; i < 3; ++i)
        frac *= 10;
    std::int64_t hundredths = frac / 10;
    if (frac % 10 >= 5)
        ++hundredths;
    const __int128 raw = whole * 100 + hundredths;
    if (raw > max_raw)
        return false;
    out = static_cast<std::int64_t>(negative ? -raw : raw);
    return true;
}

struct pattern_parts {
    std::string prefix;
    std::string suffix;
    int min_decimals = 0;
    int max_decimals = 0;
    int min_integer_digits = 1;
    bool grouping = false;
};

// A pattern is: prefix text, the number part of '#', '0', ',' and '.', suffix text.
pattern_parts parse_pattern(std::string_view f) {
    pattern_parts r;
    const std::size_t first = f.find_first_of("#0,.");
    if (first == std::string_view::npos) {
        r.prefix = std::string(f);
        return r;
    }
    std::size_t last = first;
    while (last < f.size() && f[last] != '\0' && std::strchr("#0,.", f[last]))
        ++last;
    r.prefix = std::string(f.substr(0, first));
    r.suffix = std::string(f.substr(last));
    const std::string_view num = f.substr(first, last - first);
    const std::size_t dot = num.find('.');
    const std::string_view whole = num.substr(0, dot);
    r.grouping = whole.find(',') != std::string_view::npos;
    r.min_integer_digits = 0;
    for (char c : whole)
        if (c == '0')
            ++r.min_integer_digits;
    if (dot != std::string_view::npos) {
        for (char c : num.substr(dot + 1)) {
            if (c == '0') {
                ++r.min_decimals;
                ++r.max_decimals;
            } else if (c == '#') {
                ++r.max_decimals;
            }
        }
    }
    if (r.max_decimals > 2)
        r.max_decimals = 2;
    if (r.min_decimals > 2)
        r.min_decimals = 2;
    return r;
}

} // namespace
} // namespace vqcore::detail

using namespace vqcore::detail;

Number_formats& Number_formats::current() {
    if (!t_formats) {
        // Kept for the life of the thread; conversions may run while thread-local storage of
        // other objects is being torn down.
        thread_local Number_formats record = snapshot();
        t_formats = &record;
    }
    return *t_formats;
}

bool Number_formats::exists_for_thread() {
    return t_formats != nullptr;
}

UI_formats UI_formats::get_ui_formats() {
    const Number_formats& f = Number_formats::current();
    UI_formats u;
    u.decimal_symbol = vq_string(1, f.number_decimal);
    u.default_format = f.default_format;
    u.default_number_format = f.default_number_format;
    u.default_currency_format = f.default_currency_format;
    u.thousands_symbol = f.number_thousands ? vq_string(1, f.number_thousands) : vq_string();
    return u;
}

vq_number::vq_number(long v) : m_nValue(checked(static_cast<__int128>(v) * scale)) {}

vq_number::vq_number(double v, int precision) {
    if (precision < 0 || precision > 2)
        precision = 2;
    if (!std::isfinite(v) || std::fabs(v) >= static_cast<double>(max_raw) / scale)
        return;
    static const double powers[] = {1.0, 10.0, 100.0};
    // Round at the precision first (half away from zero), then scale to hundredths. The small
    // nudge absorbs binary representation error such as 1.005 stored as 1.00499999...; it is a few
    // units of the last place, so large values (2e7 is 2e9 hundredths) gain no hundredths from it.
    const double scaled = v * powers[precision];
    const double nudge = 16 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(scaled));
    const double nudged = scaled + (scaled >= 0 ? nudge : -nudge);
    const double r = std::round(nudged);
    m_nValue = static_cast<std::int64_t>(r) * (scale / static_cast<std::int64_t>(powers[precision]));
}

vq_number::vq_number(const char* text) {
    SetFromString(text);
}

vq_number vq_number::FromRaw(std::int64_t hundredths) {
    vq_number n;
    n.m_nValue = checked(hundredths);
    return n;
}

vq_number vq_number::FromCurrency(std::int64_t ten_thousandths) noexcept {
    vq_number n;
    std::int64_t q = ten_thousandths / 100;
    const std::int64_t r = ten_thousandths % 100;
    if (r >= 50)
        ++q;
    else if (r <= -50)
        --q;
    n.m_nValue = q;
    return n;
}

bool vq_number::SetFromString(const char* text) {
    const Number_formats& f = Number_formats::current();
    std::int64_t raw = 0;
    if (!parse(text, f.number_decimal, f.number_thousands, f.number_group > 0 ? f.number_group : 3, raw))
        return false;
    m_nValue = raw;
    return true;
}

vq_number vq_number::operator-() const {
    return FromRaw(checked(-static_cast<__int128>(m_nValue)));
}

vq_number& vq_number::operator+=(const vq_number& b) {
    m_nValue = checked(static_cast<__int128>(m_nValue) + b.m_nValue);
    return *this;
}

vq_number& vq_number::operator-=(const vq_number& b) {
    m_nValue = checked(static_cast<__int128>(m_nValue) - b.m_nValue);
    return *this;
}

vq_number& vq_number::operator*=(const vq_number& b) {
    m_nValue = div_round(static_cast<__int128>(m_nValue) * b.m_nValue, scale);
    return *this;
}

vq_number& vq_number::operator/=(const vq_number& b) {
    if (b.m_nValue == 0)
        throw variant_error(variant_error::division_by_zero, "vq_number::operator/ - division by zero");
    m_nValue = div_round(static_cast<__int128>(m_nValue) * scale, b.m_nValue);
    return *this;
}

vq_number vq_number::Abs() const {
    return m_nValue < 0 ? -*this : *this;
}

vq_number vq_number::Round(int decimals) const {
    if (decimals >= 2)
        return *this;
    const std::int64_t unit = decimals <= 0 ? 100 : 10;
    return FromRaw(checked(static_cast<__int128>(div_round(m_nValue, unit)) * unit));
}

vq_string vq_number::GetFormattedNumber(const char* format, const char* decimal_symbol, int precision,
                                        bool grouping, const char* thousands_symbol) const {
    const Number_formats& f = Number_formats::current();
    pattern_parts parts;
    if (format && *format) {
        parts = parse_pattern(format);
    } else {
        if (precision >= 0) {
            parts.min_decimals = parts.max_decimals = precision > 2 ? 2 : precision;
        } else {
            parts.max_decimals = -precision > 2 ? 2 : -precision;
        }
        parts.grouping = grouping;
    }
    const std::string dec =
        decimal_symbol && *decimal_symbol ? std::string(decimal_symbol) : std::string(1, f.number_decimal);
    const std::string thou = thousands_symbol && *thousands_symbol
                                 ? std::string(thousands_symbol)
                                 : (f.number_thousands ? std::string(1, f.number_thousands) : std::string());
    const int group = f.number_group > 0 ? f.number_group : 3;

    // Rounded on the magnitude, which is exact for every raw value, so formatting never fails.
    const bool negative = m_nValue < 0;
    std::uint64_t mag =
        negative ? 0 - static_cast<std::uint64_t>(m_nValue) : static_cast<std::uint64_t>(m_nValue);
    if (parts.max_decimals < 2) {
        const std::uint64_t unit = parts.max_decimals <= 0 ? 100 : 10;
        mag = (mag / unit + (mag % unit * 2 >= unit ? 1 : 0)) * unit;
    }
    const std::uint64_t whole = mag / 100;
    const unsigned frac = static_cast<unsigned>(mag % 100);

    std::string digits = std::to_string(whole);
    if (whole == 0 && parts.min_integer_digits == 0 && (frac != 0 || parts.min_decimals > 0))
        digits.clear();
    while (static_cast<int>(digits.size()) < parts.min_integer_digits)
        digits.insert(digits.begin(), '0');
    std::string body;
    if (parts.grouping && !thou.empty()) {
        const int n = static_cast<int>(digits.size());
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % group == 0)
                body += thou;
            body.push_back(digits[static_cast<std::size_t>(i)]);
        }
    } else {
        body = digits;
    }
    std::string decimals;
    if (parts.max_decimals > 0) {
        decimals.push_back(static_cast<char>('0' + frac / 10));
        decimals.push_back(static_cast<char>('0' + frac % 10));
        decimals.resize(static_cast<std::size_t>(parts.max_decimals));
        while (static_cast<int>(decimals.size()) > parts.min_decimals && decimals.back() == '0')
            decimals.pop_back();
    }
    std::string out;
    if (negative && mag != 0)
        out.push_back('-');
    out += parts.prefix;
    out += body;
    if (!decimals.empty()) {
        out += dec;
        out += decimals;
    }
    if (body.empty() && decimals.empty())
        out += '0';
    out += parts.suffix;
    return vq_string(std::string_view(out));
}

vq_string vq_number::GetFormattedString() const {
    const Number_formats& f = Number_formats::current();
    const vq_string& pattern = f.format_string.IsEmpty() ? f.default_number_format : f.format_string;
    return GetFormattedNumber(pattern.c_str(), nullptr, 2, true);
}

void vq_number::SetNumberFormatChars(char thousands, char decimal, int group, int digits) {
    update_formats([=](Number_formats& f) {
        f.number_thousands = thousands;
        f.number_decimal = decimal ? decimal : '.';
        f.number_group = group > 0 ? group : 3;
        f.number_digits = digits < 0 ? 0 : (digits > 2 ? 2 : digits);
    });
}

void vq_number::SetCurrencyFormatChars(char thousands, char decimal, int group, int digits) {
    update_formats([=](Number_formats& f) {
        f.currency_thousands = thousands;
        f.currency_decimal = decimal ? decimal : '.';
        f.currency_group = group > 0 ? group : 3;
        f.currency_digits = digits < 0 ? 0 : (digits > 2 ? 2 : digits);
    });
}

void vq_number::PrepareDefaultFormatStr() {
    update_formats([](Number_formats& f) { prepare_patterns(f); });
}

void vq_number::SetFormatMode(int mode) {
    update_formats([=](Number_formats& f) { f.format_mode = mode; });
}

void vq_number::SetFormatString(const char* format) {
    const vq_string s(format);
    update_formats([&](Number_formats& f) { f.format_string = s; });
}

void vq_number::SetCtrlFormatStr(const char* format) {
    const vq_string s(format);
    update_formats([&](Number_formats& f) { f.ctrl_format = s; });
}
