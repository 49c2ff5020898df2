// Small desktop services of the system object: the text clipboard, ini files, locale values and the
// program's number formats, reading dates, counting a text's occurrences and font names.
#pragma once

#include <cstdint>
#include <string_view>

namespace kernel::script {
class Name_table;
}

namespace script_types {

// Non-overlapping occurrences of `part`, searching on after each hit; 0 for an empty part.
std::int32_t count_occurrences(std::string_view text, std::string_view part);
// The size of a digit group from a grouping text ("3;0"): its leading number, 3 when that is not above 0.
int group_size(const char* grouping);

void install_desktop_utilities(kernel::script::Name_table& system);

} // namespace script_types
