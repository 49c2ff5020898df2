#include "vqcore/vq_date.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace vqcore::detail {
namespace {

// Days from 1 January 1970 of a proleptic Gregorian date (month 1 to 12).
constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct civil {
    int year;
    int month; // 1 to 12
    int day;
};

constexpr civil civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

constexpr std::int64_t epoch_days = days_from_civil(vq_date::first_year, 1, 1);

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Raw minutes of the fields with carry; false when outside the valid range.
bool fields_to_raw(int year, int month, int day, int hour, int minute, std::int32_t& raw) {
    std::int64_t m0 = static_cast<std::int64_t>(month) - 1;
    std::int64_t y = static_cast<std::int64_t>(year) + floor_div(m0, 12);
    m0 -= floor_div(m0, 12) * 12;
    if (y < vq_date::first_year - 1 || y > 10000)
        return false;
    const std::int64_t days = days_from_civil(y, static_cast<unsigned>(m0 + 1), 1) + day - 1 - epoch_days;
    const std::int64_t total =
        days * vq_date::minutes_per_day + static_cast<std::int64_t>(hour) * 60 + minute;
    if (total < 0 || total > INT32_MAX)
        return false;
    raw = static_cast<std::int32_t>(total);
    return true;
}

civil raw_civil(std::int32_t raw) {
    return civil_from_days(floor_div(raw, vq_date::minutes_per_day) + epoch_days);
}

struct names {
    std::string day[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    std::string abbrev_day[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string month[12] = {"January", "February", "March",     "April",   "May",      "June",
                             "July",    "August",   "September", "October", "November", "December"};
    std::string abbrev_month[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string am = "AM";
    std::string pm = "PM";
    int first_day_of_week = 0;
    int current_format = 9;
};

std::mutex g_names_lock;
names& g_names() {
    static names n;
    return n;
}

void set_name(std::string* arr, int count, int index, const char* name) {
    if (index < 0 || index >= count || !name)
        return;
    std::lock_guard<std::mutex> guard(g_names_lock);
    arr[index] = name;
}

std::string get_name(const std::string* arr, int count, int index) {
    if (index < 0 || index >= count)
        return std::string();
    std::lock_guard<std::mutex> guard(g_names_lock);
    return arr[index];
}

// A pattern token: a run of one letter (d, M, y, H, h, m, t) or literal text.
struct token {
    char letter; // 0 for literal text
    int count;
    std::string text;
};

std::vector<token> tokenize(std::string_view f) {
    std::vector<token> out;
    auto last_field = [&out]() -> char {
        for (auto it = out.rbegin(); it != out.rend(); ++it)
            if (it->letter)
                return it->letter;
        return 0;
    };
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        if (c == '\'') {
            const std::size_t end = f.find('\'', i + 1);
            const std::size_t stop = end == std::string_view::npos ? f.size() : end;
            out.push_back({0, 0, std::string(f.substr(i + 1, stop - i - 1))});
            i = stop == f.size() ? stop : stop + 1;
            continue;
        }
        if (f.size() - i >= 5 && (f[i] == 'A' || f[i] == 'a') && (f[i + 1] == 'M' || f[i + 1] == 'm') &&
            f[i + 2] == '/' && (f[i + 3] == 'P' || f[i + 3] == 'p') && (f[i + 4] == 'M' || f[i + 4] == 'm')) {
            out.push_back({'t', 2, std::string()});
            i += 5;
            continue;
        }
        if (c != '\0' && std::strchr("dMyHhmnst", c)) {
            std::size_t j = i;
            while (j < f.size() && f[j] == c)
                ++j;
            char letter = c;
            // n is the minute; m is the minute right after an hour field, else the month.
            if (c == 'n')
                letter = 'm';
            else if (c == 'm') {
                const char prev = last_field();
                letter = prev == 'H' || prev == 'h' ? 'm' : 'M';
            }
            out.push_back({letter, static_cast<int>(j - i), std::string()});
            i = j;
            continue;
        }
        if (!out.empty() && out.back().letter == 0)
            out.back().text.push_back(c);
        else
            out.push_back({0, 0, std::string(1, c)});
        ++i;
    }
    // Without an AM/PM field every hour field counts 0 to 23.
    bool twelve_hours = false;
    for (const token& t : out)
        twelve_hours = twelve_hours || t.letter == 't';
    if (!twelve_hours)
        for (token& t : out)
            if (t.letter == 'h')
                t.letter = 'H';
    return out;
}

void append_number(std::string& out, int v, int width) {
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width)
        s.insert(s.begin(), '0');
    out += s;
}

bool iequal_prefix(const char* text, const std::string& name) {
    if (name.empty())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char a = static_cast<unsigned char>(text[i]);
        const unsigned char b = static_cast<unsigned char>(name[i]);
        if (a == 0 || std::tolower(a) != std::tolower(b))
            return false;
    }
    return true;
}

// Matches the longest name of the list at p; answers its index or -1.
int match_name(const char*& p, const std::string* list, int count) {
    int best = -1;
    std::size_t best_len = 0;
    for (int i = 0; i < count; ++i) {
        if (list[i].size() > best_len && iequal_prefix(p, list[i])) {
            best = i;
            best_len = list[i].size();
        }
    }
    if (best >= 0)
        p += best_len;
    return best;
}

} // namespace
} // namespace vqcore::detail

using namespace vqcore::detail;

std::int32_t vq_date::m_nNullDate = 0;

vq_string vq_date::m_aFormatsStrings[vq_date::format_count] = {
    "dd/MM/yyyy",       // 0 date
    "dd/MM/yyyy HH:mm", // 1 date and time
    "dd/MM/yy",         // 2 short date
    "d MMMM yyyy",      // 3 long date
    "d MMM yyyy",       // 4
    "dddd d MMMM yyyy", // 5
    "MMMM yyyy",        // 6
    "yyyy",             // 7
    "HH:mm",            // 8 time
    "dd/MM/yyyy",       // 9 the locale's short date, set at start-up
};

vq_date::vq_date(int year, int month, int day, int hour, int minute) : m_nData(m_nNullDate) {
    SetDate(year, month, day, hour, minute);
}

vq_date vq_date::FromData(std::int32_t raw) noexcept {
    vq_date d;
    d.m_nData = raw;
    return d;
}

bool vq_date::SetDate(int year, int month, int day, int hour, int minute) {
    std::int32_t raw = 0;
    if (!fields_to_raw(year, month, day, hour, minute, raw))
        return false;
    m_nData = raw;
    return true;
}

int vq_date::GetYear() const noexcept {
    return raw_civil(m_nData).year;
}
int vq_date::GetMonth() const noexcept {
    return raw_civil(m_nData).month - 1;
}
int vq_date::GetDay() const noexcept {
    return raw_civil(m_nData).day;
}

int vq_date::GetHour() const noexcept {
    const std::int64_t m = m_nData - floor_div(m_nData, minutes_per_day) * minutes_per_day;
    return static_cast<int>(m / 60);
}

int vq_date::GetMinute() const noexcept {
    const std::int64_t m = m_nData - floor_div(m_nData, 60) * 60;
    return static_cast<int>(m);
}

int vq_date::GetDayOfWeek() const noexcept {
    // 1 January 1900 was a Monday.
    const std::int64_t days = floor_div(m_nData, minutes_per_day);
    return static_cast<int>((days % 7 + 7 + 1) % 7);
}

int vq_date::GetDayOfYear() const noexcept {
    const civil c = raw_civil(m_nData);
    return static_cast<int>(
               days_from_civil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day)) -
               days_from_civil(c.year, 1, 1)) +
           1;
}

vq_date vq_date::GetDatePart() const noexcept {
    return FromData(static_cast<std::int32_t>(floor_div(m_nData, minutes_per_day) * minutes_per_day));
}

bool vq_date::AddMonths(int months) {
    const civil c = raw_civil(m_nData);
    std::int64_t m0 = static_cast<std::int64_t>(c.month) - 1 + months;
    const std::int64_t y = c.year + floor_div(m0, 12);
    m0 -= floor_div(m0, 12) * 12;
    if (y < first_year || y > 10000)
        return false;
    const int last = DaysInMonth(static_cast<int>(y), static_cast<int>(m0));
    return SetDate(static_cast<int>(y), static_cast<int>(m0) + 1, c.day > last ? last : c.day, GetHour(),
                   GetMinute());
}

bool vq_date::AddYears(int years) {
    return AddMonths(years * 12);
}

vq_date vq_date::Now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return vq_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
}

bool vq_date::IsLeapYear(int year) noexcept {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int vq_date::DaysInMonth(int year, int month0) noexcept {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month0 < 0 || month0 > 11)
        return 0;
    return month0 == 1 && IsLeapYear(year) ? 29 : days[month0];
}

vq_string vq_date::GetFormattedDate(const char* format, bool bNullAsDate) const {
    if (IsNull() && !bNullAsDate)
        return vq_string();
    return FormatMinutes(m_nData, format);
}

vq_string vq_date::FormatMinutes(std::int64_t minutes, const char* format) {
    const vq_string pattern = format && *format ? vq_string(format) : GetCurrentFormat();
    const std::int64_t days = floor_div(minutes, minutes_per_day);
    const civil c = civil_from_days(days + epoch_days);
    const int hour = static_cast<int>((minutes - days * minutes_per_day) / 60);
    const int minute = static_cast<int>(minutes - floor_div(minutes, 60) * 60);
    // 1 January 1900 was a Monday.
    const int day_of_week = static_cast<int>((days % 7 + 7 + 1) % 7);
    std::string out;
    for (const token& t : tokenize(pattern.view())) {
        switch (t.letter) {
        case 0:
            out += t.text;
            break;
        case 'd':
            if (t.count <= 2)
                append_number(out, c.day, t.count);
            else
                out += (t.count == 3 ? GetAbbrevDayName(day_of_week) : GetDayName(day_of_week)).view();
            break;
        case 'M':
            if (t.count <= 2)
                append_number(out, c.month, t.count);
            else
                out += (t.count == 3 ? GetAbbrevMonthName(c.month - 1) : GetMonthName(c.month - 1)).view();
            break;
        case 'y':
            if (t.count <= 2)
                append_number(out, c.year % 100, 2);
            else
                append_number(out, c.year, 4);
            break;
        case 'H':
            append_number(out, hour, t.count >= 2 ? 2 : 1);
            break;
        case 'h':
            append_number(out, hour % 12 == 0 ? 12 : hour % 12, t.count >= 2 ? 2 : 1);
            break;
        case 'm':
            append_number(out, minute, t.count >= 2 ? 2 : 1);
            break;
        case 's':
            append_number(out, 0, t.count >= 2 ? 2 : 1);
            break;
        case 't': {
            const vq_string s = hour < 12 ? GetAMSymbol() : GetPMSymbol();
            out += t.count == 1 ? s.Left(1).view() : s.view();
            break;
        }
        }
    }
    return vq_string(std::string_view(out));
}

vq_string vq_date::GetFormattedDate(int format_index) const {
    return GetFormattedDate(GetFormatString(format_index).c_str());
}

bool vq_date::ScanByFormat(const char* text, const char* format, int* error_pos) {
    if (error_pos)
        *error_pos = 0;
    if (!text)
        text = "";
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '\0') {
        SetNull();
        return true;
    }
    // The ISO form (2027-03-25, with a time after a blank or 'T') is read whatever the pattern: four
    // digits and a hyphen start no date of a day-first or month-first pattern.
    if (std::isdigit(static_cast<unsigned char>(p[0])) && std::isdigit(static_cast<unsigned char>(p[1])) &&
        std::isdigit(static_cast<unsigned char>(p[2])) && std::isdigit(static_cast<unsigned char>(p[3])) &&
        p[4] == '-') {
        const char* q = p;
        auto number = [&q](int max_digits, int& value) {
            int n = 0;
            value = 0;
            while (n < max_digits && std::isdigit(static_cast<unsigned char>(*q))) {
                value = value * 10 + (*q++ - '0');
                ++n;
            }
            return n;
        };
        int y = 0, mo = 0, d = 0, h = 0, mi = 0;
        bool ok = number(4, y) == 4 && *q++ == '-' && number(2, mo) > 0 && *q++ == '-' && number(2, d) > 0;
        if (ok && (*q == ' ' || *q == 'T') && std::isdigit(static_cast<unsigned char>(q[1]))) {
            ++q;
            ok = number(2, h) > 0 && *q++ == ':' && number(2, mi) == 2;
            int seconds = 0;
            if (ok && *q == ':')
                ok = (++q, number(2, seconds) == 2 && seconds <= 59);
        }
        while (ok && (*q == ' ' || *q == '\t'))
            ++q;
        std::int32_t raw = 0;
        if (ok && *q == '\0' && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo - 1) && h <= 23 &&
            mi <= 59 && fields_to_raw(y, mo, d, h, mi, raw)) {
            m_nData = raw;
            return true;
        }
        p = q;
        return error_pos ? (*error_pos = static_cast<int>(p - text), false) : false;
    }
    const vq_string pattern = format && *format ? vq_string(format) : GetCurrentFormat();
    int year = -1, month = -1, day = -1, hour = 0, minute = 0;
    int ampm = -1;
    names copy;
    {
        std::lock_guard<std::mutex> guard(g_names_lock);
        copy = g_names();
    }
    auto fail = [&]() {
        if (error_pos)
            *error_pos = static_cast<int>(p - text);
        return false;
    };
    auto read_number = [&](int max_digits, int& value) {
        int n = 0;
        int v = 0;
        while (n < max_digits && std::isdigit(static_cast<unsigned char>(*p))) {
            v = v * 10 + (*p - '0');
            ++p;
            ++n;
        }
        value = v;
        return n;
    };
    const std::vector<token> tokens = tokenize(pattern.view());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const token& t = tokens[i];
        if (t.letter == 0) {
            // Any run of separators in the text stands for any separator text of the pattern; words
            // of the literal must be there as they stand.
            auto skip_separators = [&] {
                while (*p && !std::isalnum(static_cast<unsigned char>(*p)) &&
                       !(static_cast<unsigned char>(*p) & 0x80))
                    ++p;
            };
            skip_separators();
            std::string word;
            for (char c : t.text) {
                if (std::isalnum(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) & 0x80)) {
                    word.push_back(c);
                } else if (!word.empty()) {
                    if (!iequal_prefix(p, word))
                        return fail();
                    p += word.size();
                    word.clear();
                    skip_separators();
                }
            }
            if (!word.empty()) {
                if (!iequal_prefix(p, word))
                    return fail();
                p += word.size();
                skip_separators();
            }
            continue;
        }
        if (*p == '\0') {
            // A time part missing at the end of the text is midnight.
            if (t.letter == 'H' || t.letter == 'h' || t.letter == 'm' || t.letter == 's' || t.letter == 't')
                break;
            return fail();
        }
        int v = 0;
        switch (t.letter) {
        case 'd':
            if (t.count <= 2) {
                if (read_number(2, day) == 0)
                    return fail();
            } else if (match_name(p, copy.day, 7) < 0 && match_name(p, copy.abbrev_day, 7) < 0) {
                return fail();
            }
            break;
        case 'M':
            if (t.count <= 2) {
                if (read_number(2, month) == 0)
                    return fail();
            } else {
                int m = match_name(p, copy.month, 12);
                if (m < 0)
                    m = match_name(p, copy.abbrev_month, 12);
                if (m < 0)
                    return fail();
                month = m + 1;
            }
            break;
        case 'y': {
            const int n = read_number(4, v);
            // A pattern with a four-digit year takes no shorter one: "27" is never quietly year 27
            // nor a guess at the century.
            if (n == 0 || (t.count >= 3 && n < 4))
                return fail();
            // Two digits: 00 to 49 in this century, 50 to 99 in the last.
            year = n <= 2 ? (v < 50 ? 2000 + v : 1900 + v) : v;
            // A two-digit pattern shows only years its window reads back: a longer run of digits
            // naming another year (12122704 as 12/12/2704) is refused, not shown as a different one.
            if (t.count <= 2 && n > 2 && (year < 1950 || year > 2049))
                return fail();
            break;
        }
        case 'H':
        case 'h':
            if (read_number(2, hour) == 0)
                return fail();
            break;
        case 'm':
            if (read_number(2, minute) == 0)
                return fail();
            break;
        case 's': {
            int seconds = 0;
            if (read_number(2, seconds) == 0 || seconds > 59)
                return fail();
            break;
        }
        case 't':
            if (iequal_prefix(p, copy.am)) {
                ampm = 0;
                p += copy.am.size();
            } else if (iequal_prefix(p, copy.pm)) {
                ampm = 1;
                p += copy.pm.size();
            } else {
                return fail();
            }
            break;
        }
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != '\0')
        return fail();
    if (ampm >= 0) {
        if (hour < 1 || hour > 12)
            return fail();
        hour = hour % 12 + (ampm == 1 ? 12 : 0);
    }
    // Fields the pattern lacks: the current year, January, the first day.
    if (year < 0)
        year = vq_date::Now().GetYear();
    if (month < 0)
        month = 1;
    if (day < 0)
        day = 1;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month - 1) || hour > 23 || minute > 59)
        return fail();
    std::int32_t raw = 0;
    if (!fields_to_raw(year, month, day, hour, minute, raw))
        return fail();
    m_nData = raw;
    return true;
}

vq_string vq_date::ExpectedFormHint(const char* format) {
    const vq_string pattern = format && *format ? vq_string(format) : GetCurrentFormat();
    std::string out;
    for (const token& t : tokenize(pattern.view())) {
        if (t.letter == 0) {
            out += t.text;
            continue;
        }
        // Names of days and months are shown as they are typed: a name.
        const bool name = (t.letter == 'd' || t.letter == 'M') && t.count > 2;
        const char* placeholder = nullptr;
        switch (t.letter) {
        case 'd':
            placeholder = name ? "giorno" : "g";
            break;
        case 'M':
            placeholder = name ? "mese" : "m";
            break;
        case 'y':
            placeholder = "a";
            break;
        case 'H':
        case 'h':
            placeholder = "h";
            break;
        case 'm':
            placeholder = "n";
            break;
        case 's':
            placeholder = "s";
            break;
        default:
            placeholder = "";
        }
        if (name)
            out += placeholder;
        else
            for (int i = 0; i < std::max(t.count, t.letter == 'y' ? 4 : 2); ++i)
                out += placeholder;
    }
    out += " o aaaa-mm-gg";
    return vq_string(std::string_view(out));
}

void vq_date::SetCurrentFormat(const char* format, int index) {
    if (index < 0 || index >= format_count)
        return;
    vq_string text(format);
    std::lock_guard<std::mutex> guard(g_names_lock);
    swap(m_aFormatsStrings[index], text);
    g_names().current_format = index;
}

void vq_date::SetCurrentFormat(int index) {
    if (index < 0 || index >= format_count)
        return;
    std::lock_guard<std::mutex> guard(g_names_lock);
    g_names().current_format = index;
}

int vq_date::GetCurrentFormatIndex() noexcept {
    std::lock_guard<std::mutex> guard(g_names_lock);
    return g_names().current_format;
}

vq_string vq_date::GetCurrentFormat() {
    return GetFormatString(-1);
}

vq_string vq_date::GetFormatString(int index) {
    std::lock_guard<std::mutex> guard(g_names_lock);
    if (index < 0)
        index = g_names().current_format;
    if (index >= format_count)
        return vq_string();
    const vq_string& s = m_aFormatsStrings[index];
    return s.IsEmpty() ? m_aFormatsStrings[0] : s;
}

void vq_date::SetDayName(int day, const char* name) {
    set_name(g_names().day, 7, day, name);
}
void vq_date::SetAbbrevDayName(int day, const char* name) {
    set_name(g_names().abbrev_day, 7, day, name);
}
void vq_date::SetMonthName(int month0, const char* name) {
    set_name(g_names().month, 12, month0, name);
}
void vq_date::SetAbbrevMonthName(int month0, const char* name) {
    set_name(g_names().abbrev_month, 12, month0, name);
}

void vq_date::SetAMPMSymbols(const char* am, const char* pm) {
    std::lock_guard<std::mutex> guard(g_names_lock);
    if (am)
        g_names().am = am;
    if (pm)
        g_names().pm = pm;
}

vq_string vq_date::GetDayName(int day) {
    return vq_string(get_name(g_names().day, 7, day));
}
vq_string vq_date::GetAbbrevDayName(int day) {
    return vq_string(get_name(g_names().abbrev_day, 7, day));
}
vq_string vq_date::GetMonthName(int month0) {
    return vq_string(get_name(g_names().month, 12, month0));
}
vq_string vq_date::GetAbbrevMonthName(int month0) {
    return vq_string(get_name(g_names().abbrev_month, 12, month0));
}

vq_string vq_date::GetAMSymbol() {
    std::lock_guard<std::mutex> guard(g_names_lock);
    return vq_string(g_names().am);
}

vq_string vq_date::GetPMSymbol() {
    std::lock_guard<std::mutex> guard(g_names_lock);
    return vq_string(g_names().pm);
}

void vq_date::SetFirstDayOfWeek(int day) noexcept {
    if (day < 0 || day > 6)
        return;
    std::lock_guard<std::mutex> guard(g_names_lock);
    g_names().first_day_of_week = day;
}

int vq_date::GetFirstDayOfWeek() noexcept {
    std::lock_guard<std::mutex> guard(g_names_lock);
    return g_names().first_day_of_week;
}
