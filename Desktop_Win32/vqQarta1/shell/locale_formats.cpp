#include "shell/locale_formats.h"

#include "desktop/CReportHelper.h"
#include "document/CAppStartupSettings.h"
#include "mfc/afx_oledate.h"
#include "vqcore/date_time_span.h"
#include "vqcore/vq_date.h"
#include "vqcore/vq_number.h"
#include "win32/win32_system.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int locale_buffer = 40;

// A locale value as text; whatever the buffer holds when the read fails.
std::string locale_text(LCTYPE type) {
    char buffer[locale_buffer] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, locale_buffer);
    buffer[locale_buffer - 1] = '\0';
    return buffer;
}

void report_line(std::string& out, const char* prefix, std::string_view value) {
    out += prefix;
    out += '"';
    out += value;
    out += "\"\n";
}

} // namespace

namespace shell::detail {

vq_string date_pattern_from_sample(const char* sample) {
    std::string out;
    const std::size_t n = sample ? std::strlen(sample) : 0;
    std::size_t i = 0;
    while (i < n) {
        const char c = sample[i];
        const char next = i + 1 < n ? sample[i + 1] : '\0';
        if (c == '1') {
            out += "yyyy";
            i += 4;
        } else if (c == '7') {
            out += "yy";
            i += 2;
        } else if (c == '0') {
            if (next == '5')
                out += "dd";
            else if (next == '6')
                out += "mm";
            i += 2;
        } else if (c == '5') {
            out += "d";
            i += 1;
        } else if (c == '6') {
            out += "m";
            i += 1;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            i += 1; // not part of the sample date: skipped, so the walk always advances
        } else {
            do
                out += sample[i++];
            while (i < n && !std::isdigit(static_cast<unsigned char>(sample[i])));
        }
    }
    return vq_string(std::string_view(out));
}

std::string user_time_locale_name() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
            return value;
    return "C";
}

vq_string short_date_format_for(const char* locale_name, const vq_string& locale_pattern) {
    const std::string name = locale_name ? locale_name : "";
    // The C locale's month-first date with a two-digit year suits no user of this program: its texts
    // are Italian, and so is the order of the day and the month.
    if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0)
        return vq_string("dd/MM/yyyy");
    return locale_pattern;
}

int group_size_from_grouping(const char* grouping) {
    return locale_group_size(grouping);
}

} // namespace shell::detail

vq_string get_short_date_format() {
    char buffer[locale_buffer] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, buffer, locale_buffer) > 0) {
        buffer[locale_buffer - 1] = '\0';
        return shell::detail::short_date_format_for(shell::detail::user_time_locale_name().c_str(),
                                                    vq_string(buffer));
    }
    CString sample = COleDateTime(1973, 6, 5, 0, 0, 0).Format(0, LANG_USER_DEFAULT);
    return shell::detail::date_pattern_from_sample(sample);
}

bool set_locale_formats(bool write_report, const vq_string& program_folder) {
    std::string report;

    const vq_string date_format = get_short_date_format();
    vq_date::SetCurrentFormat(date_format, 9);
    report_line(report, "windows date format = ", date_format.view());

    const std::string language = locale_text(LOCALE_SENGLANGUAGE);
    date_time_span::SetLanguage(language.c_str());
    report_line(report, "full english name of the language = ", language);

    const char decimal = locale_text(LOCALE_SMONDECIMALSEP)[0];
    report_line(report, "monetary decimal separator = ", std::string_view(&decimal, decimal ? 1 : 0));
    const char thousands = locale_text(LOCALE_SMONTHOUSANDSEP)[0];
    report_line(report, "monetary thousand separator = ", std::string_view(&thousands, thousands ? 1 : 0));
    const int group = shell::detail::group_size_from_grouping(locale_text(LOCALE_SMONGROUPING).c_str());
    report_line(report, "group digits no = ", std::to_string(group));
    const int currency_digits = std::atoi(locale_text(LOCALE_ICURRDIGITS).c_str());
    report_line(report, "currency fraction digits no = ", std::to_string(currency_digits));
    const int number_digits = std::atoi(locale_text(LOCALE_IDIGITS).c_str());
    report_line(report, "number fraction digits no = ", std::to_string(number_digits));

    vq_number::SetNumberFormatChars(thousands, decimal, group, number_digits);
    vq_number::SetCurrencyFormatChars(thousands, decimal, group, currency_digits);
    vq_number::PrepareDefaultFormatStr();
    vq_number::SetFormatMode(-1);

    if (!write_report)
        return false;
    Number_formats::current();
    const UI_formats ui = UI_formats::get_ui_formats();
    report_line(report, "default format string = ", ui.default_format.view());
    report_line(report, "default number format string = ", ui.default_number_format.view());
    report_line(report, "default currency format string = ", ui.default_currency_format.view());
    // A report that cannot be written is not worth a message: the formats apply all the same.
    return shell::detail::write_file_replacing(
        win32::detail::native_path((program_folder + "os_settings.txt").c_str()), report);
}
