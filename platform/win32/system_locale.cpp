// GetLocaleInfoA answered from the environment's Linux locale.
#include "win32/system_locale.h"
#include "win32/win32_system.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace win32::detail {

std::string windows_date_pattern(const char* fmt) {
    std::string out;
    if (!fmt)
        return out;
    // Letters that are text go inside quotes, a run of them in one pair; a quote is doubled.
    std::string run;
    auto flush = [&] {
        if (!run.empty())
            out += "'" + run + "'";
        run.clear();
    };
    auto literal = [&](char c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            run += c;
            return;
        }
        if (c == '\'') {
            run += "''";
            return;
        }
        flush();
        out += c;
    };
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') {
            literal(*p);
            continue;
        }
        flush();
        ++p;
        while (*p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#' || *p == 'E' || *p == 'O')
            ++p; // flags and modifiers change padding or digits, not the field
        switch (*p) {
        case 'd':
            out += "dd";
            break;
        case 'e':
            out += "d";
            break;
        case 'm':
            out += "MM";
            break;
        case 'y':
            out += "yy";
            break;
        case 'Y':
            out += "yyyy";
            break;
        case 'C':
            out += "yy";
            break;
        case 'b':
        case 'h':
            out += "MMM";
            break;
        case 'B':
            out += "MMMM";
            break;
        case 'a':
            out += "ddd";
            break;
        case 'A':
            out += "dddd";
            break;
        case 'H':
            out += "HH";
            break;
        case 'k':
            out += "H";
            break;
        case 'I':
            out += "hh";
            break;
        case 'l':
            out += "h";
            break;
        case 'M':
            out += "mm";
            break;
        case 'S':
            out += "ss";
            break;
        case 'p':
        case 'P':
            out += "tt";
            break;
        case 'D':
            out += "MM/dd/yy";
            break;
        case 'F':
            out += "yyyy-MM-dd";
            break;
        case 'T':
            out += "HH:mm:ss";
            break;
        case 'R':
            out += "HH:mm";
            break;
        case 'r':
            out += "hh:mm:ss tt";
            break;
        case 'n':
            out += ' ';
            break;
        case 't':
            out += ' ';
            break;
        case '%':
            out += '%';
            break;
        case '\0':
            return out;
        default:
            break; // zones, week numbers and the like have no picture letter
        }
    }
    flush();
    return out;
}

std::string windows_grouping(const char* g) {
    std::vector<int> sizes;
    bool repeats = true;
    for (const char* p = g; p && *p; ++p) {
        if (static_cast<unsigned char>(*p) == CHAR_MAX || *p < 0) {
            repeats = false;
            break;
        }
        sizes.push_back(*p);
    }
    if (sizes.empty())
        return "0";
    // The last size repeats by itself, so equal trailing sizes say nothing more.
    while (repeats && sizes.size() > 1 && sizes[sizes.size() - 1] == sizes[sizes.size() - 2])
        sizes.pop_back();
    std::string out;
    for (int s : sizes)
        out += (out.empty() ? "" : ";") + std::to_string(s);
    return repeats ? out + ";0" : out;
}

} // namespace win32::detail

namespace {

using win32::detail::windows_date_pattern;
using win32::detail::windows_grouping;

class LocaleView {
public:
    explicit LocaleView(bool user) {
        if (user) {
            loc_ = ::newlocale(LC_ALL_MASK, "", nullptr);
        } else {
            const char* lang = std::getenv("LANG");
            loc_ = ::newlocale(LC_ALL_MASK, lang && *lang ? lang : "C", nullptr);
        }
        if (!loc_)
            loc_ = ::newlocale(LC_ALL_MASK, "C", nullptr);
    }
    ~LocaleView() {
        if (loc_)
            ::freelocale(loc_);
    }
    LocaleView(const LocaleView&) = delete;
    LocaleView& operator=(const LocaleView&) = delete;

    std::string text(nl_item item) const { return loc_ ? ::nl_langinfo_l(item, loc_) : ""; }
    int byte(nl_item item) const {
        return loc_ ? static_cast<unsigned char>(*::nl_langinfo_l(item, loc_)) : 0;
    }

private:
    locale_t loc_ = nullptr;
};

// Day, month and year order of the short date: 0 month-day-year, 1 day-month-year, 2 year-month-day.
int date_order(const std::string& fmt) {
    auto pos = [&](const char* set) {
        size_t best = std::string::npos;
        for (const char* c = set; *c; ++c) {
            size_t at = fmt.find(std::string("%") + *c);
            if (at < best)
                best = at;
        }
        return best;
    };
    size_t d = pos("de"), m = pos("mbBh"), y = pos("yYC");
    if (y < m && y < d)
        return 2;
    return d < m ? 1 : 0;
}

std::string date_separator(const std::string& fmt) {
    for (size_t i = 0; i + 2 < fmt.size(); ++i) {
        if (fmt[i] == '%' && fmt[i + 2] != '%')
            return std::string(1, fmt[i + 2]);
    }
    return "/";
}

std::string english_language(const LocaleView& l) {
    std::string name = l.text(_NL_IDENTIFICATION_LANGUAGE);
    return name.empty() || name.find("ISO") != std::string::npos ? "English" : name;
}

// The answer for one locale type; false for a type we do not know.
bool locale_value(const LocaleView& l, LCTYPE type, std::string& out) {
    const std::string d_fmt = l.text(D_FMT);
    const std::string t_fmt = l.text(T_FMT);
    auto frac = [&](nl_item item) {
        int v = l.byte(item);
        return v == CHAR_MAX || v == UCHAR_MAX ? 2 : v; // unset in the C locale
    };
    if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7) {
        // Windows counts from Monday, the C library from Sunday.
        out = l.text(static_cast<nl_item>(DAY_1 + (type - LOCALE_SDAYNAME1 + 1) % 7));
        return true;
    }
    if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7) {
        out = l.text(static_cast<nl_item>(ABDAY_1 + (type - LOCALE_SABBREVDAYNAME1 + 1) % 7));
        return true;
    }
    if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12) {
        out = l.text(static_cast<nl_item>(MON_1 + (type - LOCALE_SMONTHNAME1)));
        return true;
    }
    if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12) {
        out = l.text(static_cast<nl_item>(ABMON_1 + (type - LOCALE_SABBREVMONTHNAME1)));
        return true;
    }
    switch (type) {
    case LOCALE_SENGLANGUAGE:
    case LOCALE_SLANGUAGE:
        out = english_language(l);
        return true;
    case LOCALE_SISO639LANGNAME:
    case LOCALE_SABBREVLANGNAME: {
        out = l.text(_NL_ADDRESS_LANG_AB);
        if (out.empty())
            out = "en";
        return true;
    }
    case LOCALE_SISO3166CTRYNAME:
        out = l.text(_NL_ADDRESS_COUNTRY_AB2);
        if (out.empty())
            out = "US";
        return true;
    case LOCALE_SCOUNTRY:
    case LOCALE_SENGCOUNTRY:
        out = l.text(_NL_IDENTIFICATION_TERRITORY);
        if (out.empty() || out.find("ISO") != std::string::npos)
            out = "United States";
        return true;
    case LOCALE_SDECIMAL:
        out = l.text(RADIXCHAR);
        return true;
    case LOCALE_STHOUSAND:
        out = l.text(THOUSEP);
        return true;
    case LOCALE_SGROUPING:
        out = windows_grouping(l.text(GROUPING).c_str());
        return true;
    case LOCALE_SLIST:
        out = l.text(RADIXCHAR) == "," ? ";" : ",";
        return true;
    case LOCALE_IDIGITS:
        out = "2"; // the C library has no fraction digits for plain numbers
        return true;
    case LOCALE_ILZERO:
    case LOCALE_INEGNUMBER:
        out = "1";
        return true;
    case LOCALE_SNATIVEDIGITS:
        out = "0123456789";
        return true;
    case LOCALE_SPOSITIVESIGN:
        out = l.text(__POSITIVE_SIGN);
        return true;
    case LOCALE_SNEGATIVESIGN:
        out = l.text(__NEGATIVE_SIGN);
        if (out.empty())
            out = "-";
        return true;
    case LOCALE_SCURRENCY:
        out = l.text(__CURRENCY_SYMBOL);
        return true;
    case LOCALE_SINTLSYMBOL:
        out = l.text(__INT_CURR_SYMBOL).substr(0, 3);
        return true;
    case LOCALE_SMONDECIMALSEP:
        out = l.text(__MON_DECIMAL_POINT);
        if (out.empty())
            out = l.text(RADIXCHAR);
        return true;
    case LOCALE_SMONTHOUSANDSEP:
        out = l.text(__MON_THOUSANDS_SEP);
        return true;
    case LOCALE_SMONGROUPING:
        out = windows_grouping(l.text(__MON_GROUPING).c_str());
        return true;
    case LOCALE_ICURRDIGITS:
        out = std::to_string(frac(__FRAC_DIGITS));
        return true;
    case LOCALE_IINTLCURRDIGITS:
        out = std::to_string(frac(__INT_FRAC_DIGITS));
        return true;
    case LOCALE_ICURRENCY: {
        int before = l.byte(__P_CS_PRECEDES), space = l.byte(__P_SEP_BY_SPACE);
        out = std::to_string((before == 1 ? 0 : 1) + (space == 1 ? 2 : 0));
        return true;
    }
    case LOCALE_INEGCURR:
        out = l.byte(__N_CS_PRECEDES) == 1 ? "1" : "5";
        return true;
    case LOCALE_SDATE:
        out = date_separator(d_fmt);
        return true;
    case LOCALE_STIME:
        out = ":";
        return true;
    case LOCALE_SSHORTDATE:
        out = windows_date_pattern(d_fmt.c_str());
        return true;
    case LOCALE_SLONGDATE: {
        // The C library keeps no long date; build one in the short date's order.
        static const char* const kLong[] = {"dddd, MMMM d, yyyy", "dddd d MMMM yyyy", "yyyy MMMM d, dddd"};
        out = kLong[date_order(d_fmt)];
        return true;
    }
    case LOCALE_IDATE:
    case LOCALE_ILDATE:
        out = std::to_string(date_order(d_fmt));
        return true;
    case LOCALE_ICENTURY:
        out = d_fmt.find("%Y") != std::string::npos || d_fmt.find("%F") != std::string::npos ? "1" : "0";
        return true;
    case LOCALE_IDAYLZERO:
        out = windows_date_pattern(d_fmt.c_str()).find("dd") != std::string::npos ? "1" : "0";
        return true;
    case LOCALE_IMONLZERO:
        out = windows_date_pattern(d_fmt.c_str()).find("MM") != std::string::npos ? "1" : "0";
        return true;
    case LOCALE_STIMEFORMAT:
        out = windows_date_pattern(t_fmt.c_str());
        return true;
    case LOCALE_ITIME: {
        std::string pic = windows_date_pattern(t_fmt.c_str());
        out = pic.find('H') != std::string::npos ? "1" : "0";
        return true;
    }
    case LOCALE_ITLZERO: {
        std::string pic = windows_date_pattern(t_fmt.c_str());
        out = pic.find("HH") != std::string::npos || pic.find("hh") != std::string::npos ? "1" : "0";
        return true;
    }
    case LOCALE_S1159:
        out = l.text(AM_STR);
        return true;
    case LOCALE_S2359:
        out = l.text(PM_STR);
        return true;
    case LOCALE_IMEASURE:
        out = l.byte(_NL_MEASUREMENT_MEASUREMENT) == 2 ? "1" : "0";
        return true;
    case LOCALE_IFIRSTDAYOFWEEK: {
        // _NL_TIME_FIRST_WEEKDAY counts from 1 at the week's reference day (a Sunday in nearly every
        // locale); Windows counts from 0 at Monday.
        int first = l.byte(_NL_TIME_FIRST_WEEKDAY);
        int from_sunday = first >= 1 && first <= 7 ? first - 1 : 0;
        out = std::to_string((from_sunday + 6) % 7);
        return true;
    }
    case LOCALE_ILANGUAGE:
        out = "0409";
        return true;
    default:
        return false;
    }
}

bool is_numeric_type(LCTYPE t) {
    switch (t) {
    case LOCALE_ILANGUAGE:
    case LOCALE_IMEASURE:
    case LOCALE_IDIGITS:
    case LOCALE_ILZERO:
    case LOCALE_ICURRDIGITS:
    case LOCALE_IINTLCURRDIGITS:
    case LOCALE_ICURRENCY:
    case LOCALE_INEGCURR:
    case LOCALE_IDATE:
    case LOCALE_ILDATE:
    case LOCALE_ITIME:
    case LOCALE_ICENTURY:
    case LOCALE_ITLZERO:
    case LOCALE_IDAYLZERO:
    case LOCALE_IMONLZERO:
    case LOCALE_IFIRSTDAYOFWEEK:
    case LOCALE_INEGNUMBER:
        return true;
    default:
        return false;
    }
}

} // namespace

int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
    if (cchData < 0 || (cchData > 0 && !lpLCData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool user;
    switch (Locale) {
    case LOCALE_NEUTRAL:
    case LOCALE_USER_DEFAULT:
        user = true;
        break;
    case LOCALE_SYSTEM_DEFAULT:
        user = false;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool as_number = (LCType & LOCALE_RETURN_NUMBER) != 0;
    LCTYPE type = LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_RETURN_NUMBER);
    LocaleView view(user);
    std::string value;
    if (!locale_value(view, type, value) || (as_number && !is_numeric_type(type))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (as_number) {
        // Counted in characters of the A interface: a DWORD takes four.
        constexpr int kChars = static_cast<int>(sizeof(DWORD));
        if (cchData == 0)
            return kChars;
        if (cchData < kChars) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        auto number =
            static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, type == LOCALE_ILANGUAGE ? 16 : 10));
        std::memcpy(lpLCData, &number, sizeof number);
        return kChars;
    }
    int needed = static_cast<int>(value.size()) + 1;
    if (cchData == 0)
        return needed;
    if (cchData < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpLCData, value.c_str(), value.size() + 1);
    return needed;
}
