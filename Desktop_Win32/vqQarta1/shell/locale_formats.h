// The user's locale formats for dates, languages and numbers, handed to the core library at every
// start, and the optional report of what was taken ("os_settings.txt").
#pragma once

#include "vqcore/vq_string.h"

#include <string>

// The locale's short date pattern; when the locale has none, one derived from how a sample date is
// shown.
vq_string get_short_date_format();

// Takes the locale's formats into the core library. With write_report, also writes "os_settings.txt" in
// the program folder (replacing an earlier one); answers whether that report was written.
bool set_locale_formats(bool write_report, const vq_string& program_folder);

namespace shell::detail {
// The pattern of the sample date 5 June 1973 as the locale shows it ("05.06.1973" gives "dd.mm.yyyy").
vq_string date_pattern_from_sample(const char* sample);
// The locale the user's dates follow, from the environment as the C library reads it ("C" for none).
std::string user_time_locale_name();
// The short date pattern the program uses under the named locale: the locale's own, except under the
// plain C locale, where it is "dd/MM/yyyy".
vq_string short_date_format_for(const char* locale_name, const vq_string& locale_pattern);
// The monetary group size from the locale's grouping text ("3;0" gives 3); 3 when it reads 0 or less.
int group_size_from_grouping(const char* grouping);
} // namespace shell::detail
