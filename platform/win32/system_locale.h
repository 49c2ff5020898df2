// Conversions from the Linux locale's notation to the one the program reads from GetLocaleInfoA.
#pragma once

#include <string>

namespace win32::detail {

// A strftime date or time format ("%d.%m.%Y", "%I:%M:%S %p") as a Windows picture ("dd.MM.yyyy",
// "hh:mm:ss tt"). Letters that are text, not fields, are quoted.
std::string windows_date_pattern(const char* strftime_format);

// A locale grouping (byte sizes, the last one repeating, CHAR_MAX ending) as Windows writes it: "3;0"
// for threes all the way, "3;2;0" for 3 then twos, "3" for a single group, "0" for none.
std::string windows_grouping(const char* posix_grouping);

} // namespace win32::detail
